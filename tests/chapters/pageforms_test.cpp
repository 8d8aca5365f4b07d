// The shared page-form fixture itself: every chapter is stored in its form by the program's own writers and reads
// back with its text.
#include "chaptersdb.h"
#include "core/storage/fileroutines.h"
#include "support/pageforms.h"

using namespace testsupport::pageforms;

class PageFormsFixture : public ChaptersDb
{
};

TEST_F(PageFormsFixture, EveryChapterIsStoredInItsFormAndReadsBackWithItsText)
{
    const Novel novel(*ctx);
    ASSERT_TRUE(novel.ok);
    ASSERT_EQ(novel.chapters.size(), std::size(kKinds));
    for (int i = 0; i < novel.chapters.size(); ++i) {
        const Chapter& c = novel.chapters[i];
        EXPECT_TRUE(StoredAs(c.path, c.form, c.page())) << c.what;
        EXPECT_TRUE(c.page().contains("<!--Pelvora")) << c.what;
        if (c.kind != Kind::Traditional) {
            EXPECT_EQ(c.body, bodyFor(i + 1)) << c.what;
            EXPECT_EQ(c.shownTitle, core::HtmlEncode(c.title)) << c.what;
        }
    }
    // The program's conversion wrote the traditional page: traditional characters in UTF-16 with its mark.
    const Chapter& t = novel[Kind::Traditional];
    EXPECT_TRUE(t.body.contains("發展")) << qPrintable(t.body);
    EXPECT_TRUE(t.bytes.startsWith("\xFF\xFE"));
    EXPECT_TRUE(novel[Kind::GbkUndeclared].page().indexOf("charset") < 0);
}

// The page reader and writer every command goes through: every form reads, and a page written back unchanged keeps
// its bytes.
TEST_F(PageFormsFixture, ThePageReaderAndWriterKeepEveryForm)
{
    const Novel novel(*ctx);
    for (const Chapter& c : novel.chapters) {
        core::PageForm form = core::PageForm::Gbk;
        const QString text = core::ReadPageFile(c.path, &form);
        EXPECT_EQ(text, c.page()) << c.what;
        EXPECT_EQ(form, c.form) << c.what;
        ASSERT_TRUE(core::WritePageFile(text, c.path, form)) << c.what;
        EXPECT_TRUE(StoredAs(c.path, c.form, c.page())) << c.what;
    }
}
