// Bold as the reader sees it, read off screenshots of the real program's windows on the test's display, under
// C.UTF-8 and zh_CN.UTF-8: a chapter's <b>, <strong> and a span of font-weight 700 are drawn bold beside the same
// characters at the regular weight, in the reading pane, the full-screen reader and the HTML editor; 阅读设置 › 粗体,
// ticked through the dialog, draws the body text bold, and so it stays after the program is started anew, the style
// sheet as the dialog wrote it. The fonts are the machine's (WenQuanYi Zen Hei, one face of weight 500, where only
// the fonts `make run` installs are there).
#include "programfixture.h"
#include "support/locales.h"
#include "support/testfolders.h"
#include "support/testprocess.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>
#include <map>
#include <ostream>

using wholetest::ProgramTest;

namespace {

// The chapter's lines, each the same six characters on a background of its own, by which it is found on screen.
struct Line
{
    const char* name;
    QRgb background;
    const char* markup; // %1: the characters
};
const Line kLines[] = {
    {"regular", 0xffe0e0ff, "%1"},
    {"<b>", 0xffffe0e0, "<b>%1</b>"},
    {"<strong>", 0xffe0ffe0, "<strong>%1</strong>"},
    {"font-weight:700", 0xffe0ffff, "<span style=\"font-weight:700\">%1</span>"},
};
const QString kChars = QStringLiteral("永遠森聽鬱鬱");

class BoldTest : public ProgramTest, public ::testing::WithParamInterface<const char*>
{
protected:
    testsupport::LocaleFolder where;
    // The window as it shows now.
    static QImage shot(const QString& window)
    {
        QProcess p;
        p.start(QStringLiteral("import"), {"-window", window, "png:-"});
        if (!p.waitForFinished(30000))
            return {};
        return QImage::fromData(p.readAllStandardOutput(), "PNG").convertToFormat(QImage::Format_RGB32);
    }
    // Each line's ink (its dark pixels) inside the box of its background; absent when the line does not show.
    static std::map<std::string, int> inkOf(const QImage& picture)
    {
        std::map<std::string, int> ink;
        for (const Line& line : kLines) {
            QRect box;
            for (int y = 0; y < picture.height(); ++y) {
                const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
                for (int x = 0; x < picture.width(); ++x)
                    if ((row[x] | 0xff000000) == line.background)
                        box |= QRect(x, y, 1, 1);
            }
            if (box.width() < 20 || box.height() < 10)
                continue;
            int dark = 0;
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x)
                    dark += qGray(picture.pixel(x, y)) < 128;
            if (dark > 0)
                ink[line.name] = dark;
        }
        return ink;
    }
    // The lines' ink in the window once it shows every line and has stopped changing.
    std::map<std::string, int> steadyInk(const QString& window)
    {
        std::map<std::string, int> last, now;
        const bool steady = testsupport::waitFor(
            [&] {
                now = inkOf(shot(window));
                const bool same = now.size() == std::size(kLines) && now == last;
                last = now;
                return same;
            },
            60000);
        EXPECT_TRUE(steady) << "the lines did not all show, or kept changing";
        return now;
    }
    // Keys typed into the window with that id.
    static void keys(const QString& window, const QString& sequence)
    {
        xdo({"windowfocus", "--sync", window});
        xdo(QStringList{"key", "--delay", "150"} + sequence.split(' ', Qt::SkipEmptyParts));
    }
    QString waitForWindow(const std::function<bool(const QString&)>& matches)
    {
        QString id;
        EXPECT_TRUE(testsupport::waitFor([&] { return !(id = windowTitled(matches)).isEmpty(); }, 90000));
        return id;
    }
    // The window of that title, opened by keys typed into the main window, is measured and closed by its own keys.
    void expectBoldIn(const QString& main, const QString& opening, const QString& title, const QString& closing)
    {
        SCOPED_TRACE(title.toStdString());
        keys(main, opening);
        const QString window = waitForWindow([&title](const QString& t) { return t == title; });
        ASSERT_FALSE(window.isEmpty());
        expectBold(steadyInk(window), "");
        keys(window, closing);
        ASSERT_TRUE(windowGone(window));
    }
    bool windowGone(const QString& id)
    {
        return testsupport::waitFor(
            [&] {
                for (const auto& [shown, name] : windows())
                    if (shown == id)
                        return false;
                return true;
            },
            30000);
    }
    // The program under the desktop's locale, and its window on the chapter.
    QString startUnder(const QByteArray& locale)
    {
        qputenv("LC_ALL", locale);
        if (!where.locpath.isEmpty())
            qputenv("LOCPATH", where.locpath);
        start();
        qunsetenv("LC_ALL");
        qunsetenv("LOCPATH");
        return waitForWindow([](const QString& t) { return t.startsWith(QStringLiteral("《大章小说》正文 第1章")); });
    }
    // Each other line takes at least a fifth more ink than the regular one.
    static void expectBold(const std::map<std::string, int>& ink, const char* where)
    {
        SCOPED_TRACE(where);
        ASSERT_TRUE(ink.count("regular"));
        const int regular = ink.at("regular");
        for (const Line& line : kLines) {
            if (std::string(line.name) != "regular" && ink.count(line.name)) {
                EXPECT_GT(ink.at(line.name), regular + regular / 5)
                    << line.name << ": " << ink.at(line.name) << " against " << regular;
            }
        }
    }
};

} // namespace

// It starts the whole program and signals or kills it: a process of its own.
PELVORA_OWN_PROCESS("Locales/BoldTest.*");

TEST_P(BoldTest, TheBoldAPageOrASettingAsksForIsDrawnBold)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || QStandardPaths::findExecutable("xdotool").isEmpty() ||
        QStandardPaths::findExecutable("import").isEmpty())
        GTEST_SKIP() << "needs an X display, xdotool and ImageMagick's import";
    const QByteArray locale = GetParam();
    where = testsupport::localeFor(locale);
    if (!where.available)
        GTEST_SKIP() << "the locale " << locale.constData() << " is not generated here, nor can it be (localedef)";
    prepare(1, 1);
    QString lines;
    for (const Line& line : kLines)
        lines += QStringLiteral("<div style=\"background:#%1;margin:4px 0\">%2</div>\n")
                     .arg(line.background & 0xffffff, 6, 16, QLatin1Char('0'))
                     .arg(QString::fromUtf8(line.markup).arg(kChars));
    QFile model(testsupport::shareDir() + QStringLiteral("/model/vbArticle1.htm"));
    ASSERT_TRUE(model.open(QIODevice::ReadOnly));
    QString page = core::charset::fromGbk(model.readAll());
    page.replace("[[title]]", QStringLiteral("第1章")).replace("[[Content]]", lines);
    // 完全全屏: F11 opens the full-screen reader.
    openOnStoredChapter(core::charset::toGbk(page), "bIsEntireScreen=1\r\n");

    // The reading pane.
    QString main = startUnder(locale);
    ASSERT_FALSE(main.isEmpty());
    const std::map<std::string, int> pane = steadyInk(main);
    expectBold(pane, "the reading pane");

    // The full-screen reader (完全全屏: F11 opens it; Esc closes it) and the HTML editor (章节 › 编辑 › 编辑章节内容;
    // its 文件 › 退出 closes it).
    expectBoldIn(main, "F11", QStringLiteral("Pelvora"), "Escape");
    expectBoldIn(main, "alt+t e e", QStringLiteral("编辑器"), "alt+f x");

    // 阅读设置 › 粗体, ticked and confirmed: the body text bold.
    keys(main, "alt+i r");
    const QString dialog = waitForWindow([](const QString& t) { return t == QStringLiteral("阅读设置"); });
    ASSERT_FALSE(dialog.isEmpty());
    keys(dialog, "alt+b alt+o");
    ASSERT_TRUE(windowGone(dialog));
    QByteArray sheet;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            sheet = home.read("chm/style.css");
            return QRegularExpression(QStringLiteral("\\.pv-text \\{[^}]*font-weight: bold;"))
                .match(QString::fromUtf8(sheet))
                .hasMatch();
        },
        30000))
        << sheet.constData();
    const auto boldBody = [&](const std::map<std::string, int>& ink, const char* when) {
        ASSERT_TRUE(ink.count("regular")) << when;
        EXPECT_GT(ink.at("regular"), pane.at("regular") + pane.at("regular") / 5)
            << when << ": " << ink.at("regular") << " against " << pane.at("regular");
    };
    boldBody(steadyInk(main), "粗体");

    // Started anew: as bold, and the sheet as the dialog wrote it.
    ASSERT_TRUE(signalProgram(SIGTERM));
    ASSERT_TRUE(waitForEnd(60000));
    main = startUnder(locale);
    ASSERT_FALSE(main.isEmpty());
    boldBody(steadyInk(main), "after a restart");
    EXPECT_EQ(home.read("chm/style.css"), sheet);
    ASSERT_TRUE(signalProgram(SIGTERM));
    EXPECT_TRUE(waitForEnd(60000));
}

INSTANTIATE_TEST_SUITE_P(Locales, BoldTest, ::testing::Values("C.UTF-8", "zh_CN.UTF-8"),
                         [](const auto& info) {
                             return std::string(info.param).substr(0, std::string(info.param).find('.'));
                         });
