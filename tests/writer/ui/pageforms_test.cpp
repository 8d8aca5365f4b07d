// The writing workspace over a novel whose chapters are stored in every form the program stores a page in: each
// chapter shows its text, and Save writes it back with the text as typed, in the form its page had.
#include "../core/writerdb.h"

#include "support/pageforms.h"
#include "writer/manuscript.h"
#include "writer/ui/frmwriter.h"

#include <QPlainTextEdit>
#include <QTreeWidget>

using namespace testsupport::pageforms;

class WorkspacePageForms : public WriterDb
{
};

TEST_F(WorkspacePageForms, SavingAChapterKeepsItsTextAndItsPageForm)
{
    const Novel novel(*ctx);
    ASSERT_TRUE(novel.ok);
    writer::frmWriter window(*ctx, novel.id);
    window.show();
    QTreeWidgetItem* volume = window.tvwNovel->topLevelItem(0);
    ASSERT_TRUE(volume);
    ASSERT_EQ(volume->childCount(), novel.chapters.size());
    for (int i = 0; i < novel.chapters.size(); ++i) {
        const Chapter& c = novel.chapters[i];
        window.tvwNovel_NodeClick(volume->child(i));
        const QString shown = window.txtContent->toPlainText();
        const QString text = c.kind == Kind::Traditional ? QStringLiteral("說來話長，發展至今已有%1年")
                                                         : QStringLiteral("说来话长，发展至今已有%1年。镕铸&<乾坤");
        EXPECT_TRUE(shown.contains(text.arg(i + 1))) << c.what << "\n" << qPrintable(shown);
        const QString edited = shown + QStringLiteral("\n又一行 & <b>");
        window.txtContent->setPlainText(edited);
        window.mnuSave_Click();
        // The template around the text as typed: a page kept with a byte-order mark keeps it, any other is written
        // as the template declares.
        const QString page = download::ChapterPageWriter::wrapChapter(download::PageTemplates::chapterTemplate(*ctx),
                                                                      writer::Manuscript::textToHtml(edited), c.title);
        EXPECT_TRUE(StoredAs(c.path, core::PageFormFor(page, c.form), page)) << c.what;
        EXPECT_EQ(writer::Manuscript(*ctx, novel.id).loadChapterText(c.id), edited) << c.what;
    }
    EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.messages.join('|'));
}
