/*
 * Checks the options dialog's model in a temporary data folder. Stored settings, which are
 * strings, are repaired and turned into a form by LoadOptions; a test edits the form, and
 * CheckOptions judges it or SaveOptions writes it back to the context's settings and the ini file.
 * Saving can also reach outside: tray callbacks run when the notify option changes, and launcher
 * files are written when a test has set model.entries. The launcher class is tested directly as
 * well, with its config and data folders inside the temporary folder.
 */
#include "core/storage/inifile.h"
#include "core/messagesink.h"
#include "core/programcontext.h"
#include "core/library/settingsstore.h"
#include "download/pagetemplates.h"
#include "support/tempdatadir.h"
#include "tools/desktopentries.h"
#include "tools/optionsmodel.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <memory>

#include <gtest/gtest.h>

using tools::OptionsModel;

namespace {

class Options : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ctx.setMessageSink(&sink);
        // CheckOptions refuses an output folder that does not exist, so a real one is made here;
        // otherwise a freshly loaded form would already fail.
        QDir(home.path()).mkpath(QStringLiteral("chm"));
        ctx.settings.NovelChmPath = home.file(QStringLiteral("chm"));
    }
    testsupport::TempDataDir home;
    core::ProgramContext ctx{home.path()};
    core::RecordingMessageSink sink;
    // Built from ctx, so it must be declared after it.
    OptionsModel model{ctx};
};

} // namespace

TEST_F(Options, LoadRepairsTheSettingsBlock)
{
    // Numbers above the range come back as its top: 15 becomes 10 and a link depth of 3 becomes 2.
    // Text that is no number takes the default instead: 20 for the timeout, 2 for chapters per
    // line, 0 for the delay.
    ctx.settings.MultGetNums = QStringLiteral("15");
    ctx.settings.LinkDepth = QStringLiteral("3");
    ctx.settings.NovelConnTimeOut = QStringLiteral("x");
    ctx.settings.ListPerLineNums = QStringLiteral("x");
    ctx.settings.DelayTime = QStringLiteral("");
    ctx.settings.bIsNotify = QStringLiteral("1");
    ctx.settings.bIsAutoMin = QStringLiteral("yes");
    const tools::OptionsForm form = model.LoadOptions();
    EXPECT_EQ(form.MultGetNums, 10);
    // The repair is written back into the settings, not just into the form, so code that reads the
    // settings directly sees the corrected value too.
    EXPECT_EQ(ctx.settings.MultGetNums, QStringLiteral("10"));
    EXPECT_EQ(ctx.settings.LinkDepth, QStringLiteral("2"));
    EXPECT_EQ(form.NovelConnTimeOut, 20);
    EXPECT_EQ(ctx.settings.NovelConnTimeOut, QStringLiteral("20"));
    EXPECT_EQ(ctx.settings.ListPerLineNums, QStringLiteral("2"));
    EXPECT_EQ(ctx.settings.DelayTime, QStringLiteral("0"));
    EXPECT_TRUE(form.flags.value(QStringLiteral("bIsNotify")));
    EXPECT_FALSE(form.flags.value(QStringLiteral("bIsAutoMin"))) << "only exactly \"1\" ticks a box";
    EXPECT_EQ(form.notifyAtLoad, QStringLiteral("1"));
    // The built-in styles come first in a fixed order. Just the first three are compared, since
    // names of user folders may follow them.
    EXPECT_EQ(form.styles.mid(0, 3),
              (QStringList{QStringLiteral("普通样式"), QStringLiteral("简洁样式"), QStringLiteral("外框样式")}));
    EXPECT_EQ(form.ArticleStyle, QStringLiteral("普通样式"));
    EXPECT_EQ(form.charsetIndex, 0);
}

TEST_F(Options, StylesAndLanguagesListed)
{
    // A folder under usermodel is offered as a style under the folder's own name.
    QDir(home.path()).mkpath(QStringLiteral("usermodel/Mine"));
    ctx.settings.ArticleStyle = QStringLiteral("mine");
    ctx.settings.charset = QStringLiteral("utf-8");
    tools::OptionsForm form = model.LoadOptions();
    EXPECT_EQ(form.styles.last(), QStringLiteral("Mine"));
    // The form takes the spelling of the folder, not that of the setting, so the value matches an
    // entry of the list.
    EXPECT_EQ(form.ArticleStyle, QStringLiteral("Mine")) << "found without regard to case";
    EXPECT_EQ(form.charsetIndex, 2);
    // A style whose folder is gone gives an empty field instead of a silent substitute, and
    // CheckOptions then makes the user choose. An unlisted charset gives index -1, no selection.
    ctx.settings.ArticleStyle = QStringLiteral("Removed");
    ctx.settings.charset = QStringLiteral("koi8-r");
    form = model.LoadOptions();
    EXPECT_TRUE(form.ArticleStyle.isEmpty());
    EXPECT_EQ(form.charsetIndex, -1);
    EXPECT_EQ(model.CheckOptions(form).message, QStringLiteral("章节显示样式不能为空"));
}

TEST(OptionsInterval, EntriesAndMinutes)
{
    const struct
    {
        // Minutes as stored in the settings, and the list entry they select. The expected indexes
        // fit 1 + minutes / 60 with halves rounded to the even number: 90 gives 2.5 and so 2, 150
        // gives 3.5 and so 4, 360 gives 7. 30 is apart, with its own entry 1. Zero, empty and
        // non-numeric text select entry 0, and 400 lies beyond the last entry, so nothing is
        // selected.
        const char* stored;
        int index;
    } cases[] = {{"30", 1}, {"60", 2}, {"90", 2}, {"150", 4}, {"360", 7}, {"0", 0}, {"x", 0}, {"", 0}, {"400", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(OptionsModel::intervalIndexOf(QString::fromUtf8(c.stored)), c.index) << c.stored;
    EXPECT_EQ(OptionsModel::intervalEntries().size(), 8);
    EXPECT_EQ(OptionsModel::intervalEntries().at(2), QStringLiteral("1小时"));
    // Back from index to minutes. The way there and back is not exact for values between entries:
    // 90 selects entry 2, which stands for 60.
    EXPECT_EQ(OptionsModel::intervalMinutes(0), QStringLiteral("0"));
    EXPECT_EQ(OptionsModel::intervalMinutes(1), QStringLiteral("30"));
    EXPECT_EQ(OptionsModel::intervalMinutes(7), QStringLiteral("360"));
}

TEST_F(Options, ChecksInTheDialogsOrder)
{
    // The baseline has to pass, or a complaint below could come from a field the case did not
    // touch.
    const tools::OptionsForm good = model.LoadOptions();
    EXPECT_TRUE(model.CheckOptions(good).ok());
    struct Case
    {
        // Spoils one field of a copy of the good form, so the complaint shows which check caught
        // it.
        std::function<void(tools::OptionsForm&)> change;
        QString message;
        // Name of the input the complaint belongs to.
        QString control;
    };
    // Numeric cases sit one step outside the range, such as 201 against a top of 200, or 0 against
    // a bottom of 1. A path of spaces counts as empty and gets a different message from a path
    // that does not exist.
    const Case cases[] = {
        {[](auto& f) { f.NovelConnTimeOut = 201; }, QStringLiteral("连接超时数应该在5与200之间"),
         QStringLiteral("updNovelConnTimeOut")},
        {[](auto& f) { f.MultGetNums = 0; }, QStringLiteral("最大下载任务数应该在1与10之间"),
         QStringLiteral("updMultGetNums")},
        {[](auto& f) { f.NovelChmPath = QStringLiteral("  "); }, QStringLiteral("电子书输出目录不能为空"),
         QStringLiteral("txtPath")},
        {[](auto& f) { f.NovelChmPath = QStringLiteral("/no/such/folder"); },
         QStringLiteral("无效的电子书输出目录，请重新输入"), QStringLiteral("txtPath")},
        {[](auto& f) { f.ListPerLineNums = 0; }, QStringLiteral("目录页每行章数应该在1与10之间"),
         QStringLiteral("updListPerLineNums")},
        {[](auto& f) { f.DelayTime = 21; }, QStringLiteral("每章下载后等待时间应该在0与20之间"),
         QStringLiteral("updDelayTime")},
        {[](auto& f) { f.LinkDepth = 3; }, QStringLiteral("最大链接深度应该在1与2之间"),
         QStringLiteral("updLinkDepth")},
        {[](auto& f) { f.ArticleStyle.clear(); }, QStringLiteral("章节显示样式不能为空"),
         QStringLiteral("cboArticleStyle")},
    };
    for (const Case& c : cases) {
        tools::OptionsForm form = good;
        c.change(form);
        const tools::OptionsComplaint complaint = model.CheckOptions(form);
        EXPECT_EQ(complaint.message, c.message);
        EXPECT_EQ(complaint.control, c.control);
        EXPECT_FALSE(complaint.turnToOtherPage);
    }
    tools::OptionsForm form = good;
    // A blank editor path is a complaint when the external editor is switched on. Unlike the cases
    // above, this one also asks the dialog to change page.
    form.flags[QStringLiteral("bIsOtherEditor")] = true;
    form.OtherEditor = QStringLiteral(" ");
    const tools::OptionsComplaint editor = model.CheckOptions(form);
    EXPECT_EQ(editor.message, QStringLiteral("请选择具体的外部编辑器文件。"));
    EXPECT_TRUE(editor.turnToOtherPage);
    // Both bounds pass; the delay may be 0.
    form = good;
    form.NovelConnTimeOut = 200;
    form.DelayTime = 0;
    EXPECT_TRUE(model.CheckOptions(form).ok());
}

TEST_F(Options, SaveWritesTheThirtySixKeysInOrder)
{
    // Two keys the options form does not carry. They must survive, which shows that saving changes
    // the existing file instead of writing a new one.
    core::IniFile seed;
    seed.setValue(QStringLiteral("Main"), QStringLiteral("BgColor"), QStringLiteral("#123456"));
    seed.setValue(QStringLiteral("Chm"), QStringLiteral("chmList"), QStringLiteral("0"));
    ASSERT_TRUE(seed.save(ctx.IniFilePath));

    tools::OptionsForm form = model.LoadOptions();
    // Spaces around the path and the author's name are trimmed on saving.
    form.NovelChmPath = QStringLiteral("  ") + home.file(QStringLiteral("chm")) + QStringLiteral("  ");
    form.DelayTime = 0;
    // 90 selects entry 2, and saving turns that entry into 60: an in-between interval is changed
    // by loading and saving it.
    form.intervalIndex = OptionsModel::intervalIndexOf(QStringLiteral("90"));
    form.flags[QStringLiteral("bIsAutoMin")] = true;
    form.charsetIndex = 1;
    form.chmAuthor = QStringLiteral(" 我 ");
    ASSERT_TRUE(model.SaveOptions(form));
    EXPECT_EQ(ctx.settings.NovelChmPath, home.file(QStringLiteral("chm")));
    EXPECT_EQ(ctx.settings.IntervalTime, QStringLiteral("60"));
    EXPECT_EQ(ctx.settings.DelayTime, QStringLiteral("0"));
    EXPECT_EQ(ctx.settings.bIsAutoMin, QStringLiteral("1"));
    EXPECT_EQ(ctx.settings.charset, QStringLiteral("big5"));
    EXPECT_EQ(ctx.settings.chmAuthor, QStringLiteral("我"));

    // Read again from disk, since the settings checked above could be right without the file
    // having been written.
    core::IniFile ini;
    ASSERT_TRUE(ini.load(ctx.IniFilePath));
    EXPECT_EQ(ini.value(QStringLiteral("Main"), QStringLiteral("BgColor")), QStringLiteral("#123456"));
    EXPECT_EQ(ini.value(QStringLiteral("Chm"), QStringLiteral("chmList")), QStringLiteral("0"));
    EXPECT_EQ(ini.value(QStringLiteral("Main"), QStringLiteral("IntervalTime")), QStringLiteral("60"));
    EXPECT_EQ(ini.value(QStringLiteral("Main"), QStringLiteral("charset")), QStringLiteral("big5"));
    const QString text = ini.toText();
    // A sample of the keys in the order they must have in the file. The trailing = keeps a name
    // from matching the start of a longer key.
    const QStringList order = {QStringLiteral("bIsNovelNewDown="), QStringLiteral("ArticleStyle="),
                               QStringLiteral("IntervalTime="),    QStringLiteral("bIsIERButton="),
                               QStringLiteral("charset="),         QStringLiteral("bIsAutoMin=")};
    // Compares neighbours by their offset in the text, so a failure names the later key of the
    // pair that is out of order.
    for (int i = 1; i < order.size(); ++i)
        EXPECT_LT(text.indexOf(order[i - 1]), text.indexOf(order[i])) << qPrintable(order[i]);
}

TEST_F(Options, TrayFollowsOnlyAChange)
{
    int added = 0;
    int removed = 0;
    model.addTrayIcon = [&] { ++added; };
    model.removeTrayIcon = [&] { ++removed; };
    // Saving an unchanged form must leave the tray alone whether the option is on or off. The
    // counters never go down, so a sum of 0 proves that neither callback ran.
    for (const char* before : {"1", "0"}) {
        ctx.settings.bIsNotify = QString::fromUtf8(before);
        tools::OptionsForm form = model.LoadOptions();
        ASSERT_TRUE(model.SaveOptions(form));
    }
    EXPECT_EQ(added + removed, 0);
    // The loop ended with the option stored as "0", so ticking the box is a real change and adds
    // the icon once.
    tools::OptionsForm form = model.LoadOptions();
    form.flags[QStringLiteral("bIsNotify")] = true;
    ASSERT_TRUE(model.SaveOptions(form));
    EXPECT_EQ(added, 1);
    // Loaded again so that the form starts from the "1" just saved; clearing the box is then a
    // change in the other direction.
    form = model.LoadOptions();
    form.flags[QStringLiteral("bIsNotify")] = false;
    ASSERT_TRUE(model.SaveOptions(form));
    EXPECT_EQ(removed, 1);
}

TEST_F(Options, AutostartAndHandoffEntries)
{
    // Both folders lie inside the temporary folder, so the launchers and associations of the user
    // running the tests stay untouched.
    tools::DesktopEntries entries(home.file(QStringLiteral("config")), home.file(QStringLiteral("data")));
    // A space and double quotes in the path force both quoting and escaping in the Exec line.
    entries.programPath = QStringLiteral("/opt/my \"app\"/pelvora");
    // With no data folder set, the launchers start the program directly, without an env prefix.
    entries.dataFolder.clear();
    // The model is handed a pointer to this local object, which has to live through the
    // SaveOptions calls below.
    model.entries = &entries;

    tools::OptionsForm form = model.LoadOptions();
    form.flags[QStringLiteral("bIsAutoStart")] = false;
    form.flags[QStringLiteral("bIsIERButton")] = false;
    ASSERT_TRUE(model.SaveOptions(form)) << "clearing entries that never existed is no failure";
    // Clearing must not leave empty files behind either.
    EXPECT_FALSE(QFileInfo::exists(entries.autostartPath()));
    EXPECT_FALSE(QFileInfo::exists(entries.mimeAppsPath()));

    form.flags[QStringLiteral("bIsAutoStart")] = true;
    form.flags[QStringLiteral("bIsIERButton")] = true;
    ASSERT_TRUE(model.SaveOptions(form));
    const QString autostart = QString::fromUtf8(home.read(QStringLiteral("config/autostart/pelvora.desktop")));
    // Two layers of escaping: quoting the argument turns " into \", and the string rules of
    // desktop files then double the backslash, so the file holds \\" before and after app.
    EXPECT_TRUE(autostart.contains(QStringLiteral("Exec=\"/opt/my \\\\\"app\\\\\"/pelvora\"\n")))
        << qPrintable(autostart);
    const QString handoff = QString::fromUtf8(home.read(QStringLiteral("data/applications/pelvora-addnew.desktop")));
    // Quoted where the program's path needs it, its other words bare, as xdg-open's own reader of entries takes them.
    EXPECT_TRUE(handoff.contains(QStringLiteral("Exec=\"/opt/my \\\\\"app\\\\\"/pelvora\" addnew %u\n"))) << qPrintable(handoff);
    // Named as the program, hidden from the applications menu, and claiming the program's own scheme alone: web
    // addresses stay the browsers'. A valid entry by the desktop's own check.
    EXPECT_TRUE(handoff.contains(QStringLiteral("\nName=Pelvora\n")));
    EXPECT_TRUE(handoff.contains(QStringLiteral("\nNoDisplay=true\n")));
    EXPECT_TRUE(handoff.contains(QStringLiteral("\nMimeType=x-scheme-handler/pelvora-addnew;\n")));
    EXPECT_FALSE(handoff.contains(QStringLiteral("http")));
    QProcess validate;
    // The check runs on the file as written, with its escaped program path, so an escaping mistake
    // that the text comparisons repeat would still show.
    validate.start(QStringLiteral("desktop-file-validate"), {entries.handoffPath()});
    ASSERT_TRUE(validate.waitForFinished(30000)) << "desktop-file-validate (desktop-file-utils) is needed";
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().constData();
    // The default for the program's scheme, so xdg-mime finds it without a cache; nothing for web addresses.
    const QByteArray scheme =
        "[Default Applications]\nx-scheme-handler/pelvora-addnew=pelvora-addnew.desktop;\n";
    // Compared as a whole file, so any additional group or line fails the test.
    EXPECT_EQ(home.read(QStringLiteral("config/mimeapps.list")), scheme);

    // The visible entry an earlier version wrote, claiming web addresses, is replaced, at a start and by 确定.
    // (Its program is gone: the program of the start or of 确定 takes its place.)
    const QByteArray earlier = "[Desktop Entry]\nType=Application\nName=使用Ombrel小说下载\nExec=\"" +
                               home.file(QStringLiteral("gone/pelvora")).toUtf8() +
                               "\" \"addnew\" %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n"
                               "NoDisplay=false\nTerminal=false\n";
    // This entry names a program that does not exist and claims web addresses. After the refresh
    // the file must equal the launcher written above, byte for byte.
    home.write(QStringLiteral("data/applications/pelvora-addnew.desktop"), earlier);
    ASSERT_TRUE(entries.refreshHandoffEntry());
    EXPECT_EQ(QString::fromUtf8(home.read(QStringLiteral("data/applications/pelvora-addnew.desktop"))), handoff);
    home.write(QStringLiteral("data/applications/pelvora-addnew.desktop"), earlier);
    // The same replacement reached through saving, with the hand-off option still ticked in the
    // form.
    ASSERT_TRUE(model.SaveOptions(form));
    EXPECT_EQ(QString::fromUtf8(home.read(QStringLiteral("data/applications/pelvora-addnew.desktop"))), handoff);
    EXPECT_EQ(home.read(QStringLiteral("config/mimeapps.list")), scheme) << "listed once";
    // What an earlier version listed for web addresses goes, first or last in a value, default or added; the user's
    // other values and groups stay where they were.
    const QByteArray userList = "[Added Associations]\nx-scheme-handler/https=pelvora-addnew.desktop;gone.desktop;\n"
                                "text/plain=gone.desktop;\nx-scheme-handler/http=firefox-esr.desktop;"
                                "pelvora-addnew.desktop;\n\n[Default Applications]\ntext/html=gone.desktop;\n"
                                "x-scheme-handler/http=pelvora-addnew.desktop;\n";
    // In this list the launcher stands first in the https value, last in the added http value and
    // alone in the default http value.
    home.write(QStringLiteral("config/mimeapps.list"), userList);
    ASSERT_TRUE(entries.refreshHandoffEntry());
    // The first two values lose just the launcher's name and keep the other program. The third
    // would be left empty, so its whole line goes. The scheme's own default is added at the end of
    // the default group, because the launcher file exists.
    EXPECT_EQ(home.read(QStringLiteral("config/mimeapps.list")),
              QByteArray("[Added Associations]\nx-scheme-handler/https=gone.desktop;\n"
                         "text/plain=gone.desktop;\nx-scheme-handler/http=firefox-esr.desktop;\n\n"
                         "[Default Applications]\ntext/html=gone.desktop;\n"
                         "x-scheme-handler/pelvora-addnew=pelvora-addnew.desktop;\n"));
    // Also when the launcher is gone (removed by hand, or the option cleared by an earlier version): a start takes
    // the web values back and writes no launcher.
    QFile::remove(entries.handoffPath());
    // The same list again, now without a launcher file.
    home.write(QStringLiteral("config/mimeapps.list"), userList);
    ASSERT_TRUE(entries.refreshHandoffEntry());
    EXPECT_FALSE(QFileInfo::exists(entries.handoffPath()));
    // Not even the default for the program's own scheme may be added, as it would point to a
    // launcher that is not there.
    EXPECT_FALSE(QString::fromUtf8(home.read(QStringLiteral("config/mimeapps.list"))).contains(QStringLiteral("pelvora")));

    // An entry already there is left as the user made it; clearing the option removes it and the scheme's default,
    // keeping every other line of the user's list.
    home.write(QStringLiteral("data/applications/pelvora-addnew.desktop"), "mine");
    // The file's text is no launcher at all, and with the option still ticked it is kept
    // unchanged.
    ASSERT_TRUE(model.SaveOptions(form));
    EXPECT_EQ(home.read(QStringLiteral("data/applications/pelvora-addnew.desktop")), QByteArray("mine"));
    // The scheme's default now stands first in its group, to show that removing it does not
    // disturb the line after it or the next group.
    home.write(QStringLiteral("config/mimeapps.list"),
               "[Default Applications]\nx-scheme-handler/pelvora-addnew=pelvora-addnew.desktop;\n"
               "text/html=firefox-esr.desktop\n\n[Added Associations]\nx-scheme-handler/http=firefox-esr.desktop;\n");
    form.flags[QStringLiteral("bIsAutoStart")] = false;
    form.flags[QStringLiteral("bIsIERButton")] = false;
    ASSERT_TRUE(model.SaveOptions(form));
    EXPECT_FALSE(QFileInfo::exists(entries.autostartPath()));
    // Clearing the option deletes the launcher file even though its content was the user's own.
    EXPECT_FALSE(QFileInfo::exists(entries.handoffPath()));
    // The text/html line keeps its form without a closing semicolon, so values that are not the
    // program's are not rewritten.
    EXPECT_EQ(home.read(QStringLiteral("config/mimeapps.list")),
              QByteArray("[Default Applications]\ntext/html=firefox-esr.desktop\n\n"
                         "[Added Associations]\nx-scheme-handler/http=firefox-esr.desktop;\n"));

    // A data folder of its own is handed on to the started program.
    entries.programPath = QStringLiteral("/usr/bin/pelvora");
    entries.dataFolder = QStringLiteral("/home/u/novels");
    // Called directly, without the model. An Exec line is not run by a shell, so the variable is
    // set through env. These paths hold no special characters and therefore stay unquoted.
    ASSERT_TRUE(entries.setAutostart(true));
    EXPECT_TRUE(QString::fromUtf8(home.read(QStringLiteral("config/autostart/pelvora.desktop")))
                    .contains(QStringLiteral("Exec=env PELVORA_HOME=/home/u/novels /usr/bin/pelvora\n")));
}

// The hand-off launcher starts the program the user confirmed 参数设置 in, on that start's data folder (named only
// when it is not the default one). Later starts, of another program or on another data folder, leave it as it is,
// but for a program that is gone, whose place this start's program takes.
TEST_F(Options, TheHandoffEntryStartsTheProgramAndDataFolderItWasConfirmedFor)
{
    // Makes a real executable file and returns its full path. The files must exist because a
    // refresh treats a launcher whose program is gone differently.
    const auto program = [&](const QString& path) {
        home.write(path, "#!/bin/sh\n");
        QFile::setPermissions(home.file(path), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return home.file(path);
    };
    const QString installed = program(QStringLiteral("usr/bin/pelvora"));
    // The space in this path makes it need quotes, unlike the installed one, so the two give
    // different Exec forms.
    const QString built = program(QStringLiteral("src/my build/pelvora"));
    const QString data = home.file(QStringLiteral("data"));
    // Each start makes its entries from its own program and environment.
    const auto start = [&](const QString& binary, const QString& folder) {
        // A new object for each start: nothing is remembered in memory, so whatever a later start
        // knows of an earlier choice has to come from the launcher file.
        auto entries = std::make_unique<tools::DesktopEntries>(home.file(QStringLiteral("config")), data);
        entries->programPath = binary;
        entries->dataFolder = folder;
        return entries;
    };
    const auto exec = [&] {
        const QString entry = QString::fromUtf8(home.read(QStringLiteral("data/applications/pelvora-addnew.desktop")));
        // The leading newline keeps TryExec= from matching. The search for the line's end starts
        // at at + 1 to pass that newline, and the value begins 6 characters after it, the length
        // of the searched text. Without an Exec line the result is empty.
        const qsizetype at = entry.indexOf(QStringLiteral("\nExec="));
        return at < 0 ? std::string() : entry.mid(at + 6, entry.indexOf(QLatin1Char('\n'), at + 1) - at - 6).toStdString();
    };
    // 确定 in the installed program on the default data folder, also when PELVORA_HOME names that folder.
    ASSERT_TRUE(start(installed, QString())->setHandoffEntry(true));
    EXPECT_EQ(exec(), (installed + QStringLiteral(" addnew %u")).toStdString());
    // The default data folder is pelvora under the data folder, and the closing slash makes no
    // difference, so no env prefix is written.
    ASSERT_TRUE(start(installed, data + QStringLiteral("/pelvora/"))->setHandoffEntry(true));
    EXPECT_EQ(exec(), (installed + QStringLiteral(" addnew %u")).toStdString());
    // A start of a build on a trial's data folder, and one of the installed program on another library: the links
    // still go to the program and library confirmed.
    ASSERT_TRUE(start(built, home.file(QStringLiteral("trial")))->refreshHandoffEntry());
    ASSERT_TRUE(start(installed, home.file(QStringLiteral("other")))->refreshHandoffEntry());
    EXPECT_EQ(exec(), (installed + QStringLiteral(" addnew %u")).toStdString());
    // 确定 there: the launcher hands the addresses to that program on that folder.
    ASSERT_TRUE(start(built, home.file(QStringLiteral("trial 1")))->setHandoffEntry(true));
    // The folder's name holds a space, so the assignment is quoted as one word, name and value
    // together; the program's path is quoted for the same reason.
    const std::string trialExec = QStringLiteral("env \"PELVORA_HOME=%1\" \"%2\" addnew %u")
                                      .arg(home.file(QStringLiteral("trial 1")), built)
                                      .toStdString();
    EXPECT_EQ(exec(), trialExec);
    // The confirmed build still exists, so this start changes neither program nor folder.
    ASSERT_TRUE(start(installed, QString())->refreshHandoffEntry());
    EXPECT_EQ(exec(), trialExec);
    // The build is gone: the next start's program takes its place, on the folder the entry names.
    ASSERT_TRUE(QFile::remove(built));
    // This start has no data folder of its own, yet the launcher must keep the confirmed one: the
    // program is replaced and the library is not.
    ASSERT_TRUE(start(installed, QString())->refreshHandoffEntry());
    // The new program's path needs no quotes, so they go, while the assignment keeps its own.
    EXPECT_EQ(exec(), QStringLiteral("env \"PELVORA_HOME=%1\" %2 addnew %u")
                          .arg(home.file(QStringLiteral("trial 1")), installed)
                          .toStdString());
    // TryExec must move to the new program as well: desktops ignore an entry whose TryExec program
    // is not found.
    EXPECT_TRUE(home.read(QStringLiteral("data/applications/pelvora-addnew.desktop"))
                    .contains("\nTryExec=" + installed.toUtf8() + "\n"));
}

// What a launcher's Exec value starts, read back from every form the program writes.
TEST(DesktopEntries, TheProgramAndDataFolderALauncherStartsAreReadBack)
{
    const struct
    {
        // An empty folder stands for a launcher without PELVORA_HOME.
        QString program, folder;
    } cases[] = {
        {QStringLiteral("/usr/bin/pelvora"), QString()},
        {QStringLiteral("/opt/my \"app\"/pelvora"), QString()},
        {QStringLiteral("/home/u/a$b`c\\d/100%/pelvora"), QStringLiteral("/home/u/小说 库/100%")},
        {QStringLiteral("/usr/bin/pelvora"), QStringLiteral("/home/u/novels")},
    };
    for (const auto& c : cases) {
        // Builds the same word order the launchers use: program, addnew, then the address
        // placeholder.
        QStringList command{c.program, QStringLiteral("addnew"), QStringLiteral("%u")};
        if (!c.folder.isEmpty())
            command = QStringList{QStringLiteral("env"), QStringLiteral("PELVORA_HOME=") + c.folder} + command;
        // Set into a full entry, so that startedBy() has to find the Exec line among others.
        const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nExec=") +
                              tools::DesktopEntries::execLine(command) + QStringLiteral("\nNoDisplay=true\n");
        // Reading must undo what execLine() did to quotes, dollar signs, backquotes, backslashes,
        // percent signs and non-Latin text, and must step over env and the assignment to find the
        // program.
        const tools::DesktopEntries::Started read = tools::DesktopEntries::startedBy(entry);
        EXPECT_EQ(read.program, c.program) << qPrintable(entry);
        EXPECT_EQ(read.dataFolder, c.folder) << qPrintable(entry);
    }
    // An earlier version's form, every word quoted.
    EXPECT_EQ(tools::DesktopEntries::startedBy(QStringLiteral("Exec=\"/usr/bin/pelvora\" \"addnew\" %u\n")).program,
              QStringLiteral("/usr/bin/pelvora"));
}

TEST_F(Options, FailedOutsideWriteIsReported)
{
    // A plain file at this path keeps the autostart folder from being created, so writing the
    // launcher fails.
    home.write(QStringLiteral("config"), "a file where the folder should be");
    tools::DesktopEntries entries(home.file(QStringLiteral("config")), home.file(QStringLiteral("data")));
    model.entries = &entries;
    tools::OptionsForm form = model.LoadOptions();
    form.flags[QStringLiteral("bIsAutoStart")] = true;
    QString error;
    // The result is false although the settings were saved: it also covers the launcher files, and
    // the error text tells which part failed.
    EXPECT_FALSE(model.SaveOptions(form, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("autostart")));
    EXPECT_TRUE(QFileInfo::exists(ctx.IniFilePath)) << "book.ini is written all the same";
}

TEST_F(Options, TemplateFollowsTheStyle)
{
    // A marker value, so a reload that does nothing cannot pass for one that loaded the template.
    ctx.ArticleTemplate = QStringLiteral("before");
    ctx.settings.ArticleStyle = QStringLiteral("简洁样式");
    model.ReloadArticleTemplate();
    // The second built-in style maps to the bundled vbArticle2.htm.
    EXPECT_EQ(ctx.ArticleTemplate, download::PageTemplates::ReadModelTemplate(QStringLiteral("vbArticle2.htm")));
    // Needed beside the comparison above, which two empty strings would pass.
    EXPECT_FALSE(ctx.ArticleTemplate.isEmpty());

    const QString mine = "<!--Pelvora样式--><p><!--BookContent Start-->[[Content]]<!--BookContent End--></p>";
    // A user style keeps its chapter template in chaptermodel.htm inside its folder, and the
    // setting names that folder.
    home.write(QStringLiteral("usermodel/Mine/chaptermodel.htm"), mine.toUtf8());
    model.LoadOptions();
    ctx.settings.ArticleStyle = QStringLiteral("Mine");
    model.ReloadArticleTemplate();
    // The user's file is taken over whole, with its marker comments and placeholder unchanged.
    EXPECT_EQ(ctx.ArticleTemplate, mine);
    // Style names of user folders are compared exactly; an unknown one keeps the template.
    ctx.settings.ArticleStyle = QStringLiteral("mine");
    model.ReloadArticleTemplate();
    EXPECT_EQ(ctx.ArticleTemplate, mine);
}
