// The writing workspace as a person reaches it: 小说写作助手 from the main window's menu on the selected novel, a
// chapter clicked in its tree, a word typed, 保存章节. What the text box cannot show (pictures, tables, a bookmark's
// flag) keeps its place in the page; what a save would drop is asked first; the main window counts what was added.
#include "libraryfixture.h"

#include "app/assembly.h"
#include "app/messageboxsink.h"
#include "core/commands/editornames.h"
#include "core/commands/writernames.h"
#include "core/storage/fileroutines.h"
#include "core/storage/recordset.h"
#include "editor/chaptertoolrun.h"
#include "editor/ui/frmfindcontent.h"
#include "mainwindow/ui/frmbook.h"
#include "support/modaldialog.h"
#include "support/pageforms.h"
#include "support/shownlabel.h"
#include "writer/ui/frmwriter.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

namespace cmd = core::cmd;

using namespace testsupport::pageforms;

namespace {

constexpr const char* kNovel = "000151";

class WorkspaceWindow : public testsupport::LibraryFixture
{
protected:
    void openLibrary()
    {
        form = std::make_unique<mainwindow::frmBook>(*ctx, *registry, app::Assembly::assemble);
        form->Form_Load();
        form->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->book().bIsLoading; }, 30000));
        const int node = form->book().tree().indexOfKey(QStringLiteral("栏目") + kNovel);
        ASSERT_GT(node, 0);
        form->tvwBar->setCurrentIndex(form->book().tree().indexOf(node));
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->book().selectedNovelId() == kNovel; }, 30000));
    }
    // 小说写作助手 from the menu; `inWorkspace` works the modal window and closes it.
    void workspace(const std::function<void(writer::frmWriter&)>& inWorkspace)
    {
        bool ran = false;
        const auto answer = testsupport::onModalDialog<writer::frmWriter>(form.get(), [&](writer::frmWriter& w) {
            ran = true;
            inWorkspace(w);
            if (w.isVisible())
                w.findChild<QAction*>(QStringLiteral("Toolbar1.Exit"))->trigger();
        });
        QAction* open = form->command(cmd::mnuWriter);
        ASSERT_TRUE(open && open->isEnabled());
        open->trigger();
        ASSERT_TRUE(ran);
    }
    // Clicks the chapter's node as the mouse does.
    static void clickChapter(writer::frmWriter& w, qint64 id)
    {
        for (QTreeWidgetItemIterator it(w.tvwNovel); *it; ++it) {
            if ((*it)->data(0, Qt::UserRole).toString() != QStringLiteral("章节") + QString::number(id))
                continue;
            (*it)->parent()->setExpanded(true);
            w.tvwNovel->scrollToItem(*it);
            const QRect r = w.tvwNovel->visualItemRect(*it);
            QTest::mouseClick(w.tvwNovel->viewport(), Qt::LeftButton, {}, r.center());
            return;
        }
        ADD_FAILURE() << "no node for chapter " << id;
    }
    static void typeAtEnd(writer::frmWriter& w, const QString& words)
    {
        QTextCursor cursor = w.txtContent->textCursor();
        cursor.movePosition(QTextCursor::End);
        w.txtContent->setTextCursor(cursor);
        w.txtContent->insertPlainText(words);
    }
    static void save(writer::frmWriter& w) { w.findChild<QAction*>(QStringLiteral("Toolbar1.Save"))->trigger(); }
    QString stored(const Chapter& c) { return core::ReadPageFile(c.path); }

    std::unique_ptr<Novel> novel;
    std::unique_ptr<mainwindow::frmBook> form;
};

} // namespace

TEST_F(WorkspaceWindow, SavingKeepsPicturesTablesAndBookmarksWhereTheyStood)
{
    addCategory("01", "玄幻");
    novel = std::make_unique<Novel>(*ctx, kNovel, "天下", "01");
    ASSERT_TRUE(novel->ok);
    // Each page gets a centred picture in the middle of its text, a table and a bookmark's flag, written back in its
    // own form by the page writer.
    QStringList pictures;
    for (const Chapter& c : novel->chapters) {
        const QString name = QStringLiteral("%1_%2_1.png").arg(kNovel).arg(c.id);
        QImage pic(40, 20, QImage::Format_RGB32);
        pic.fill(Qt::black);
        ASSERT_TRUE(pic.save(dir.file(QStringLiteral("chm/%1/%2").arg(kNovel, name))));
        const QString picture = QStringLiteral("<center><img src=\"%1\" border=0></center>").arg(name);
        pictures << picture;
        const qsizetype middle = c.body.indexOf(QStringLiteral("第十章"));
        ASSERT_GT(middle, 0);
        const QString body = c.body.left(middle) + picture + c.body.mid(middle) +
                             "<table border=1><tr><td>甲</td><td>乙</td></tr></table>" +
                             "<a name=001></a><img src=\"../bookmark.gif\"></img>后记";
        ASSERT_TRUE(core::WritePageFile(c.pageWith(body), c.path, c.form));
    }
    openLibrary();
    sink.questions.clear();
    sink.messages.clear();

    workspace([&](writer::frmWriter& w) {
        for (qsizetype i = 0; i < novel->chapters.size(); ++i) {
            const Chapter& c = novel->chapters[i];
            clickChapter(w, c.id);
            ASSERT_EQ(w.editedChapter(), c.id) << c.what;
            const QString shown = w.txtContent->toPlainText();
            // The marks stand where the objects stood, in the text the user reads.
            EXPECT_GT(shown.indexOf("【图片1】"), 20) << c.what << "\n" << qPrintable(shown);
            EXPECT_LT(shown.indexOf("【图片1】"), shown.indexOf("第十章")) << c.what;
            EXPECT_LT(shown.indexOf("【表格1】"), shown.indexOf("【书签1】")) << c.what;
            EXPECT_FALSE(shown.contains("<img")) << c.what;
            typeAtEnd(w, QStringLiteral("新写的一句。"));
            save(w);
            const QString page = stored(c);
            EXPECT_TRUE(page.contains(pictures[i])) << c.what << "\n" << qPrintable(page);
            EXPECT_TRUE(page.contains("<table border=1><tr><td>甲</td><td>乙</td></tr></table>")) << c.what;
            EXPECT_TRUE(page.contains("<a name=001></a><img src=\"../bookmark.gif\"></img>后记")) << c.what;
            EXPECT_LT(page.indexOf(pictures[i]), page.lastIndexOf("第十章")) << c.what;
            EXPECT_TRUE(page.contains("后记新写的一句。")) << c.what;
        }
    });
    EXPECT_TRUE(sink.questions.isEmpty()) << qPrintable(sink.questions.join('|'));
    EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.messages.join('|'));
    // Opened again, each chapter reads back with its marks in place.
    for (const Chapter& c : novel->chapters)
        EXPECT_TRUE(
            writer::Manuscript(*ctx, kNovel).loadChapterText(c.id).endsWith("【表格1】【书签1】后记新写的一句。"))
            << c.what;
}

TEST_F(WorkspaceWindow, ASaveThatWouldDropWhatTheTextCannotShowAsksFirst)
{
    addCategory("01", "玄幻");
    novel = std::make_unique<Novel>(*ctx, kNovel, "天下", "01");
    ASSERT_TRUE(novel->ok);
    const Chapter& pictured = novel->chapters[0];
    const Chapter& formatted = novel->chapters[2]; // UTF-16
    const QString picture = QStringLiteral("<img src=\"%1_%2_1.png\">").arg(kNovel).arg(pictured.id);
    ASSERT_TRUE(core::WritePageFile(pictured.pageWith(pictured.body + picture), pictured.path, pictured.form));
    ASSERT_TRUE(core::WritePageFile(formatted.pageWith("<b>粗体</b>与<a href=\"http://example.com/\">链接</a>"),
                                    formatted.path, formatted.form));
    openLibrary();
    sink.questions.clear();
    const QString pictureBefore = stored(pictured);
    const QString formattedBefore = stored(formatted);

    workspace([&](writer::frmWriter& w) {
        // The user takes the picture's mark out: No keeps the page as it was, Yes saves without the picture.
        clickChapter(w, pictured.id);
        QString text = w.txtContent->toPlainText();
        ASSERT_TRUE(text.contains("【图片1】"));
        w.txtContent->setPlainText(text.remove("【图片1】"));
        sink.answer = false;
        save(w);
        ASSERT_EQ(sink.questions.size(), 1);
        EXPECT_TRUE(sink.questions[0].contains("【图片1】")) << qPrintable(sink.questions[0]);
        EXPECT_EQ(stored(pictured), pictureBefore);
        sink.answer = true;
        save(w);
        EXPECT_FALSE(stored(pictured).contains("<img")) << qPrintable(stored(pictured));

        // Bold and a link cannot live in plain text: the question names them.
        clickChapter(w, formatted.id);
        EXPECT_EQ(w.txtContent->toPlainText(), "粗体与链接");
        sink.answer = false;
        save(w);
        ASSERT_EQ(sink.questions.size(), 3);
        EXPECT_TRUE(sink.questions[2].contains("<b>、<a>")) << qPrintable(sink.questions[2]);
        EXPECT_EQ(stored(formatted), formattedBefore);
    });
}

// The question before a save drops formatting, as its box shows it: the tag names it quotes stand in it as written,
// on a page with its body markers and on one without them.
TEST_F(WorkspaceWindow, TheQuestionBeforeDroppingFormattingShowsTheTagNames)
{
    addCategory("01", "玄幻");
    novel = std::make_unique<Novel>(*ctx, kNovel, "天下", "01");
    ASSERT_TRUE(novel->ok);
    const Chapter& marked = novel->chapters[0];
    const Chapter& bare = novel->chapters[1];
    ASSERT_TRUE(core::WritePageFile(marked.pageWith("<b>粗体</b>与<a href=\"http://example.com/\">链接</a>"),
                                    marked.path, marked.form));
    ASSERT_TRUE(core::WritePageFile(QStringLiteral("<html><body><p><font color=red>红字</font>与<i>斜体</i></p>"
                                                   "</body></html>"),
                                    bare.path, bare.form));
    openLibrary();
    app::MessageBoxSink boxes(QStringLiteral("Pelvora"));
    boxes.setParent(form.get());
    ctx->setMessageSink(&boxes);
    struct Shown
    {
        bool plain = false;
        QString text;
    };
    QList<Shown> shown;
    workspace([&](writer::frmWriter& w) {
        for (const Chapter* c : {&marked, &bare}) {
            clickChapter(w, c->id);
            const auto answer = testsupport::onModalDialog<QMessageBox>(&w, [&](QMessageBox& box) {
                const QLabel* label = testsupport::messageLabel(box);
                shown.append(
                    {label && !testsupport::readsMarkup(*label), label ? testsupport::shownText(*label) : QString()});
                box.button(QMessageBox::No)->click();
            });
            save(w);
        }
    });
    ctx->setMessageSink(&sink);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].plain);
    EXPECT_TRUE(shown[0].text.contains(QStringLiteral("章节页面中的格式（<b>、<a>）在写作助手中无法显示")))
        << qPrintable(shown[0].text);
    EXPECT_TRUE(shown[1].plain);
    EXPECT_TRUE(shown[1].text.contains(QStringLiteral("<font>"))) << qPrintable(shown[1].text);
    for (const Shown& s : shown)
        EXPECT_TRUE(s.text.endsWith(QStringLiteral("是否仍然保存？"))) << qPrintable(s.text);
    // No was the answer: both pages are as they were.
    EXPECT_TRUE(stored(marked).contains("<b>粗体</b>"));
    EXPECT_TRUE(stored(bare).contains("<font color=red>红字</font>"));
}

// On a full disk the workspace cannot make the table of its notes at its first opening: the user is told so in the
// program's words (the disk is full), never in the engine's ("no such table"), and the workspace stays shut.
TEST_F(WorkspaceWindow, OnAFullDiskTheWorkspaceSaysWhyInTheProgramsWords)
{
    addCategory("01", "玄幻");
    addNovel(kNovel, "天下", "01");
    addChapter(kNovel, "第1章", "0");
    openLibrary();
    sink.messages.clear();
    // The engine answers as a full disk does once the file may grow no further.
    core::Recordset count;
    ASSERT_TRUE(count.open(ctx->DBConnection, QStringLiteral("PRAGMA page_count")));
    const qint64 pages = count.field(0).toLongLong();
    count.close();
    ASSERT_GT(pages, 0);
    ASSERT_TRUE(ctx->DBConnection.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages)).ok);
    bool opened = false;
    QAction* open = form->command(cmd::mnuWriter);
    ASSERT_TRUE(open && open->isEnabled());
    {
        QObject watch; // a workspace that opened anyway is closed, and its watch ends here
        const auto answer = testsupport::onModalDialog<writer::frmWriter>(&watch, [&](writer::frmWriter& w) {
            opened = true;
            w.close();
        });
        open->trigger();
    }
    EXPECT_FALSE(opened);
    ASSERT_FALSE(sink.messages.isEmpty());
    EXPECT_TRUE(sink.messages[0].contains(QStringLiteral("磁盘空间不足"))) << qPrintable(sink.messages.join('|'));
    for (const QString& m : sink.messages)
        EXPECT_FALSE(m.contains(QStringLiteral("no such table"))) << qPrintable(m);
    EXPECT_TRUE(open->isEnabled());
    // With room again the workspace opens and makes its table.
    ASSERT_TRUE(ctx->DBConnection.exec(QStringLiteral("PRAGMA max_page_count = 1073741823")).ok);
    workspace([&](writer::frmWriter& w) { opened = w.tvwBar->topLevelItemCount() == 1; });
    EXPECT_TRUE(opened);
}

TEST_F(WorkspaceWindow, AChapterAddedThereCountsOnTheNovelsNode)
{
    addCategory("01", "玄幻");
    addNovel(kNovel, "天下", "01");
    addChapter(kNovel, "第1章", "0");
    addChapter(kNovel, "第2章", "1");
    openLibrary();
    const int node = form->book().tree().indexOfKey(QStringLiteral("栏目") + kNovel);
    EXPECT_EQ(form->book().tree().node(node).text, "天下(1)");
    workspace([&](writer::frmWriter& w) {
        w.tvwNovel->setCurrentItem(w.tvwNovel->topLevelItem(0));
        w.findChild<QAction*>(QStringLiteral("Toolbar1.New"))->trigger();
        w.findChild<QAction*>(QStringLiteral("Toolbar1.New"))->trigger();
    });
    EXPECT_EQ(form->book().list().count(), 4);
    EXPECT_EQ(form->book().tree().node(node).text, "天下(3)");
    EXPECT_TRUE(form->book().tree().node(node).bold);
}

// A picture the workspace drops goes by the one picture rule, in GB, UTF-16 and UTF-8 pages: after 是 to a save
// without 【图片1】 its file goes unless another page shows it, and 删除 of a chapter takes the pictures its page
// showed that no other page shows; the last page showing a shared picture takes it along.
TEST_F(WorkspaceWindow, ADroppedOrDeletedPictureGoesOnceNoPageShowsIt)
{
    addCategory("01", "玄幻");
    novel = std::make_unique<Novel>(*ctx, kNovel, "天下", "01");
    ASSERT_TRUE(novel->ok);
    const auto file = [&](const QString& name) { return dir.file(QStringLiteral("chm/%1/%2").arg(kNovel, name)); };
    const auto picture = [&](const QString& name) {
        QImage pic(40, 20, QImage::Format_RGB32);
        pic.fill(Qt::black);
        ASSERT_TRUE(pic.save(file(name)));
    };
    // Each chapter shows a picture of its own and one the UTF-8 chapter with a mark shows too.
    const QList<const Chapter*> chosen = {&novel->chapters[0], &novel->chapters[2], &novel->chapters[3]};
    const Chapter& sharer = novel->chapters[4];
    QStringList own, shared;
    for (const Chapter* c : chosen) {
        own << QStringLiteral("%1_%2_1.png").arg(kNovel).arg(c->id);
        shared << QStringLiteral("%1_%2_2.png").arg(kNovel).arg(c->id);
        picture(own.last());
        picture(shared.last());
        ASSERT_TRUE(core::WritePageFile(
            c->pageWith(c->body + QStringLiteral("<img src=\"%1\"><img src=\"%2\">").arg(own.last(), shared.last())),
            c->path, c->form));
    }
    QString sharerBody = sharer.body;
    for (const QString& name : shared)
        sharerBody += QStringLiteral("<img src=\"%1\">").arg(name);
    ASSERT_TRUE(core::WritePageFile(sharer.pageWith(sharerBody), sharer.path, sharer.form));
    openLibrary();
    sink.answer = true;

    workspace([&](writer::frmWriter& w) {
        // The first two drop both marks on 保存章节: the own picture goes, the shared one stays with the page that
        // still shows it.
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(chosen[i]->what);
            clickChapter(w, chosen[i]->id);
            QString text = w.txtContent->toPlainText();
            ASSERT_TRUE(text.contains("【图片1】") && text.contains("【图片2】")) << qPrintable(text);
            w.txtContent->setPlainText(text.remove("【图片1】").remove("【图片2】"));
            save(w);
            EXPECT_FALSE(stored(*chosen[i]).contains("<img"));
            EXPECT_FALSE(QFile::exists(file(own[i])));
            EXPECT_TRUE(QFile::exists(file(shared[i])));
        }
        // 删除 of the third: its own picture goes with its row and page, the shared one stays.
        const auto remove = [&](qint64 id) {
            clickChapter(w, id);
            for (QAction* a : w.tvwNovel->actions())
                if (a->text() == QStringLiteral("删除"))
                    a->trigger();
        };
        remove(chosen[2]->id);
        EXPECT_FALSE(QFile::exists(chosen[2]->path));
        EXPECT_FALSE(QFile::exists(file(own[2])));
        EXPECT_TRUE(QFile::exists(file(shared[2])));
        // The page that showed the shared pictures goes last: they go with it.
        remove(sharer.id);
        for (const QString& name : shared)
            EXPECT_FALSE(QFile::exists(file(name))) << qPrintable(name);
    });
    EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.messages.join('|'));
}

// 清空图片 over 所有章节 while the workspace has a UTF-16 chapter loaded: the run leaves that chapter whole and names
// it once it is over, and clears the others (GB and UTF-8 among them) with their pictures; 保存章节 afterwards writes
// the typed words with the chapter's picture still in place and shown.
TEST_F(WorkspaceWindow, ARunLeavesTheChapterTheWorkspaceHoldsAndNamesIt)
{
    addCategory("01", "玄幻");
    novel = std::make_unique<Novel>(*ctx, kNovel, "天下", "01");
    ASSERT_TRUE(novel->ok);
    const auto file = [&](const QString& name) { return dir.file(QStringLiteral("chm/%1/%2").arg(kNovel, name)); };
    QStringList names;
    for (const Chapter& c : novel->chapters) {
        names << QStringLiteral("%1_%2_1.png").arg(kNovel).arg(c.id);
        QImage pic(40, 20, QImage::Format_RGB32);
        pic.fill(Qt::black);
        ASSERT_TRUE(pic.save(file(names.last())));
        ASSERT_TRUE(core::WritePageFile(c.pageWith(c.body + QStringLiteral("<img src=\"%1\">").arg(names.last())),
                                        c.path, c.form));
    }
    const Chapter& held = novel->chapters[2]; // UTF-16
    openLibrary();
    sink.answer = true;
    sink.messages.clear();
    workspace([&](writer::frmWriter& w) {
        clickChapter(w, held.id);
        ASSERT_EQ(w.editedChapter(), held.id);
        QAction* find = form->command(cmd::mnuFind);
        ASSERT_TRUE(find && find->isEnabled());
        find->trigger();
        editor::frmFindContent* tool = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<editor::frmFindContent*>(top); f && f->isVisible())
                tool = f;
        ASSERT_NE(tool, nullptr);
        tool->chkAll->setChecked(true);
        bool ended = false;
        QObject::connect(&tool->run(), &editor::ChapterToolRun::finished, tool, [&ended] { ended = true; });
        tool->optType[3]->click();
        tool->cmdDelPic->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 30000));
        tool->close();
        typeAtEnd(w, QStringLiteral("新写的一句。"));
        save(w);
    });
    EXPECT_EQ(sink.messages, QStringList{editor::ChapterTextTool::leftOpenMessage({held.title})});
    for (qsizetype i = 0; i < novel->chapters.size(); ++i) {
        const Chapter& c = novel->chapters[i];
        SCOPED_TRACE(c.what);
        const QString page = stored(c);
        EXPECT_EQ(page.contains("<img"), c.id == held.id);
        EXPECT_EQ(QFile::exists(file(names[i])), c.id == held.id);
    }
    EXPECT_TRUE(stored(held).contains(QStringLiteral("新写的一句。")));
}
