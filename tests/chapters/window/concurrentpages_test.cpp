// Two commands at once through the main window, over pages stored in GBK, UTF-8 and UTF-16: a run of the chapter tool
// over 所有章节 held by the test between two chapters (or between its read of a row and its write) while another
// command works on a chapter. A picture goes only while no page on disk shows it, whoever wrote or removed that page
// and when; a split whose question is open while the run passes its chapter stores pieces of the page its question
// was about, and the run names the chapter it left. A replace over titles and volume names works on what a row holds
// when the run reaches it, and leaves (and names) a row another command changed after the run read it.
#include "movedialog.h"
#include "novelwindow.h"

#include "app/assembly.h"
#include "chapters/chapterpages.h"
#include "chapters/chaptersplitter.h"
#include "chapters/ui/frmaddcontent.h"
#include "chapters/ui/frmcontentapart.h"
#include "chapters/ui/frmvolumeset.h"
#include "core/library/gonechapters.h"
#include "core/storage/chapterfiles.h"
#include "core/commands/chapternames.h"
#include "core/commands/editornames.h"
#include "core/commands/runnames.h"
#include "core/storage/dbaccess.h"
#include "core/storage/fileroutines.h"
#include "core/html/pagetitle.h"
#include "core/storage/recordset.h"
#include "download/chapterpagewriter.h"
#include "download/pagetemplates.h"
#include "editor/chaptertoolrun.h"
#include "editor/ui/frmfindcontent.h"
#include "mainwindow/ui/frmbook.h"
#include "support/modaldialog.h"
#include "support/rungate.h"
#include "support/runend.h"
#include "support/waitfor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <atomic>
#include <memory>
#include <utility>

namespace cmd = core::cmd;

namespace {

using Form = testsupport::PageFormCase;
const auto& kForms = testsupport::kPageForms;

// A chapter in two halves, each showing a picture of its own ("{id}" stands for the chapter's id).
const QString kPictured = QStringLiteral("<p>第1章 甲</p><p><img src=\"%1_{id}_1.png\"></p><p>第2章 乙</p>"
                                         "<p><img src=\"%1_{id}_2.png\"></p>")
                              .arg(testsupport::NovelWindow::kNovel);

// Asks as the program's question does, and lets the test act while the question is open.
class QuestionSink : public core::RecordingMessageSink
{
public:
    bool ask(const QString& text, core::MessageIcon icon, const QString& caption) override
    {
        if (whileAsked)
            std::exchange(whileAsked, {})(text);
        return RecordingMessageSink::ask(text, icon, caption);
    }
    std::function<void(const QString&)> whileAsked;
};

using Gate = testsupport::RunGate;

class ConcurrentPages : public testsupport::NovelWindow
{
protected:
    void SetUp() override
    {
        NovelWindow::SetUp();
        ctx->setMessageSink(&asking);
    }
    void TearDown() override
    {
        if (tool) {
            tool->close();
            QApplication::processEvents();
        }
        form.reset();
        ctx->setMessageSink(&sink);
    }
    // A chapter stored in the form (NovelWindow::store) with the pictures its body shows.
    qint64 storeShowing(const QString& title, const QString& body, core::PageForm pageForm)
    {
        const qint64 id = store(title, body, pageForm);
        for (const QString& name : shown(id))
            picture(name);
        return id;
    }
    QString file(const QString& name) const { return dir.file("chm/" + kNovel + "/" + name); }
    QStringList shown(qint64 id) const { return core::PagePictureNames(core::ReadPageFile(pagePath(id))); }
    void showNovel() { NovelWindow::showNovel(kNovel); }
    void choose(qint64 id) { NovelWindow::choose({id}); }

    // 拆分章节 of the chapter at the default pattern; the new chapters' ids.
    QList<qint64> split(qint64 id)
    {
        asking.answer = true;
        return NovelWindow::split(id, [](chapters::frmContentApart& d) { d.cmdOK->click(); });
    }
    // 查找/替换 over 所有章节, `click` choosing and starting the run; returns once the run waits at the gate.
    void startRun(const std::function<void(editor::frmFindContent&)>& click)
    {
        choose(ids().first());
        trigger(cmd::mnuFind);
        tool = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<editor::frmFindContent*>(top); f && f->isVisible())
                tool = f;
        ASSERT_NE(tool, nullptr);
        tool->chkAll->setChecked(true);
        ended = false;
        QObject::connect(&tool->run(), &editor::ChapterToolRun::finished, tool, [this] { ended = true; });
        asking.answer = true;
        click(*tool);
        ASSERT_TRUE(tool->run().running());
    }
    // 查找/替换 › 其他操作 › 所有章节 › 清空图片, held by the gate; returns once the run waits there.
    void startClearingPictures(Gate& gate)
    {
        startRun([&gate](editor::frmFindContent& t) {
            gate.hold(t.tool());
            t.optType[3]->click();
            t.cmdDelPic->click();
        });
        ASSERT_TRUE(gate.waitReached());
    }
    // 查找/替换 › 普通 › 所有章节, 替换 of `find` by `replacement` in the field the box ticks (处理标题, 处理分卷名).
    void startReplacing(QCheckBox* editor::frmFindContent::*field, const QString& find, const QString& replacement,
                        const std::function<void(editor::ChapterTextTool&)>& holdWith)
    {
        startRun([&](editor::frmFindContent& t) {
            holdWith(t.tool());
            t.optType[0]->click();
            t.txtFindText->setText(find);
            t.txtReplaceText->setText(replacement);
            (t.*field)->setChecked(true);
            t.cmdReplace->click();
        });
    }
    // 编辑章节属性 of the chapter: `inDialog` runs while the dialog is open, then the title is typed and 确定 clicked.
    void rename(qint64 id, const QString& title, const std::function<void()>& inDialog = {})
    {
        choose(id);
        bool shown = false;
        const auto dialogAnswer =
            testsupport::onModalDialog<chapters::frmAddContent>(form.get(), [&](chapters::frmAddContent& d) {
                shown = true;
                if (inDialog)
                    inDialog();
                d.txtTitle->setText(title);
                d.cmdOK->click();
            });
        trigger(cmd::extContentProp);
        EXPECT_TRUE(shown);
    }
    QString title(qint64 id) { return column("Title", id); }
    QString column(const char* name, qint64 id)
    {
        core::Recordset rs;
        rs.open(ctx->DBConnection, QStringLiteral("select %1 from book_novelcontent where id=?").arg(name), {id});
        return rs.atEnd() ? QString() : rs.field(0).toString();
    }
    // The title the page shows, and that it is still stored in the form it was made in.
    QString pageTitle(qint64 id, core::PageForm expected)
    {
        core::PageForm read = core::PageForm::Gbk;
        const QString page = core::ReadPageFile(pagePath(id), &read);
        EXPECT_EQ(read, expected) << id;
        const QString shown = core::TitleFromPage(core::PageTitleText(page));
        EXPECT_TRUE(page.contains("<h1 class=\"pv-title\">" + shown + "</h1>"))
            << "the heading shows what <title> does: " << qPrintable(page);
        return shown;
    }
    bool waitEnded()
    {
        return testsupport::waitFor([this] { return ended.load(); }, 30000);
    }

    QuestionSink asking;
    editor::frmFindContent* tool = nullptr;
    std::atomic<bool> ended{false};
};

} // namespace

// The run has read what the novel's pages show (its first chapter had a picture) and waits before the next chapter;
// meanwhile each pictured chapter is split, so its pieces show its pictures. When the run reaches the chapters it
// clears their pictures from their pages, and every picture a piece shows stays.
TEST_F(ConcurrentPages, APictureAPageWrittenDuringTheRunShowsStays)
{
    const qint64 first =
        storeShowing(QStringLiteral("首章"), QStringLiteral("<p>正文<img src=\"%1_{id}_1.png\"></p>").arg(kNovel),
                     core::PageForm::Gbk);
    store(QStringLiteral("平章"), QStringLiteral("<p>没有图片的一章</p>"), core::PageForm::Gbk);
    QList<qint64> pictured;
    for (const Form& f : kForms)
        pictured << storeShowing(QStringLiteral("图章"), kPictured, f.form);
    start();
    Gate gate(3); // before the second chapter: the first one's picture is gone, the pages have been read
    startClearingPictures(gate);
    ASSERT_FALSE(QFile::exists(file(QStringLiteral("%1_%2_1.png").arg(kNovel).arg(first))));
    QList<QList<qint64>> pieces;
    for (qint64 id : pictured) {
        pieces << split(id);
        ASSERT_EQ(pieces.last().size(), 2) << qPrintable(asking.messages.join('|'));
    }
    gate.open();
    ASSERT_TRUE(waitEnded());
    for (qsizetype k = 0; k < pictured.size(); ++k) {
        SCOPED_TRACE(kForms[k].what);
        const qint64 id = pictured[k];
        EXPECT_TRUE(shown(id).isEmpty()) << "the run cleared the chapter itself";
        for (int half = 0; half < 2; ++half) {
            const QString name = QStringLiteral("%1_%2_%3.png").arg(kNovel).arg(id).arg(half + 1);
            EXPECT_EQ(shown(pieces[k][half]), QStringList{name});
            EXPECT_TRUE(QFile::exists(file(name))) << qPrintable(name);
        }
    }
    expectEveryPicture();
    EXPECT_TRUE(asking.messages.isEmpty()) << qPrintable(asking.messages.join('|'));
}

// The split's question stays open while the run passes the chapter: the run leaves the chapter and names it once it
// is over, and 是 stores pieces that show the pictures, which stay. A page another program rewrites while the
// question is open is not split: the command says so and makes nothing.
TEST_F(ConcurrentPages, ASplitWhoseQuestionIsOpenWhileARunPassesItStoresThePageItAskedAbout)
{
    start();
    for (const Form& f : kForms) {
        SCOPED_TRACE(f.what);
        // The chapter, and one after it that the run clears once it has left the chapter.
        const qint64 id = storeShowing(QStringLiteral("图章"), kPictured, f.form);
        const qint64 after = storeShowing(QStringLiteral("尾章"),
                                          QStringLiteral("<p>尾<img src=\"%1_{id}_1.png\"></p>").arg(kNovel), f.form);
        showNovel();
        asking.messages.clear();
        Gate gate(1); // before the run's first chapter
        startClearingPictures(gate);
        QString asked;
        asking.whileAsked = [&](const QString& question) {
            asked = question;
            gate.open();
            EXPECT_TRUE(waitEnded());
        };
        const QList<qint64> made = split(id);
        EXPECT_EQ(asked, chapters::ChapterSplitter::confirmText(2));
        ASSERT_EQ(made.size(), 2) << qPrintable(asking.messages.join('|'));
        EXPECT_EQ(asking.messages, QStringList{editor::ChapterTextTool::leftOpenMessage({QStringLiteral("图章")})});
        for (int half = 0; half < 2; ++half) {
            const QString name = QStringLiteral("%1_%2_%3.png").arg(kNovel).arg(id).arg(half + 1);
            EXPECT_EQ(shown(made[half]), QStringList{name});
            EXPECT_TRUE(QFile::exists(file(name))) << qPrintable(name);
        }
        EXPECT_EQ(shown(id).size(), 2) << "the chapter the run left keeps its pictures";
        EXPECT_TRUE(shown(after).isEmpty()) << "the run went on past the chapter it left";
        expectEveryPicture();
        tool->close();
        tool = nullptr;
        QApplication::processEvents();
        showNovel();

        // Rewritten by another program while the question is open: refused, nothing made.
        asking.messages.clear();
        core::PageForm pageForm = core::PageForm::Gbk;
        const QString page = core::ReadPageFile(pagePath(id), &pageForm);
        asking.whileAsked = [&](const QString&) {
            ASSERT_TRUE(core::WritePageFile(QString(page).replace("第2章 乙", "第2章 丙"), pagePath(id), pageForm));
        };
        const QList<qint64> none = split(id);
        EXPECT_TRUE(none.isEmpty());
        EXPECT_EQ(asking.messages, QStringList{chapters::ChapterPages::changedText()});
    }
}

// A merge during 清空图片: the run has read what the novel's pages show and waits before its second chapter; meanwhile
// 合并章节 joins the last two chapters, the second of which shows two pictures (a PNG and a JPEG). The merged page
// shows them, the merged-in page is gone. When the run reaches the merged page it clears it, and the pictures go with
// it: the page removed during the run no longer counts as showing them. The run names the chapters merged away.
TEST_F(ConcurrentPages, AMergeDuringClearingPicturesLeavesNoPictureThatNoPageShows)
{
    const qint64 first =
        storeShowing(QStringLiteral("首章"), QStringLiteral("<p>正文<img src=\"%1_{id}_1.png\"></p>").arg(kNovel),
                     core::PageForm::Gbk);
    struct Pair
    {
        qint64 kept, merged;
    };
    QList<Pair> pairs;
    for (const Form& f : kForms) {
        const qint64 kept = storeShowing(QStringLiteral("前章"),
                                         QStringLiteral("<p>前<img src=\"%1_{id}_1.png\"></p>").arg(kNovel), f.form);
        const qint64 merged = store(QStringLiteral("末章带图"),
                                    QStringLiteral("<p>末</p><p><img src=\"%1_{id}_1.png\"></p>"
                                                   "<p><img src=\"%1_{id}_2.jpg\"></p>")
                                        .arg(kNovel),
                                    f.form);
        for (const QString& name : shown(merged))
            picture(name);
        ASSERT_EQ(shown(merged).size(), 2);
        pairs << Pair{kept, merged};
    }
    start();
    Gate gate(3); // before the second chapter: the first one's picture is gone, the pages have been read
    startClearingPictures(gate);
    ASSERT_FALSE(exists(QStringLiteral("%1_%2_1.png").arg(kNovel).arg(first)));
    for (const Pair& p : pairs) {
        NovelWindow::choose({p.kept, p.merged});
        trigger(cmd::mnuContentTogether);
        ASSERT_FALSE(ids().contains(p.merged)) << qPrintable(asking.messages.join('|'));
        ASSERT_EQ(shown(p.kept).size(), 3) << "the merged page shows both chapters' pictures";
    }
    gate.open();
    ASSERT_TRUE(waitEnded());
    for (qsizetype k = 0; k < pairs.size(); ++k) {
        SCOPED_TRACE(kForms[k].what);
        EXPECT_TRUE(shown(pairs[k].kept).isEmpty()) << "the run cleared the merged page";
        EXPECT_FALSE(QFile::exists(pagePath(pairs[k].merged)));
        for (const QString& name : {QStringLiteral("%1_%2_1.png").arg(kNovel).arg(pairs[k].kept),
                                    QStringLiteral("%1_%2_1.png").arg(kNovel).arg(pairs[k].merged),
                                    QStringLiteral("%1_%2_2.jpg").arg(kNovel).arg(pairs[k].merged)})
            EXPECT_FALSE(exists(name)) << qPrintable(name) << " stays though no page shows it";
    }
    expectEveryPicture();
    EXPECT_TRUE(QDir(dir.file("chm/" + kNovel)).entryList({"*.png", "*.jpg"}, QDir::Files).isEmpty());
    // The chapters merged into others went before the run reached them: named as gone, their text was cleared in
    // the page they went into.
    const QString merged = QStringLiteral("末章带图（已删除）");
    EXPECT_EQ(asking.messages, QStringList{core::GoneChapters::said({merged, merged, merged}, QStringLiteral("处理"))});
}

// 替换 of 章 by 节 over the titles while 编辑章节属性 renames chapters the run has yet to reach: the run replaces in
// the names the user gave them, and the rows and the pages' titles (in each page's own form) follow; no chapter is
// left.
TEST_F(ConcurrentPages, ATitleRenamedBeforeTheRunReachesItIsReplacedInItsNewName)
{
    const qint64 first = store(QStringLiteral("第1章首"), QStringLiteral("<p>首</p>"), core::PageForm::Gbk);
    QList<qint64> renamed;
    for (const Form& f : kForms)
        renamed << store(QStringLiteral("第%1章末章带图").arg(renamed.size() + 2), QStringLiteral("<p>正文</p>"),
                         f.form);
    start();
    Gate gate(3); // the first chapter is done, the others are still to come
    startReplacing(&editor::frmFindContent::chkTitle, QStringLiteral("章"), QStringLiteral("节"),
                   [&gate](editor::ChapterTextTool& t) { gate.hold(t); });
    ASSERT_TRUE(gate.waitReached());
    EXPECT_EQ(title(first), QStringLiteral("第1节首"));
    for (qsizetype k = 0; k < renamed.size(); ++k) {
        rename(renamed[k], QStringLiteral("改名之章%1").arg(k));
        ASSERT_EQ(title(renamed[k]), QStringLiteral("改名之章%1").arg(k)) << "stored at once";
    }
    gate.open();
    ASSERT_TRUE(waitEnded());
    EXPECT_EQ(tool->lblOp->text(), QStringLiteral("处理完毕。"));
    EXPECT_EQ(pageTitle(first, core::PageForm::Gbk), QStringLiteral("第1节首"));
    for (qsizetype k = 0; k < renamed.size(); ++k) {
        SCOPED_TRACE(kForms[k].what);
        EXPECT_EQ(title(renamed[k]), QStringLiteral("改名之节%1").arg(k));
        EXPECT_EQ(pageTitle(renamed[k], kForms[k].form), QStringLiteral("改名之节%1").arg(k));
    }
    EXPECT_TRUE(asking.messages.isEmpty()) << qPrintable(asking.messages.join('|'));
}

// 编辑章节属性 open on a chapter while the title replace passes it: the run leaves the chapter and names it once it is
// over, and 确定 stores what the user typed, in the row and in the page's title; the chapters after it are replaced.
TEST_F(ConcurrentPages, APropertiesDialogOpenWhileTheRunPassesKeepsWhatTheUserTyped)
{
    start();
    for (const Form& f : kForms) {
        SCOPED_TRACE(f.what);
        const qint64 id = store(QStringLiteral("第一章甲"), QStringLiteral("<p>正文</p>"), f.form);
        const qint64 after = store(QStringLiteral("第二章乙"), QStringLiteral("<p>正文</p>"), f.form);
        showNovel();
        asking.messages.clear();
        Gate gate(1); // before the run's first chapter
        startReplacing(&editor::frmFindContent::chkTitle, QStringLiteral("章"), QStringLiteral("节"),
                       [&gate](editor::ChapterTextTool& t) { gate.hold(t); });
        ASSERT_TRUE(gate.waitReached());
        rename(id, QStringLiteral("改名之章"), [&] {
            gate.open();
            EXPECT_TRUE(waitEnded());
        });
        EXPECT_EQ(asking.messages, QStringList{editor::ChapterTextTool::leftOpenMessage({QStringLiteral("第一章甲")})});
        EXPECT_EQ(title(id), QStringLiteral("改名之章"));
        EXPECT_EQ(pageTitle(id, f.form), QStringLiteral("改名之章"));
        EXPECT_EQ(title(after), QStringLiteral("第二节乙"));
        EXPECT_EQ(pageTitle(after, f.form), QStringLiteral("第二节乙"));
        tool->close();
        tool = nullptr;
        QApplication::processEvents();
        showNovel();
    }
}

// 设定分卷名 between the run's read of a row's volume name and its write: the name the user set stays and the run names
// the chapter; the others are replaced.
TEST_F(ConcurrentPages, AVolumeNameSetBetweenTheRunsReadAndItsWriteStaysAndIsNamed)
{
    QList<qint64> chapters;
    for (const Form& f : kForms)
        chapters << store(QStringLiteral("第%1章").arg(chapters.size() + 1), QStringLiteral("<p>正文</p>"), f.form);
    for (qint64 id : chapters)
        ASSERT_TRUE(ctx->DBConnection.exec("update book_novelcontent set Volume='第一卷' where id=?", {id}));
    start();
    Gate gate(2); // the second row read, not yet written
    startReplacing(&editor::frmFindContent::chkVolume, QStringLiteral("卷"), QStringLiteral("部"),
                   [&gate](editor::ChapterTextTool& t) { gate.holdAfterRead(t); });
    ASSERT_TRUE(gate.waitReached());
    choose(chapters[1]);
    bool shown = false;
    const auto dialogAnswer =
        testsupport::onModalDialog<chapters::frmVolumeSet>(form.get(), [&](chapters::frmVolumeSet& d) {
            shown = true;
            d.txtVolume->setText(QStringLiteral("新的一卷"));
            d.cmdOK->click();
        });
    trigger(cmd::mnuVolumeSet);
    ASSERT_TRUE(shown);
    gate.open();
    ASSERT_TRUE(waitEnded());
    EXPECT_EQ(column("Volume", chapters[0]), QStringLiteral("第一部"));
    EXPECT_EQ(column("Volume", chapters[1]), QStringLiteral("新的一卷"));
    EXPECT_EQ(column("Volume", chapters[2]), QStringLiteral("第一部"));
    EXPECT_EQ(asking.messages,
              QStringList{editor::ChapterTextTool::changedMeanwhileMessage({QStringLiteral("第2章")})});
}

// While a run of 查找/替换 over 所有章节 waits before its first chapter, 章节移至 takes one chapter to another novel and
// 删除 removes another. Whichever run it is (a replace in the text, in the titles, between markers, a clean-up, a
// find), it passes them over and its last words name both, the moved one with the novel it went to; the chapters
// still in the novel are done, and the moved chapter's page is as the run found it.
TEST_F(ConcurrentPages, EveryRunNamesTheChaptersMovedAwayOrDeletedWhileItWaited)
{
    const QString target = QStringLiteral("000152");
    addNovel(target, "目标", QVariant());
    QDir().mkpath(dir.file("chm/" + target));
    start();
    const QString body = QStringLiteral("<p>开甲中乙尾</p><p><img src=\"%1_{id}_1.png\"></p>").arg(kNovel);
    const struct
    {
        const char* what;
        const char* doing;
        std::function<void(editor::frmFindContent&)> click;
        std::function<bool(qint64 id)> done; // of a chapter the run reached
    } runs[] = {
        {"替换 in the text", "处理",
         [](editor::frmFindContent& t) {
             t.optType[0]->click();
             t.txtFindText->setText(QStringLiteral("甲"));
             t.txtReplaceText->setText(QStringLiteral("丁"));
             t.cmdReplace->click();
         },
         [&](qint64 id) { return core::ReadPageFile(pagePath(id)).contains(QStringLiteral("开丁中")); }},
        {"替换 in the titles", "处理",
         [](editor::frmFindContent& t) {
             t.optType[0]->click();
             t.txtFindText->setText(QStringLiteral("章"));
             t.txtReplaceText->setText(QStringLiteral("回"));
             t.chkTitle->setChecked(true);
             t.cmdReplace->click();
         },
         [&](qint64 id) { return title(id).endsWith(QStringLiteral("回")); }},
        {"两者间内容", "处理",
         [](editor::frmFindContent& t) {
             t.optType[1]->click();
             t.txtLeft->setText(QStringLiteral("甲"));
             t.txtRight->setText(QStringLiteral("乙"));
             t.txtReplText->setText(QStringLiteral("丙"));
             t.cmdReplace->click();
         },
         [&](qint64 id) { return core::ReadPageFile(pagePath(id)).contains(QStringLiteral("开丙尾")); }},
        {"清空图片", "处理",
         [](editor::frmFindContent& t) {
             t.optType[3]->click();
             t.cmdDelPic->click();
         },
         [&](qint64 id) { return shown(id).isEmpty(); }},
        {"查找", "查找",
         [](editor::frmFindContent& t) {
             t.optType[0]->click();
             t.txtFindText->setText(QStringLiteral("中乙"));
             t.cmdFind->click();
         },
         [&](qint64 id) {
             return core::ReadTextFile(file("find.htm")).contains(QStringLiteral("%1.htm").arg(id));
         }},
    };
    int n = 0;
    for (const auto& r : runs) {
        SCOPED_TRACE(r.what);
        ++n;
        const auto named = [n](const char* which) { return QStringLiteral("%1%2章").arg(QString::fromUtf8(which)).arg(n); };
        const qint64 kept = storeShowing(named("留"), body, core::PageForm::Gbk);
        const qint64 moved = storeShowing(named("移"), body, core::PageForm::Utf8);
        const qint64 deleted = storeShowing(named("删"), body, core::PageForm::Utf16Le);
        const qint64 last = storeShowing(named("末"), body, core::PageForm::Gbk);
        showNovel();
        asking.messages.clear();
        Gate gate(1); // before the run's first chapter
        startRun([&](editor::frmFindContent& t) {
            gate.hold(t.tool());
            r.click(t);
        });
        ASSERT_TRUE(gate.waitReached());
        // Taken away meanwhile through the window: one moved to the other novel, one deleted.
        choose(moved);
        {
            const auto answer = testsupport::answerMoveTo(form.get(), QStringLiteral("目标"));
            trigger(cmd::mnuContentMove);
            ASSERT_TRUE(testsupport::waitForRuns());
        }
        const QByteArray movedPage = dir.read("chm/" + target + QStringLiteral("/%1.htm").arg(moved));
        ASSERT_FALSE(movedPage.isEmpty());
        choose(deleted);
        trigger(cmd::extTitleDel);
        ASSERT_EQ(column("NovelID", deleted), QString());
        gate.open();
        ASSERT_TRUE(waitEnded());
        const QString said = core::GoneChapters::said(
            {named("移") + QStringLiteral("（已移至《目标》）"), named("删") + QStringLiteral("（已删除）")},
            QString::fromUtf8(r.doing));
        EXPECT_TRUE(asking.messages.contains(said)) << qPrintable(asking.messages.join('|'));
        EXPECT_TRUE(r.done(kept));
        EXPECT_TRUE(r.done(last));
        EXPECT_EQ(dir.read("chm/" + target + QStringLiteral("/%1.htm").arg(moved)), movedPage);
        EXPECT_EQ(column("Title", moved), named("移"));
        tool->close();
        tool = nullptr;
        QApplication::processEvents();
    }
}
