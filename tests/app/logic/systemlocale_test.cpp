#include "app/systemlocale.h"
#include "support/testfolders.h"

#include "support/tempdatadir.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <gtest/gtest.h>

#include <vector>

using app::SystemLocale;

TEST(SystemLocale, OnlyAChineseLocaleIsLeftAsItIs)
{
    for (const char* other : {"C", "C.UTF-8", "POSIX", "en_US.UTF-8", "de_DE@euro", ""})
        EXPECT_TRUE(SystemLocale::needsChinese(other)) << other;
    for (const char* chinese : {"zh_CN.UTF-8", "zh_CN.GB18030", "zh_TW.UTF-8", "zh"})
        EXPECT_FALSE(SystemLocale::needsChinese(chinese)) << chinese;
}

// The locale Qt takes for its texts, LANGUAGE read as Qt reads it (each case checked against Qt 6.4 itself).
TEST(SystemLocale, QtsLocaleIsReadAsQtReadsIt)
{
    const struct
    {
        const char *all, *messages, *lang, *language, *taken;
    } cases[] = {
        {nullptr, nullptr, "C.UTF-8", nullptr, "C.UTF-8"},
        {nullptr, nullptr, nullptr, nullptr, "C"},
        {"", "", "", "zh_CN", "C"},
        {nullptr, nullptr, "zh_CN.UTF-8", "en_US:en", "en_US"},
        {nullptr, nullptr, "zh_CN.UTF-8", "zh", "zh_CN.UTF-8"},
        {nullptr, nullptr, "zh_CN.UTF-8", ":en", "zh_CN.UTF-8"},
        {nullptr, nullptr, "zh_CN.UTF-8", "zh_TW", "zh_TW"},
        {nullptr, nullptr, "C.UTF-8", "zh_CN:zh", "zh_CN"},
        {nullptr, nullptr, "C", "zh_CN", "C"},
        {nullptr, nullptr, "POSIX", "zh_CN", "POSIX"},
        {nullptr, nullptr, "en_US.UTF-8", "zh_CN.UTF-8", "zh_CN.UTF-8"},
        {nullptr, "C", "zh_CN.UTF-8", "zh_CN", "C"},
        {"C.UTF-8", "zh_CN.UTF-8", "zh_CN.UTF-8", nullptr, "C.UTF-8"},
        {nullptr, "en_US.UTF-8", "zh_CN.UTF-8", nullptr, "en_US.UTF-8"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemLocale::qtLocale(c.all, c.messages, c.lang, c.language), c.taken)
            << (c.lang ? c.lang : "-") << " " << (c.language ? c.language : "-");
}

namespace {

// An environment's array as the first step gets it, over strings the test owns.
struct Environment
{
    explicit Environment(const QList<QByteArray>& entries) : strings(entries)
    {
        for (QByteArray& s : strings)
            array.push_back(s.data());
        array.push_back(nullptr);
    }
    // What getenv would read of `name` in the array now; null when it is not there.
    const char* value(const char* name) const
    {
        const QByteArray prefix = QByteArray(name) + '=';
        for (char* slot : array)
            if (slot && QByteArray(slot).startsWith(prefix))
                return slot + prefix.size();
        return nullptr;
    }
    QList<QByteArray> strings;
    std::vector<char*> array;
};

} // namespace

// The first step writes a Chinese locale into the array where Qt would take another for its texts or its dates,
// in slots of the array (it cannot grow before the C library is set up), and notes what was there; a Chinese
// desktop's array is left alone.
TEST(SystemLocale, TheFirstStepWritesChineseIntoTheArrayWhereQtWouldTakeAnother)
{
    const struct
    {
        QList<QByteArray> entries;
        bool wanted;
        const char* language; // LANGUAGE after the step
        QList<QByteArray> hidden; // the user's entries the step's own took the place of
    } cases[] = {
        {{"PATH=/bin", "LANG=C.UTF-8"}, true, nullptr, {"LANG=C.UTF-8"}},
        {{"LANG=zh_CN.UTF-8", "LC_ALL=C.UTF-8"}, true, nullptr, {"LC_ALL=C.UTF-8"}},
        {{"LANG=zh_CN.UTF-8", "LANGUAGE=en_US:en"}, true, "zh_CN", {"LANG=zh_CN.UTF-8", "LANGUAGE=en_US:en"}},
        {{"LANG=C.UTF-8", "LANGUAGE=zh_CN:zh"}, true, "zh_CN", {"LANG=C.UTF-8", "LANGUAGE=zh_CN:zh"}},
        {{"LANG=zh_CN.UTF-8", "LC_TIME=en_US.UTF-8"}, true, nullptr, {"LANG=zh_CN.UTF-8"}},
        {{"LANG=zh_CN.UTF-8", "LC_MESSAGES=C"}, true, nullptr, {"LANG=zh_CN.UTF-8"}},
        {{"LC_NUMERIC=de_DE.UTF-8", "HOME=/root"}, true, nullptr, {"LC_NUMERIC=de_DE.UTF-8"}},
        {{"HOME=/root", "LANGUAGE=zh_CN"}, true, nullptr, {"LANGUAGE=zh_CN"}},
        {{"PATH=/bin", "_=/usr/bin/pelvora", "SHLVL=1"}, true, nullptr, {"_=/usr/bin/pelvora"}},
        {{"PATH=/bin"}, true, nullptr, {}},
        {{}, true, nullptr, {}},
        {{"LANG=zh_CN.UTF-8"}, false, nullptr, {}},
        {{"LANG=zh_TW.UTF-8", "LANGUAGE=zh_TW:zh"}, false, "zh_TW:zh", {}},
        {{"LANG=en_US.UTF-8", "LC_ALL=zh_CN.UTF-8", "LANGUAGE=zh_CN"}, false, "zh_CN", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries.join(' ').toStdString());
        Environment env(c.entries);
        const QList<QByteArray> before = env.strings;
        SystemLocale::Taken taken;
        SystemLocale::takeChinese(env.array.data(), taken);
        EXPECT_EQ(taken.wanted, c.wanted);
        QList<QByteArray> hidden;
        for (int i = 0; i < taken.count; ++i)
            hidden << QByteArray(taken.swaps[i].user);
        EXPECT_EQ(hidden, c.hidden);
        EXPECT_EQ(QByteArray(env.value("LANGUAGE")), QByteArray(c.language));
        if (!c.hidden.isEmpty()) {
            // Qt reads a Chinese locale from the array now, for its texts and its dates.
            EXPECT_EQ(QByteArray(env.value("LC_ALL")), "zh_CN.UTF-8");
            SystemLocale::Taken again;
            SystemLocale::takeChinese(env.array.data(), again);
            EXPECT_FALSE(again.wanted);
        } else {
            for (qsizetype i = 0; i < before.size(); ++i)
                EXPECT_EQ(QByteArray(env.array[size_t(i)]), before[i]);
        }
    }
}

#ifdef PELVORA_LOCALE_PROBE
namespace {

// The probe started under exactly these locale variables (the others removed), with the arguments given.
QString probe(const QList<std::pair<QString, QString>>& variables, const QStringList& arguments = {},
              int ms = 30000)
{
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"})
        env.remove(v);
    for (const auto& [variable, value] : variables)
        env.insert(variable, value);
    if (!arguments.isEmpty())
        env.insert("QT_QPA_PLATFORM", "offscreen");
    probe.setProcessEnvironment(env);
    probe.start(testsupport::builtProgram(PELVORA_LOCALE_PROBE), arguments);
    if (!probe.waitForFinished(ms))
        return "<no answer>";
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
}

} // namespace

// Qt speaks Chinese whatever the locale, in one start of the image, while the C library and the programs the
// program starts keep the user's variables (LC_ALL left unset where the user did not set it, LANGUAGE as the user
// set it); a Chinese locale is kept as it is. Printed: Qt's locale, LC_ALL set or not, LANGUAGE, the C library's.
TEST(SystemLocale, QtTakesChineseWhateverTheLocale)
{
    using Vars = QList<std::pair<QString, QString>>;
    const struct Case
    {
        Vars variables;
        QString printed; // the whole line, or its start when it ends in a blank
    } cases[] = {
        {{{"LANG", "C.UTF-8"}}, "zh_CN - - C.UTF-8"},
        {{{"LC_ALL", "C.UTF-8"}}, "zh_CN LC_ALL - C.UTF-8"},
        {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "en_US:en"}}, "zh_CN - en_US:en C.UTF-8"},
        {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "zh_CN:zh"}}, "zh_CN - zh_CN:zh C.UTF-8"},
        // Kept for the programs it starts; what the C library makes of zh_CN depends on the machine.
        {{{"LANG", "zh_CN.UTF-8"}, {"LANGUAGE", "en_US:en"}}, "zh_CN - en_US:en "},
        {{{"LANGUAGE", "en_US:en"}}, "zh_CN - en_US:en "},
        {{{"LANG", "zh_TW.UTF-8"}}, "zh_TW - - "},
    };
    for (const Case& c : cases) {
        const QString printed = probe(c.variables);
        EXPECT_TRUE(printed == c.printed || (c.printed.endsWith(' ') && printed.startsWith(c.printed)))
            << qPrintable(c.variables.first().second + ": " + printed);
    }
}

// What Qt's file dialog shows of a folder's entries under LANG=C.UTF-8, and under a Chinese LANG whose LANGUAGE puts
// English first: the types and dates in Chinese, as the rest of the program (a folder is 文件夹, a picture says it is
// a PNG 图像, a help file a CHM 文档).
TEST(SystemLocale, TheFileDialogNamesTypesAndDatesInChinese)
{
    testsupport::TempDataDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.file("小说")));
    dir.write("封面.png", QByteArray::fromHex("89504E470D0A1A0A0000000D49484452000000010000000108060000001F15C489"));
    dir.write("书.chm", "ITSF");
    using Vars = QList<std::pair<QString, QString>>;
    for (const Vars& variables : {Vars{{"LANG", "C.UTF-8"}}, Vars{{"LANG", "zh_CN.UTF-8"}, {"LANGUAGE", "en_US:en"}}}) {
        SCOPED_TRACE(variables.last().second.toStdString());
        QHash<QString, QStringList> shown;
        for (const QString& line : probe(variables, {"--files", dir.path()}).split('\n', Qt::SkipEmptyParts))
            shown.insert(line.section('\t', 0, 0), line.split('\t'));
        ASSERT_EQ(shown.size(), 3) << qPrintable(shown.keys().join(","));
        EXPECT_EQ(shown.value("小说").value(1), "文件夹");
        EXPECT_EQ(shown.value("封面.png").value(1), "PNG 图像");
        EXPECT_EQ(shown.value("书.chm").value(1), "CHM 文档");
        const QString date = QLocale(QLocale::Chinese, QLocale::China)
                                 .toString(QFileInfo(dir.file("封面.png")).lastModified(), QLocale::ShortFormat);
        EXPECT_EQ(shown.value("封面.png").value(2), date);
    }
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
        const QStringList lines = probe({{"LANG", lang}}, {"--dialog", dir.path()}).split('\n', Qt::SkipEmptyParts);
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
// A page that names no font, as a user's template may, in the same Chinese font under C.UTF-8 as under zh_CN.UTF-8:
// its heading and its paragraph as wide as in the font the program chose by name, and as wide under both locales
// (under C.UTF-8 the engine took a Latin serif font, with the Chinese borrowed from another).
TEST(SystemLocale, APageThatNamesNoFontReadsInTheSameChineseFontUnderEveryLocale)
{
    QStringList seen;
    for (const char* lang : {"C.UTF-8", "zh_CN.UTF-8"}) {
        SCOPED_TRACE(lang);
        const QStringList lines = probe({{"LANG", lang}}, {"--fonts"}, 90000).split('\n');
        ASSERT_EQ(lines.size(), 3) << qPrintable(lines.join("\n"));
        if (lines[2].isEmpty())
            GTEST_SKIP() << "no Chinese font installed";
        for (const QString& line : lines.mid(0, 2)) {
            const QStringList f = line.split(' ');
            ASSERT_EQ(f.size(), 3) << qPrintable(line);
            EXPECT_GT(f[1].toDouble(), 0) << qPrintable(line);
            EXPECT_EQ(f[1], f[2]) << qPrintable(line + " in " + lines[2]);
        }
        seen << lines.join('|');
    }
    EXPECT_EQ(seen[0].toStdString(), seen[1].toStdString());
}
#endif
