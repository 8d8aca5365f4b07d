// Two commands at once through the main window, over pages stored in GBK, UTF-8 and UTF-16: a 清空图片 run over
// 所有章节 held by the test between two chapters while 拆分章节 works on a chapter it has yet to reach. A picture goes
// only while no page on disk shows it, whoever wrote that page and when; a split whose question is open while the
// run passes its chapter stores pieces of the page its question was about, and the run names the chapter it left.
#include "novelwindow.h"

#include "app/assembly.h"
#include "chapters/chapterpages.h"
#include "chapters/chaptersplitter.h"
#include "chapters/ui/frmcontentapart.h"
#include "core/chapterfiles.h"
#include "core/commands/chapternames.h"
#include "core/commands/editornames.h"
#include "core/dbaccess.h"
#include "core/fileroutines.h"
#include "core/platform/recordset.h"
#include "download/chapterpagewriter.h"
#include "download/pagetemplates.h"
#include "editor/chaptertoolrun.h"
#include "editor/ui/frmfindcontent.h"
#include "mainwindow/ui/frmbook.h"
#include "support/modaldialog.h"
#include "support/rungate.h"
#include "support/waitfor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImage>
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
    // 查找/替换 › 其他操作 › 所有章节 › 清空图片, held by the gate; returns once the run waits there.
    void startClearingPictures(Gate& gate)
    {
        choose(ids().first());
        trigger(cmd::mnuFind);
        tool = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<editor::frmFindContent*>(top); f && f->isVisible())
                tool = f;
        ASSERT_NE(tool, nullptr);
        tool->chkAll->setChecked(true);
        gate.hold(tool->tool());
        ended = false;
        QObject::connect(&tool->run(), &editor::ChapterToolRun::finished, tool, [this] { ended = true; });
        asking.answer = true;
        tool->optType[3]->click();
        tool->cmdDelPic->click();
        ASSERT_TRUE(tool->run().running());
        ASSERT_TRUE(gate.waitReached());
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
