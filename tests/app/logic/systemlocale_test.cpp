#include "app/systemlocale.h"

#include "support/tempdatadir.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <gtest/gtest.h>

using app::SystemLocale;

TEST(SystemLocale, OnlyAChineseLocaleIsLeftAsItIs)
{
    for (const char* other : {"C", "C.UTF-8", "POSIX", "en_US.UTF-8", "de_DE@euro", ""})
        EXPECT_TRUE(SystemLocale::needsChinese(other)) << other;
    for (const char* chinese : {"zh_CN.UTF-8", "zh_CN.GB18030", "zh_TW.UTF-8", "zh"})
        EXPECT_FALSE(SystemLocale::needsChinese(chinese)) << chinese;
}

#ifdef PELVORA_LOCALE_PROBE
// Under LANG=C.UTF-8 (and with LC_ALL set to it) Qt speaks Chinese while the C library and the started programs keep
// the user's locale; a Chinese locale is kept as it is.
TEST(SystemLocale, QtTakesChineseWhateverTheLocale)
{
    struct Case
    {
        QString variable, value, printed; // printed: the whole line, or its start when it ends in a blank
    } cases[] = {
        {"LANG", "C.UTF-8", "zh_CN C.UTF-8 -"},
        {"LC_ALL", "C.UTF-8", "zh_CN C.UTF-8 LC_ALL"},
        {"LANG", "zh_TW.UTF-8", "zh_TW "}, // kept (what the C library makes of it depends on the machine)
    };
    for (const Case& c : cases) {
        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"})
            env.remove(v);
        env.insert(c.variable, c.value);
        probe.setProcessEnvironment(env);
        probe.start(PELVORA_LOCALE_PROBE, {});
        ASSERT_TRUE(probe.waitForFinished(20000));
        const QString printed = QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
        EXPECT_TRUE(printed == c.printed || (c.printed.endsWith(' ') && printed.startsWith(c.printed)))
            << qPrintable(c.value + ": " + printed);
    }
}

// What Qt's file dialog shows of a folder's entries under LANG=C.UTF-8: the types and dates in Chinese, as the rest
// of the program (a folder is 文件夹, a picture says it is a PNG 图像).
TEST(SystemLocale, TheFileDialogNamesTypesAndDatesInChinese)
{
    testsupport::TempDataDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.file("小说")));
    dir.write("封面.png", QByteArray::fromHex("89504E470D0A1A0A0000000D49484452000000010000000108060000001F15C489"));
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"})
        env.remove(v);
    env.insert("LANG", "C.UTF-8");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    probe.setProcessEnvironment(env);
    probe.start(PELVORA_LOCALE_PROBE, {"--files", dir.path()});
    ASSERT_TRUE(probe.waitForFinished(30000));
    QHash<QString, QStringList> shown;
    for (const QString& line : QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        shown.insert(line.section('\t', 0, 0), line.split('\t'));
    ASSERT_EQ(shown.size(), 2) << qPrintable(shown.keys().join(","));
    EXPECT_EQ(shown.value("小说").value(1), "文件夹");
    EXPECT_EQ(shown.value("封面.png").value(1), "PNG 图像");
    const QString date = QLocale(QLocale::Chinese, QLocale::China)
                             .toString(QFileInfo(dir.file("封面.png")).lastModified(), QLocale::ShortFormat);
    EXPECT_EQ(shown.value("封面.png").value(2), date);
}

// Qt's file dialog as the program opens it, under C.UTF-8 and zh_CN.UTF-8: each entry's size and type stand whole in
// their columns (at the default widths "13.…KiB" and "C…档" were cut).
TEST(SystemLocale, TheFileDialogShowsSizesAndTypesWhole)
{
    testsupport::TempDataDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.file("小说")));
    dir.write("第一章.c", QByteArray(13900, 'x'));
    dir.write("目录.htm", "<html><body>" + QByteArray(2000, 'y') + "</body></html>");
    dir.write("封面.png", QByteArray::fromHex("89504E470D0A1A0A0000000D49484452000000010000000108060000001F15C489"));
    dir.write("书.epub", QByteArray(1234567, 'z'));
    for (const char* lang : {"C.UTF-8", "zh_CN.UTF-8"}) {
        SCOPED_TRACE(lang);
        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"})
            env.remove(v);
        env.insert("LANG", lang);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        probe.setProcessEnvironment(env);
        probe.start(PELVORA_LOCALE_PROBE, {"--dialog", dir.path()});
        ASSERT_TRUE(probe.waitForFinished(30000));
        const QStringList lines =
            QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // Five entries, each with its size (a folder has none) and its type.
        ASSERT_EQ(lines.size(), 10) << qPrintable(lines.join("\n"));
        for (const QString& line : lines) {
            const QStringList f = line.split('\t');
            ASSERT_EQ(f.size(), 5) << qPrintable(line);
            EXPECT_LE(f[3].toInt(), f[4].toInt()) << "cut: " << qPrintable(line);
        }
        EXPECT_TRUE(lines.join('\n').contains("KiB")) << qPrintable(lines.join("\n"));
    }
}
#endif
