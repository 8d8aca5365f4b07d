// The imports and the overview through the main window: their entries, enabled, run what they name; files chosen in
// the real file dialog, as a user types them, used whole and each judged by what it holds.
#include "core/commands/ebooksnames.h"
#include "core/commands/toolbarnames.h"
#include "core/storage/dbaccess.h"
#include "core/storage/fileroutines.h"
#include "core/text/stringroutines.h"
#include "libraryfixture.h"
#include "support/browserprobe.h"
#include "support/focus.h"
#include "support/hardtexts.h"
#include "support/modaldialog.h"
#include "support/nottext.h"
#include "support/waitfor.h"

#include "app/assembly.h"
#include "core/storage/fileroutines.h"
#include "core/text/charset.h"
#include "core/storage/recordset.h"
#include "core/text/stringroutines.h"
#include "ebooks/chmfixture.h"
#include "ebooks/hostilechm.h"
#include "ebooks/join/ebooksjoin.h"
#include "ebooks/ui/frmbookcase.h"
#include "ebooks/ui/frmbookcasebatchadd.h"
#include "ebooks/ui/frmchm2htm.h"
#include "mainwindow/ui/frmbook.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QHash>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>
#include <QWebEngineView>

namespace cmd = core::cmd;

using mainwindow::frmBook;

class ImportsInWindow : public testsupport::LibraryFixture
{
protected:
    void open()
    {
        form = std::make_unique<frmBook>(*ctx, *registry, app::Assembly::assemble);
        form->Form_Load();
        form->show();
        ASSERT_TRUE(testsupport::waitFor([&] { return !form->book().bIsLoading; }, 30000));
        join = form->findChild<ebooks::EbooksJoin*>();
        ASSERT_NE(join, nullptr);
    }
    std::unique_ptr<frmBook> form;
    ebooks::EbooksJoin* join = nullptr;
};

namespace {

// The novel's chapters: title, ComeFrom and the text of its page, in the order stored.
QStringList storedChapters(core::ProgramContext& ctx, const testsupport::TempDataDir& dir, const QString& novel)
{
    core::Recordset rs;
    EXPECT_TRUE(rs.open(ctx.DBConnection,
                        "select id, Title, ComeFrom from book_novelcontent where NovelID=? order by ID", {novel}));
    QStringList out;
    for (const auto& r : rs.rows()) {
        const QString page = core::ReadPageFile(dir.file("chm/" + novel + "/" + r[0].toString() + ".htm"));
        out << r[1].toString() + "|" + r[2].toString() + "|" +
                   core::GetBetween(page, "<!--BookContent Start-->", "<!--BookContent End-->");
    }
    return out;
}

// Types the names into the file dialog's name field as a user does (the field has the keyboard; Chinese comes through
// the input method, which commits the text typed), with `filter` chosen, and presses Enter.
void typeNames(QFileDialog& d, const QString& names, const QString& filter = QString())
{
    if (!filter.isEmpty())
        d.selectNameFilter(filter);
    auto* field = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(testsupport::focusOn(field));
    field->clear();
    QInputMethodEvent typed;
    typed.setCommitString(names);
    QApplication::sendEvent(field, &typed);
    QTest::keyClick(field, Qt::Key_Return);
}

} // namespace

TEST_F(ImportsInWindow, MenuEntriesAndButtonsImportAndShowTheOverview)
{
    addCategory("01", "玄幻");
    addNovel("000001", "星辰变", "01");
    open();
    const auto* inOut = form->menu(cmd::mnuInOut);
    ASSERT_NE(inOut, nullptr);
    EXPECT_EQ(inOut->title(), "导入/导出");
    for (const core::CommandName name : {cmd::mnuGetchm, cmd::mnuGetFolder, cmd::mnuGetDownNovel, cmd::mnuChm2Htm,
                                         cmd::mnuTotalView, cmd::mnuGetLocalFile, cmd::tbrWebMenu::GetLocalFile})
        EXPECT_TRUE(form->command(name) && form->command(name)->isEnabled()) << name.view();
    // The overview's button is built; the designed layout leaves it off the bar until the user adds it.
    EXPECT_TRUE(form->book().commands().isEnabled(cmd::tbrWeb::TotalView));
    form->command(cmd::tbrWeb::TotalView)->setVisible(true);

    // 导入chm文件 with a category selected: the novel lands there and is shown.
    const QString chm = chmtest::build(dir.file("src"), "help", {{"a.htm", "<html>甲</html>"}},
                                       chmtest::contentsFile({{"第一章", "a.htm"}}));
    join->chooseFile = [chm](const QString&, const QString&) { return chm; };
    form->book().selectAndShowNode(form->book().tree().indexOfKey("组别01"));
    form->command(cmd::mnuGetchm)->trigger();
    ASSERT_GT(form->book().tree().indexOfKey("栏目000002"), 0);
    EXPECT_EQ(form->book().tree().selectedKey(), "栏目000002");
    EXPECT_EQ(form->book().list().count(), 1);
    EXPECT_EQ(form->book().list().row(1).cells[0], "第一章");

    // 小说总览 from the reading toolbar: the page opens in the browser pane.
    form->command(cmd::tbrWeb::TotalView)->trigger();
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return form->Web1->url() == QUrl::fromLocalFile(dir.file("totalview.htm")); }, 30000));
    ASSERT_TRUE(testsupport::waitFor([&] { return form->Web1->title() == "小说总览"; }, 30000));
}

// 导入chm文件 on a help file whose directory leads chmlib in circles: refused at once with the file's name, no novel
// made, and the window free for the next command.
TEST_F(ImportsInWindow, ADamagedHelpFileIsRefusedAndNothingIsImported)
{
    open();
    const int nodes = form->book().tree().count();
    for (const chmtest::HostileCase& c : chmtest::hostileCases()) {
        SCOPED_TRACE(c.name);
        chmtest::HostileChm h = chmtest::soundChm();
        c.damage(h);
        const QString chm = dir.file("hostile.chm");
        ASSERT_TRUE(chmtest::writeFile(chm, chmtest::chmBytes(h)));
        join->chooseFile = [chm](const QString&, const QString&) { return chm; };
        sink.messages.clear();
        form->command(cmd::mnuGetchm)->trigger();
        EXPECT_EQ(sink.messages, QStringList{"chm文件已损坏：" + chm});
        EXPECT_EQ(form->book().tree().count(), nodes);
        EXPECT_TRUE(form->command(cmd::mnuGetchm)->isEnabled());
    }
    // Compressed data that does not decode: the help file is named, with the page.
    const QString corrupt = dir.file("corrupt.chm");
    ASSERT_TRUE(chmtest::writeFile(corrupt, chmtest::chmBytes(chmtest::compressedChm({.corruptData = true}))));
    join->chooseFile = [corrupt](const QString&, const QString&) { return corrupt; };
    sink.messages.clear();
    form->command(cmd::mnuGetchm)->trigger();
    EXPECT_EQ(sink.messages, QStringList{"chm文件已损坏：" + corrupt + "（无法读出其中的 /a.htm）"});
    EXPECT_EQ(form->book().tree().count(), nodes);
}

// 导入chm文件 of a book laid out as chmcmd writes larger ones, its first listing chunk reached only through the index:
// every chapter its contents name is stored, not only those of the chunks chmlib's chain lists; a chapter whose page
// the book lacks is named, with how many were stored.
TEST_F(ImportsInWindow, EveryChapterIsImportedAlsoOfAListingOnlyTheIndexReaches)
{
    open();
    const QString hhc =
        chmtest::contentsFile({{"第一章", "a.htm"}, {"第二章", "b.htm"}, {"第三章", "c.htm"}, {"第四章", "d.htm"}});
    const QString chm = dir.file("split.chm");
    ASSERT_TRUE(
        chmtest::writeFile(chm, chmtest::chmBytes(chmtest::splitDirectoryChm({{"/a.htm", "<html>甲</html>"},
                                                                              {"/b.htm", "<html>乙</html>"},
                                                                              {"/book.hhc", core::charset::toGbk(hhc)},
                                                                              {"/c.htm", "<html>丙</html>"}},
                                                                             2))));
    join->chooseFile = [chm](const QString&, const QString&) { return chm; };
    sink.messages.clear();
    form->command(cmd::mnuGetchm)->trigger();
    ASSERT_GT(form->book().tree().indexOfKey("栏目000001"), 0);
    ASSERT_EQ(form->book().list().count(), 3);
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(form->book().list().row(row).cells[0], QStringList({"第一章", "第二章", "第三章"})[row - 1]);
    EXPECT_EQ(sink.messages,
              QStringList{"只导入了3个章节：chm文件的目录中另有1个章节的页面在文件中没有找到。\n第四章"});
}

// 导入chm文件 of a book of 300 chapters as chmcmd compiles it: its directory header names the second listing chunk as
// the first, and every chapter is stored all the same, without a word.
TEST_F(ImportsInWindow, EveryChapterOfABookAsChmcmdCompilesItIsImported)
{
    if (QStandardPaths::findExecutable(QStringLiteral("chmcmd")).isEmpty())
        GTEST_SKIP() << "chmcmd (fp-utils) is not installed";
    constexpr int kChapters = 300;
    QList<chmtest::Page> pages;
    QList<chmtest::Entry> contents;
    for (int i = 1; i <= kChapters; ++i) {
        pages.append({QStringLiteral("c%1.htm").arg(i), "<html><body>" + QByteArray::number(i) + "</body></html>"});
        contents.append({QStringLiteral("第%1章").arg(i), pages.last().name});
    }
    const QString chm = chmtest::build(dir.file("src"), "big", pages, chmtest::contentsFile(contents), {}, true);
    ASSERT_FALSE(chm.isEmpty());
    // The layout of the fault: the header's first listing chunk (ITSP + 0x20) is not chunk 0.
    const QByteArray bytes = dir.read("src/big.chm");
    const qsizetype itsp = bytes.indexOf("ITSP");
    ASSERT_GT(itsp, 0);
    ASSERT_NE(bytes.mid(itsp + 0x20, 4), QByteArray(4, '\0'));

    open();
    join->chooseFile = [chm](const QString&, const QString&) { return chm; };
    sink.messages.clear();
    form->command(cmd::mnuGetchm)->trigger();
    ASSERT_GT(form->book().tree().indexOfKey("栏目000001"), 0);
    ASSERT_EQ(form->book().list().count(), kChapters);
    EXPECT_EQ(form->book().list().row(1).cells[0], "第1章");
    EXPECT_EQ(form->book().list().row(kChapters).cells[0], QStringLiteral("第%1章").arg(kChapters));
    EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.messages.join('|'));
}

// A freshly imported novel's node shows its unread count at once, as an update does.
TEST_F(ImportsInWindow, ImportedNovelsShowTheirUnreadCountInTheTreeAtOnce)
{
    open();
    const QString chm =
        chmtest::build(dir.file("src"), "help", {{"a.htm", "<html>甲</html>"}, {"b.htm", "<html>乙</html>"}},
                       chmtest::contentsFile({{"第一章", "a.htm"}, {"第二章", "b.htm"}}));
    join->chooseFile = [chm](const QString&, const QString&) { return chm; };
    form->command(cmd::mnuGetchm)->trigger();
    const int fromChm = form->book().tree().indexOfKey("栏目000001");
    ASSERT_GT(fromChm, 0);
    EXPECT_TRUE(form->book().tree().node(fromChm).text.endsWith("(2)"))
        << form->book().tree().node(fromChm).text.toStdString();
    EXPECT_TRUE(form->book().tree().node(fromChm).bold);

    dir.write("txt/一.txt", "a");
    dir.write("txt/二.txt", "b");
    dir.write("txt/三.htm", "<html>c</html>");
    join->chooseSourceFolder = [this](const QString&) { return dir.file("txt"); };
    form->command(cmd::mnuGetFolder)->trigger();
    const int fromFolder = form->book().tree().indexOfKey("栏目000002");
    ASSERT_GT(fromFolder, 0);
    EXPECT_TRUE(form->book().tree().node(fromFolder).text.endsWith("(3)"))
        << form->book().tree().node(fromFolder).text.toStdString();
    EXPECT_EQ(form->book().statusText(4), "3篇章节,3篇未读");
}

// 章节 › 导入本地文件 of UTF-8 text files that GBK holds only in part (emoji, U+FFFD, Hangul, characters outside the
// BMP, in any mix), chosen in the file dialog: each becomes a chapter whose page holds its whole text in GB, every
// character GBK lacks as one entity, and whose row the list shows.
TEST_F(ImportsInWindow, LocalTextFilesOfWhatGbkLacksAreStoredWhole)
{
    namespace hard = testsupport::hardtexts;
    const QList<hard::Text> texts = hard::texts();
    QString typed;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QString name = "第" + QString::number(i + 1) + "章.txt";
        dir.write("txt/" + name, texts[i].text.toUtf8());
        typed += "\"" + name + "\" ";
    }
    addCategory("01", "玄幻");
    addNovel("000001", "星辰变", "01");
    open();
    form->book().selectAndShowNode(form->book().tree().indexOfKey("栏目000001"));
    bool chosen = false;
    const auto answer = testsupport::onModalDialog<QFileDialog>(qApp, [&](QFileDialog& d) {
        d.setDirectory(dir.file("txt"));
        auto* name = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(typed.trimmed());
        QMetaObject::invokeMethod(&d, "accept");
        chosen = !d.isVisible();
        if (!chosen)
            d.reject();
    });
    form->command(cmd::mnuGetLocalFile)->trigger();
    ASSERT_TRUE(chosen);
    ASSERT_EQ(form->book().list().count(), texts.size());
    QStringList listed;
    for (int row = 1; row <= form->book().list().count(); ++row)
        listed << form->book().list().row(row).cells[0];
    for (qsizetype i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i].name);
        const QString title = "第" + QString::number(i + 1) + "章";
        EXPECT_TRUE(listed.contains(title)) << listed.join(' ').toStdString();
        core::Recordset rows;
        ASSERT_TRUE(core::OpenRecordset(rows, "SELECT id, WordNums FROM book_novelcontent WHERE Title=?",
                                        ctx->DBConnection, {title}));
        ASSERT_FALSE(rows.atEnd());
        EXPECT_GT(rows.field(1).toLongLong(), 0);
        const QByteArray page = dir.read("chm/000001/" + rows.field(0).toString() + ".htm");
        EXPECT_EQ(core::PageFormOf(page), core::PageForm::Gbk);
        EXPECT_FALSE(page.contains('\0'));
        EXPECT_EQ(hard::characters(
                      core::GetBetween(hard::readBack(page), "<!--BookContent Start-->", "<!--BookContent End-->")),
                  hard::characters(texts[i].text));
    }
}

// 导入本地文件 takes a file by what it is: a picture of any kind the download takes (not only those its filter
// lists) becomes a picture chapter as a .jpg does, never a page of its raw bytes; a text file's 字数 counts its
// characters, one for each beyond the BMP.
TEST_F(ImportsInWindow, LocalPicturesOfEveryKindBecomePictureChaptersAndTextCountsCharacters)
{
    addNovel("000001", "星辰变", QVariant());
    QDir().mkpath(dir.file("chm/000001"));
    const QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    const struct
    {
        const char* name;
        QByteArray bytes;
    } pictures[] = {{"插图.png", png},
                    {"封面.JPG", "\xFF\xD8\xFF\xE0jfif"},
                    {"动图.gif", "GIF89a\x01\x00"},
                    {"位图.bmp", QByteArray("BM\x3A\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\1\0\0\0\1\0\0\0\1\0\x18\0", 30)},
                    {"新图.webp", QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16)}};
    QStringList paths;
    for (const auto& p : pictures) {
        dir.write(QStringLiteral("local/") + p.name, p.bytes);
        paths << dir.file(QStringLiteral("local/") + p.name);
    }
    dir.write("local/正文.txt", QStringLiteral("𠀀𠀁字노래").toUtf8());
    paths << dir.file("local/正文.txt");
    open();
    form->book().selectAndShowNode(form->book().tree().indexOfKey("栏目000001"));
    join->chooseFiles = [&](const QString&, const QString&) { return paths; };
    form->command(cmd::mnuGetLocalFile)->trigger();
    core::Recordset rs;
    ASSERT_TRUE(rs.open(ctx->DBConnection, "select id, Title, WordNums from book_novelcontent where NovelID='000001' "
                                           "order by Displayorder"));
    QHash<QString, std::pair<qint64, qint64>> rows; // title: id, WordNums
    for (const auto& r : rs.rows())
        rows.insert(r[1].toString(), {r[0].toLongLong(), r[2].toLongLong()});
    ASSERT_EQ(rows.size(), int(std::size(pictures)) + 1) << qPrintable(sink.messages.join('|'));
    for (const auto& p : pictures) {
        const QString title = QString::fromUtf8(p.name).section('.', 0, 0);
        SCOPED_TRACE(title.toStdString());
        ASSERT_TRUE(rows.contains(title));
        const auto [id, length] = rows.value(title);
        const QString extension = QString::fromUtf8(p.name).section('.', 1).toLower();
        const QString picture = QStringLiteral("000001_%1_0.%2").arg(id).arg(extension);
        EXPECT_EQ(dir.read("chm/000001/" + picture), p.bytes);
        const QString page = core::ReadPageFile(dir.file(QStringLiteral("chm/000001/%1.htm").arg(id)));
        const QString body = core::GetBetween(page, "<!--BookContent Start-->", "<!--BookContent End-->");
        EXPECT_EQ(body, "<center><img src=" + picture + " border=0></center>");
        EXPECT_EQ(length, 1); // its picture, as every writer counts one
    }
    const auto [textId, textLength] = rows.value("正文");
    EXPECT_EQ(textLength, 5);
    EXPECT_TRUE(
        core::ReadPageFile(dir.file(QStringLiteral("chm/000001/%1.htm").arg(textId))).contains(QStringLiteral("字")));
    EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.messages.join('|'));
}

// 导入本地文件 of a .txt file that is no text leaves it out and names it as a file, not as a web page.
TEST_F(ImportsInWindow, ALocalFileThatIsNoTextIsNamedAsAFile)
{
    addNovel("000001", "星辰变", QVariant());
    QDir().mkpath(dir.file("chm/000001"));
    dir.write("local/坏.txt", QByteArray("\0\x01\x02\x03\0\0binary\0", 13));
    open();
    form->book().selectAndShowNode(form->book().tree().indexOfKey("栏目000001"));
    join->chooseFiles = [&](const QString&, const QString&) { return QStringList{dir.file("local/坏.txt")}; };
    form->command(cmd::mnuGetLocalFile)->trigger();
    EXPECT_EQ(sink.messages, QStringList{"以下文件无法导入：\n" + dir.file("local/坏.txt") + "（文件内容不是文本）"});
    core::Recordset rs;
    ASSERT_TRUE(rs.open(ctx->DBConnection, "select count(*) from book_novelcontent"));
    EXPECT_EQ(rs.field(0).toInt(), 0);
}

// 导入chm文件 and 反编译chm文件 of help files with entries named to leave the chosen folder ("../", an absolute path),
// or holding a NUL, a control character or a backslash: each such entry is left out, nothing lands outside the
// folder, and the words that end the command say how many were left out and name the first few. The import keeps
// only the files its chapters show: a book of 60,000 entries leaves no stray file in the novel's folder.
TEST_F(ImportsInWindow, HelpFileEntriesWithHostileNamesAreLeftOutAndNamed)
{
    open();
    sink.answer = false; // the unpacking's question: the folder is not opened
    const QString hhc = chmtest::contentsFile({{"第一章", "a.htm"}, {"第二章", "b.htm"}});
    const QList<QPair<QByteArray, QByteArray>> book = {
        {"/a.htm", core::charset::toGbk("<html><head><link rel=\"stylesheet\" href=\"style.css\"></head><body>甲"
                                        "<img src=\"pic.png\"></body></html>")},
        {"/b.htm", core::charset::toGbk("<html><body>乙</body></html>")},
        {"/book.hhc", core::charset::toGbk(hhc)},
        {"/bg.gif", "GIF89a"},
        {"/pic.png", "\x89PNG"},
        {"/style.css", "body { background: url('bg.gif') }"},
        {"/unused.png", "\x89PNG"},
    };
    struct Row
    {
        const char* name;
        QList<QByteArray> hostile; // entries of the book, as stored
        QStringList shown;         // the names the end words give, in order
        int strays = 0;            // further entries of sound names that no chapter shows
    };
    QList<QByteArray> up;
    for (int k = 0; k < 30000; ++k)
        up << QStringLiteral("/../up/%1.htm").arg(k, 5, 10, QLatin1Char('0')).toLatin1();
    const Row rows[] = {
        {"../", {"/../evil.htm", "/a/../../evil.htm"}, {"/../evil.htm", "/a/../../evil.htm"}},
        {"absolute", {"//etc/evil", "/C:/evil.htm"}, {"//etc/evil", "/C:/evil.htm"}},
        {"NUL", {QByteArray("/evil\0.htm", 10)}, {"/evil\\x00.htm"}},
        {"control characters", {"/evil\x01.htm", "/ev\nil.htm"}, {"/evil\\x01.htm", "/ev\\x0Ail.htm"}},
        {"backslashes", {"/..\\evil.htm", "/sub\\evil.htm"}, {"/..\\evil.htm", "/sub\\evil.htm"}},
        {"60,000 entries",
         up,
         {"/../up/00000.htm", "/../up/00001.htm", "/../up/00002.htm", "/../up/00003.htm", "/../up/00004.htm", "……"},
         30000},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QList<QPair<QByteArray, QByteArray>> files = book;
        for (const QByteArray& name : row.hostile)
            files.append({name, "<html>evil</html>"});
        for (int k = 0; k < row.strays; ++k)
            files.append(
                {QStringLiteral("/stray/%1.htm").arg(k, 5, 10, QLatin1Char('0')).toLatin1(), "<html>x</html>"});
        const QString chm = dir.file(QStringLiteral("books/%1/book.chm").arg(++n));
        QDir().mkpath(QFileInfo(chm).absolutePath());
        ASSERT_TRUE(chmtest::writeFile(chm, chmtest::chmBytes(chmtest::plainChm(files))));
        const QString said =
            QStringLiteral("chm文件中有%1个文件的名称不安全（含“../”、绝对路径、反斜杠或控制字符），已跳过：\n")
                .arg(row.hostile.size()) +
            row.shown.join('\n');

        // 导入chm文件: the two chapters and what they show, said to be done, the refused entries named.
        join->chooseFile = [chm](const QString&, const QString&) { return chm; };
        sink.messages.clear();
        form->command(cmd::mnuGetchm)->trigger();
        const QString id = form->book().selectedNovelId();
        ASSERT_FALSE(id.isEmpty());
        EXPECT_EQ(form->book().statusText(1), "chm文件导入完成");
        EXPECT_EQ(sink.messages, QStringList{said});
        ASSERT_EQ(form->book().list().count(), 2);
        QStringList expected{"List.htm", "bg.gif", "pic.png", "style.css"};
        core::Recordset rs;
        ASSERT_TRUE(rs.open(ctx->DBConnection, "select ID from book_novelcontent where NovelID=?", {id}));
        for (const auto& r : rs.rows())
            expected << r[0].toString() + ".htm";
        expected.sort();
        EXPECT_EQ(chmtest::filesBelow(dir.file("chm/" + id)), expected);

        // 反编译chm文件: every sound entry unpacked into the chosen folder, the refused ones named in the question.
        if (row.strays == 0) {
            const QString out = dir.file(QStringLiteral("out/%1").arg(n));
            QDir().mkpath(out);
            sink.questions.clear();
            const auto dialogAnswer = testsupport::onModalDialog<ebooks::frmChm2Htm>(qApp, [&](ebooks::frmChm2Htm& d) {
                d.txtFileName->setText(chm);
                d.txtPath->setText(out);
                d.cmdOK->click();
                d.reject();
            });
            form->command(cmd::mnuChm2Htm)->trigger();
            EXPECT_EQ(sink.questions, QStringList{"反编译chm文件完成，是否进入存放文件夹查看\n\n" + said});
            EXPECT_EQ(chmtest::filesBelow(out),
                      QStringList({"a.htm", "b.htm", "bg.gif", "book.hhc", "pic.png", "style.css", "unused.png"}));
        }
        // Nothing of the refused entries anywhere in the data folder.
        for (const QString& f : chmtest::filesBelow(dir.path()))
            EXPECT_FALSE(f.contains("evil") || f.contains("up/")) << qPrintable(f);
    }
}

// 章节 › 导入本地文件, names typed whole from two folders in the file dialog: each file is stored from its own
// folder, two files of one name in two folders are two chapters each with its own text and ComeFrom, and a name that
// is not there (the dialog lets it pass) is named at the end.
TEST_F(ImportsInWindow, LocalFilesTypedFromTwoFoldersAreEachStoredWhole)
{
    addNovel("000001", "星辰变", QVariant());
    dir.write("x/a/一.txt", QStringLiteral("甲的正文").toUtf8());
    dir.write("x/b/二.txt", QStringLiteral("乙的正文").toUtf8());
    dir.write("x/a/同名.txt", QStringLiteral("a里的同名").toUtf8());
    dir.write("x/b/同名.txt", QStringLiteral("b里的同名").toUtf8());
    open();
    form->book().selectAndShowNode(form->book().tree().indexOfKey("栏目000001"));
    QString typed;
    for (const char* name : {"x/a/一.txt", "x/b/二.txt", "x/a/同名.txt", "x/b/同名.txt", "x/c/无.txt"})
        typed += "\"" + dir.file(QString::fromUtf8(name)) + "\" ";
    bool chosen = false;
    const auto answer = testsupport::onModalDialog<QFileDialog>(qApp, [&](QFileDialog& d) {
        d.setDirectory(dir.file("x/a"));
        typeNames(d, typed.trimmed());
        chosen = !d.isVisible();
        if (!chosen)
            d.reject();
    });
    form->command(cmd::mnuGetLocalFile)->trigger();
    ASSERT_TRUE(chosen);
    // Stored from the last name to the first.
    EXPECT_EQ(storedChapters(*ctx, dir, "000001").join('\n').toStdString(),
              QStringList({"同名|" + dir.file("x/b/同名.txt") + "|b里的同名",
                           "同名|" + dir.file("x/a/同名.txt") + "|a里的同名",
                           "二|" + dir.file("x/b/二.txt") + "|乙的正文", "一|" + dir.file("x/a/一.txt") + "|甲的正文"})
                  .join('\n')
                  .toStdString());
    EXPECT_EQ(sink.messages.join('\n').toStdString(),
              ("以下文件无法导入：\n" + dir.file("x/c/无.txt") + "（文件不存在）").toStdString());
    EXPECT_EQ(form->book().list().count(), 4);
}

// 导入本地文件 under 所有文件 and 导入本地文件夹 take each file by what it holds, whatever its name says: a picture
// (also one named .htm) becomes a picture chapter, text a text chapter, and compressed, random or NUL-bearing bytes
// are left out and named as "文件内容不是文本".
TEST_F(ImportsInWindow, EveryFileIsTakenByWhatItHolds)
{
    namespace nt = testsupport::nottext;
    enum Kind { Picture, Text, Refused };
    const struct
    {
        const char* name;
        QByteArray bytes;
        Kind kind;
        const char* stored; // a picture's extension; the text a text chapter shows
    } files[] = {
        {"压缩.zip", QByteArray("PK\x03\x04\x14\0\0\0\x08\0", 10) + nt::randomBytes(300, 1), Refused, ""},
        {"随机.dat", nt::randomBytes(4096, 2), Refused, ""},
        {"空字节.txt", QByteArray(64, '\0') + "abc" + QByteArray(64, '\0'), Refused, ""},
        {"压缩网页.htm", QByteArray("\x1F\x8B\x08\0\0\0\0\0", 8) + nt::randomBytes(200, 3), Refused, ""},
        {"假网页.htm", nt::png(), Picture, ".png"},
        {"无名图", nt::gif(), Picture, ".gif"},
        {"错名.jpg", QStringLiteral("其实是文字").toUtf8(), Text, "其实是文字"},
        {"笔记.md", QStringLiteral("第一章 山中").toUtf8(), Text, "第一章&nbsp;山中"},
    };
    addNovel("000001", "星辰变", QVariant());
    QString typed;
    for (const auto& f : files) {
        dir.write(QStringLiteral("all/") + QString::fromUtf8(f.name), f.bytes);
        typed += "\"" + QString::fromUtf8(f.name) + "\" ";
    }
    open();
    form->book().selectAndShowNode(form->book().tree().indexOfKey("栏目000001"));
    bool chosen = false;
    const auto answer = testsupport::onModalDialog<QFileDialog>(qApp, [&](QFileDialog& d) {
        d.setDirectory(dir.file("all"));
        typeNames(d, typed.trimmed(), QStringLiteral("所有文件 (*)"));
        chosen = !d.isVisible();
        if (!chosen)
            d.reject();
    });
    form->command(cmd::mnuGetLocalFile)->trigger();
    ASSERT_TRUE(chosen);

    // The folder import of the same files: only its .txt, .htm and .html files are listed.
    join->chooseSourceFolder = [this](const QString&) { return dir.file("all"); };
    form->command(cmd::mnuGetFolder)->trigger();
    const QString folderNovel = form->book().selectedNovelId();
    ASSERT_NE(folderNovel, "000001");

    for (const QString& novel : {QStringLiteral("000001"), folderNovel}) {
        SCOPED_TRACE(novel.toStdString());
        const QStringList stored = storedChapters(*ctx, dir, novel);
        for (const auto& f : files) {
            const QString name = QString::fromUtf8(f.name);
            if (novel != "000001" && !name.endsWith(".txt") && !name.endsWith(".htm"))
                continue;
            SCOPED_TRACE(f.name);
            const QString title = name.section('.', 0, 0);
            const QStringList rows = stored.filter(QRegularExpression("^" + title + "\\|"));
            if (f.kind == Refused) {
                EXPECT_TRUE(rows.isEmpty()) << qPrintable(rows.join('\n'));
                continue;
            }
            ASSERT_EQ(rows.size(), 1) << qPrintable(stored.join('\n'));
            const QString body = rows.first().section('|', 2);
            if (f.kind == Text) {
                EXPECT_EQ(body, QString::fromUtf8(f.stored));
                continue;
            }
            const QString picture = body.section("src=", 1).section(' ', 0, 0);
            EXPECT_TRUE(picture.endsWith(QString::fromLatin1(f.stored))) << qPrintable(body);
            EXPECT_EQ(dir.read("chm/" + novel + "/" + picture), f.bytes);
        }
    }
    // Each import names what it left out, and why.
    ASSERT_EQ(sink.messages.size(), 2) << qPrintable(sink.messages.join("\n\n"));
    for (const auto& f : files) {
        const QString name = QString::fromUtf8(f.name);
        const QString said = dir.file("all/" + name) + "（文件内容不是文本）";
        EXPECT_EQ(sink.messages[0].contains(said), f.kind == Refused) << f.name;
        EXPECT_EQ(sink.messages[1].contains(said),
                  f.kind == Refused && (name.endsWith(".txt") || name.endsWith(".htm")))
            << f.name;
    }
}

// 我的书柜 › 批量新增 › 添加, names typed whole from two folders: each row keeps its own file's folder, and each book
// is stored with the path of its file; a name that is not there is told and gets no row.
TEST_F(ImportsInWindow, BatchAddKeepsEachFilesOwnFolder)
{
    dir.write("x/a/甲书.txt", "a");
    dir.write("x/b/乙书.pdf", "b");
    dir.write("x/b/同名.txt", "b");
    dir.write("x/a/同名.txt", "a");
    open();
    QString typed;
    for (const char* name : {"x/a/甲书.txt", "x/b/乙书.pdf", "x/a/同名.txt", "x/b/同名.txt", "x/c/无.txt"})
        typed += "\"" + dir.file(QString::fromUtf8(name)) + "\" ";
    QStringList folders;
    testsupport::ModalAnswer batch, files;
    const auto bookcase = testsupport::onModalDialog<ebooks::frmBookCase>(qApp, [&](ebooks::frmBookCase& shelf) {
        batch = testsupport::onModalDialog<ebooks::frmBookCaseBatchAdd>(qApp, [&](ebooks::frmBookCaseBatchAdd& d) {
            files = testsupport::onModalDialog<QFileDialog>(qApp, [&](QFileDialog& chooser) {
                chooser.setDirectory(dir.file("x/b"));
                typeNames(chooser, typed.trimmed());
                if (chooser.isVisible())
                    chooser.reject();
            });
            d.cmdPath->click();
            for (int r = 0; r < d.Fg->rowCount(); ++r)
                folders << d.Fg->item(r, ebooks::frmBookCaseBatchAdd::FileName)->text() + "|" +
                               d.Fg->item(r, ebooks::frmBookCaseBatchAdd::Folder)->text();
            d.cmdOK->click();
        });
        shelf.mnuBatchAddBook->trigger();
        shelf.reject();
    });
    form->command(cmd::mnuMyBooks)->trigger();
    EXPECT_EQ(folders.join('\n').toStdString(),
              QStringList({"同名.txt|" + dir.file("x/b"), "同名.txt|" + dir.file("x/a"), "乙书.pdf|" + dir.file("x/b"),
                           "甲书.txt|" + dir.file("x/a")})
                  .join('\n')
                  .toStdString());
    EXPECT_EQ(sink.messages.join('\n').toStdString(),
              ("以下文件不存在，没有加入列表：\n" + dir.file("x/c/无.txt")).toStdString());
    core::Recordset rs;
    ASSERT_TRUE(rs.open(ctx->DBConnection, "select WJLJ from pri_mynovel order by id"));
    QStringList stored;
    for (const auto& r : rs.rows()) {
        stored << r[0].toString();
        EXPECT_TRUE(QFileInfo(r[0].toString()).isFile()) << qPrintable(r[0].toString());
    }
    EXPECT_EQ(stored.size(), 4) << qPrintable(stored.join('\n'));
}

// 导入chm文件 of a help file whose chapter links to a page of the book outside its contents, shows a picture named in
// another letter case than its file's, and links to the other chapter (whose link back names it in capitals): the
// linked page and what it shows are kept, the picture's address is written anew so it finds the file, and the links
// between chapters (also the page's link back) lead to their chapter files. What nothing shows stays out.
TEST_F(ImportsInWindow, AHelpFilesChaptersKeepWhatTheyLinkToAndShow)
{
    namespace nt = testsupport::nottext;
    const auto gb = [](const char* text) { return core::charset::toGbk(QString::fromUtf8(text)); };
    const QList<QPair<QByteArray, QByteArray>> files = {
        {"/book.hhc", core::charset::toGbk(chmtest::contentsFile({{"第一章", "ch1.htm"}, {"第二章", "ch2.htm"}}))},
        {"/ch1.htm", gb("<html><body>甲<img src=\"IMG/A.PNG\"><a href=\"notes.htm#n1\">注释</a>"
                        "<a href=\"ch2.htm#top\">下一章</a></body></html>")},
        {"/ch2.htm", gb("<html><body>乙<a href=\"CH1.HTM\">上一章</a></body></html>")},
        {"/notes.htm", gb("<html><body><a name=n1>注释页</a><img src=\"Img/B.gif\"><a href=\"ch1.htm\">返回</a>"
                          "</body></html>")},
        {"/img/a.png", nt::png()},
        {"/img/b.gif", nt::gif()},
        {"/unused.htm", gb("<html><body>无人链接</body></html>")},
    };
    const QString chm = dir.file("books/linked.chm");
    QDir().mkpath(dir.file("books"));
    ASSERT_TRUE(chmtest::writeFile(chm, chmtest::chmBytes(chmtest::plainChm(files))));
    open();
    join->chooseFile = [chm](const QString&, const QString&) { return chm; };
    form->command(cmd::mnuGetchm)->trigger();
    EXPECT_EQ(form->book().statusText(1), "chm文件导入完成");
    EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.messages.join('\n'));
    const QString id = form->book().selectedNovelId();
    ASSERT_FALSE(id.isEmpty());
    core::Recordset rs;
    ASSERT_TRUE(
        rs.open(ctx->DBConnection, "select ID from book_novelcontent where NovelID=? order by Displayorder", {id}));
    const auto rows = rs.rows();
    ASSERT_EQ(rows.size(), 2);
    const QString first = rows[0][0].toString() + ".htm", second = rows[1][0].toString() + ".htm";
    QStringList expected{"List.htm", "img/a.png", "img/b.gif", "notes.htm", first, second};
    expected.sort();
    EXPECT_EQ(chmtest::filesBelow(dir.file("chm/" + id)), expected);

    const auto page = [&](const QString& name) { return core::ReadPageFile(dir.file("chm/" + id + "/" + name)); };
    EXPECT_TRUE(page(first).contains("甲<img src=\"img/a.png\"><a href=\"notes.htm#n1\">注释</a><a href=\"" + second +
                                     "#top\">下一章</a>"))
        << qPrintable(page(first));
    EXPECT_TRUE(page(second).contains("<a href=\"" + first + "\">上一章</a>")) << qPrintable(page(second));
    EXPECT_TRUE(page("notes.htm").contains("<img src=\"img/b.gif\"><a href=\"" + first + "\">返回</a>"))
        << qPrintable(page("notes.htm"));
    // As a reader's browser shows them: the pictures come.
    for (const QString& shown : {first, QStringLiteral("notes.htm")})
        EXPECT_EQ(testsupport::evaluateInPage(QUrl::fromLocalFile(dir.file("chm/" + id + "/" + shown)),
                                              "document.images[0].naturalWidth"),
                  "1")
            << qPrintable(shown);
}

// 反编译chm文件 of a book with an entry whose name is too long for the file system, a file where another entry made a
// folder, an entry below a subfolder of the chosen folder that is a link elsewhere, and an unsafe name: each is left
// out and named, in Chinese, and the rest of the book is unpacked, to its last entry. 导入chm文件 of the same book
// names the clash and imports its chapters.
TEST_F(ImportsInWindow, DecompilingLeavesOutAnEntryItCannotWriteAndUnpacksTheRest)
{
    const QByteArray longName = "/" + QString(100, QChar(0x957F)).toUtf8() + ".htm"; // 长 × 100: 304 bytes
    const QList<QPair<QByteArray, QByteArray>> files = {
        {"/a.htm", core::charset::toGbk("<html><body>甲</body></html>")},
        {"/book.hhc", core::charset::toGbk(chmtest::contentsFile({{"第一章", "a.htm"}, {"最后", "zlast.htm"}}))},
        {"/sub/x.htm", "<html>x</html>"},
        {longName, "<html>long</html>"},
        {"/dir/inner.htm", "<html>inner</html>"},
        {"/dir", "a file where a folder is"},
        {"/../evil.htm", "<html>evil</html>"},
        {"/zlast.htm", core::charset::toGbk("<html><body>最后</body></html>")},
    };
    const QString chm = dir.file("books/clash.chm");
    QDir().mkpath(dir.file("books"));
    ASSERT_TRUE(chmtest::writeFile(chm, chmtest::chmBytes(chmtest::plainChm(files))));
    const QString out = dir.file("out/book"), elsewhere = dir.file("elsewhere");
    QDir().mkpath(out);
    QDir().mkpath(elsewhere);
    ASSERT_TRUE(QFile::link(elsewhere, out + "/sub"));
    open();
    sink.answer = false; // the folder is not opened
    const auto dialogAnswer = testsupport::onModalDialog<ebooks::frmChm2Htm>(qApp, [&](ebooks::frmChm2Htm& d) {
        d.txtFileName->setText(chm);
        d.txtPath->setText(out);
        d.cmdOK->click();
        d.reject();
    });
    form->command(cmd::mnuChm2Htm)->trigger();
    EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.messages.join('\n'));
    ASSERT_EQ(sink.questions.size(), 1);
    EXPECT_EQ(sink.questions.first().toStdString(),
              ("反编译chm文件完成，是否进入存放文件夹查看\n\n" +
               ebooks::ChmReader::RefusedEntriesText({"/../evil.htm"}) +
               "\n\nchm文件中有3个文件无法写入，已跳过：\n/sub/x.htm（文件夹是指向别处的链接）\n" +
               QString::fromUtf8(longName) + "（文件名过长）\n/dir（已有同名的文件夹）")
                  .toStdString());
    EXPECT_EQ(chmtest::filesBelow(out), (QStringList{"a.htm", "book.hhc", "dir/inner.htm", "zlast.htm"}));
    EXPECT_TRUE(chmtest::filesBelow(elsewhere).isEmpty());
    EXPECT_FALSE(QFile::exists(dir.file("out/evil.htm")));

    join->chooseFile = [chm](const QString&, const QString&) { return chm; };
    sink.messages.clear();
    form->command(cmd::mnuGetchm)->trigger();
    EXPECT_EQ(form->book().statusText(1), "chm文件导入完成");
    ASSERT_EQ(form->book().list().count(), 2);
    EXPECT_EQ(sink.messages.join("\n\n").toStdString(), (ebooks::ChmReader::RefusedEntriesText({"/../evil.htm"}) +
                                                         "\n\n以下文件无法导入：\n/dir（已有同名的文件夹）")
                                                            .toStdString());
}

// 字数 of a page another program made, without chapter markers, counts the characters its body shows: not its head,
// its markup or how it spells them. The same chapter in GB (what GB lacks as references), UTF-8 and UTF-16, through
// 导入本地文件, 导入本地文件夹 and 导入chm文件.
TEST_F(ImportsInWindow, ImportedPagesCountTheCharactersTheyShow)
{
    const QString page =
        QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=%1\">"
                       "<title>第二章</title><style>p{margin:0}</style></head><body>"
                       "<p class=\"text\">第二章正文四五六。한&amp;😀</p></body></html>");
    const qint64 shown = 12; // 第二章正文四五六。 한 & 😀
    const QHash<QString, QByteArray> files = {
        {"1_甲.htm", core::EncodePage(page.arg("gb2312"), core::PageForm::Gbk)},
        {"2_乙.htm", core::EncodePage(page.arg("utf-8"), core::PageForm::Utf8)},
        {"3_丙.htm", core::EncodePage(page.arg("utf-16"), core::PageForm::Utf16Le)},
    };
    ASSERT_TRUE(files.value("1_甲.htm").contains("&#54620;") && files.value("1_甲.htm").contains("&#128512;"));
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        dir.write("pages/" + it.key(), it.value());
    addNovel("000001", "星辰变", QVariant());
    QDir().mkpath(dir.file("chm/000001"));
    open();
    auto lengths = [&](const QString& novel) {
        QStringList out;
        core::Recordset rs;
        EXPECT_TRUE(
            rs.open(ctx->DBConnection, "select WordNums from book_novelcontent where NovelID=? order by id", {novel}));
        for (const auto& r : rs.rows())
            out << r[0].toString();
        return out;
    };
    const QStringList expected(3, QString::number(shown));

    form->book().selectAndShowNode(form->book().tree().indexOfKey("栏目000001"));
    join->chooseFiles = [&](const QString&, const QString&) {
        QStringList paths;
        for (const QString& name : files.keys())
            paths << dir.file("pages/" + name);
        return paths;
    };
    form->command(cmd::mnuGetLocalFile)->trigger();
    EXPECT_EQ(lengths("000001"), expected) << "导入本地文件";

    join->chooseSourceFolder = [&](const QString&) { return dir.file("pages"); };
    form->command(cmd::mnuGetFolder)->trigger();
    EXPECT_EQ(lengths("000002"), expected) << "导入本地文件夹";

    QList<chmtest::Page> pages;
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        pages.append({it.key().section('_', 0, 0) + ".htm", it.value()});
    const QString chm = chmtest::build(dir.file("src"), "pages", pages,
                                       chmtest::contentsFile({{"甲", "1.htm"}, {"乙", "2.htm"}, {"丙", "3.htm"}}));
    ASSERT_FALSE(chm.isEmpty());
    join->chooseFile = [chm](const QString&, const QString&) { return chm; };
    form->command(cmd::mnuGetchm)->trigger();
    EXPECT_EQ(lengths("000003"), expected) << "导入chm文件";
    EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.messages.join('|'));
}
