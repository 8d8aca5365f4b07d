// The text exports, run through the main window over a novel whose chapters are stored in every form the program
// stores a page in: every chapter's text comes out as the reader reads it, whatever its page's form, and a chapter
// without a page is left out and named.
#include "libraryfixture.h"

#include "app/assembly.h"
#include "core/commands/ebooksnames.h"
#include "core/storage/dbaccess.h"
#include "core/storage/fileroutines.h"
#include "core/text/charset.h"
#include "download/chapterpagewriter.h"
#include "download/pagetemplates.h"
#include "ebooks/novelchm.h"
#include "mainwindow/ui/frmbook.h"
#include "support/modaldialog.h"
#include "support/pageforms.h"
#include "support/waitfor.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTreeView>

namespace cmd = core::cmd;

using mainwindow::frmBook;
using testsupport::LibraryFixture;
using namespace testsupport::pageforms;

class PageFormsExports : public LibraryFixture
{
protected:
    // The main window showing the novel's `rows` chapters; the e-books go to dir/out.
    void open(const QString& novelId, int rows)
    {
        QDir().mkpath(dir.file("out"));
        QDir().mkpath(dir.file("pick"));
        ctx->settings.NovelChmPath = dir.file("out");
        ctx->urlOpener = [](const QUrl&) { return true; };
        form = std::make_unique<frmBook>(*ctx, *registry, app::Assembly::assemble);
        form->Form_Load();
        form->show();
        ASSERT_TRUE(testsupport::waitFor([&] { return !form->book().bIsLoading; }, 30000));
        form->tvwBar->setCurrentIndex(form->book().tree().indexOf(form->book().tree().indexOfKey("栏目" + novelId)));
        ASSERT_TRUE(testsupport::waitFor([&] { return form->book().list().count() == rows; }, 30000));
        sink.answer = false; // no file or folder is opened afterwards
    }
    // The next folder dialog answered with dir/pick.
    testsupport::ModalAnswer chooseFolder()
    {
        return testsupport::onModalDialog<QFileDialog>(form.get(), [this](QFileDialog& d) {
            // Typed, as a user would: a selection the dialog's file list has not yet caught up with is not taken.
            d.setDirectory(dir.file("pick"));
            auto* name = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(dir.file("pick"));
            static_cast<QDialog&>(d).accept(); // QFileDialog::accept, which takes the chosen folder
        });
    }
    std::unique_ptr<frmBook> form;
};

TEST_F(PageFormsExports, EveryFormIsExportedAsItReads)
{
    const Novel novel(*ctx, QStringLiteral("000151"), QStringLiteral("天下"));
    ASSERT_TRUE(novel.ok);
    const int n = int(novel.chapters.size());
    // A last chapter whose download never came: it has no page, no export takes it, and each names it at its end.
    ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection,
                                 "insert into book_novelcontent (NovelID, Title, bIsRead, displayorder) "
                                 "values ('000151', '第99章 未下载', '0', 99)")
                    .ok);
    const QString leftOut = ebooks::NovelChm::LeftOutMessage({"第99章 未下载"}, "导出的文本未收入%1个章节");
    // What each chapter's export must hold, and what it must not: the markup as text, or the bytes misread.
    const auto text = [&](int i, bool escaped) {
        const bool traditional = novel.chapters[i].kind == Kind::Traditional;
        return QStringLiteral("%1，%2至今已有%3年。%4")
            .arg(traditional ? "說來話長" : "说来话长", traditional ? "發展" : "发展")
            .arg(i + 1)
            .arg(traditional ? QString()
                 : escaped   ? QStringLiteral("镕铸&amp;&lt;乾坤")
                             : QStringLiteral("镕铸&<乾坤"));
    };
    open(novel.id, n + 1);

    form->command(cmd::mnuBookTxt)->trigger();
    const QString whole = core::ReadTextFile(dir.file("out/天下.txt"));
    form->command(cmd::mnuBookDoc)->trigger();
    const QString document = core::ReadTextFile(dir.file("out/天下.doc"));
    auto folder = chooseFolder();
    form->command(cmd::mnuBookText2)->trigger();
    folder = chooseFolder();
    form->command(cmd::mnuVolText2)->trigger();
    const QString volume = core::ReadTextFile(dir.file("pick/天下-分卷1.txt"));
    const QStringList files = QDir(dir.file("pick")).entryList({"0*.txt"}, QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), n) << qPrintable(files.join('|'));
    for (int i = 0; i < n; ++i) {
        const char* what = novel.chapters[i].what;
        EXPECT_EQ(whole.count(text(i, false)), 1) << what << "\n" << qPrintable(whole);
        EXPECT_EQ(document.count(text(i, true)), 1) << what << "\n" << qPrintable(document);
        EXPECT_EQ(volume.count(text(i, false)), 1) << what << "\n" << qPrintable(volume);
        EXPECT_TRUE(core::ReadTextFile(dir.file("pick/" + files[i])).contains(text(i, false)))
            << what << "\n"
            << qPrintable(core::ReadTextFile(dir.file("pick/" + files[i])));
    }
    for (const QString& out : {whole, document, volume}) {
        EXPECT_FALSE(out.contains("BookContent")) << qPrintable(out);
        EXPECT_FALSE(out.contains(QChar(0xFFFD))) << qPrintable(out);
        EXPECT_FALSE(out.contains("第99章")) << qPrintable(out);
    }
    EXPECT_EQ(sink.messages, QStringList(4, leftOut)) << qPrintable(sink.messages.join('|'));
}

// 制作成电子书(txt格式), 转换各章节为单独的txt文件 and 转换各分卷为单独的txt文件 keep every character: a file whose
// text GBK holds whole stays GBK, one holding Hangul or a character beyond the BMP is UTF-8 with its mark (the whole
// novel's file turns so when such a chapter comes after a megabyte already written), from GBK, UTF-8 and UTF-16
// pages alike; no "?" stands for a character.
TEST_F(PageFormsExports, TextExportsKeepEveryCharacter)
{
    addNovel("000152", "歌", QVariant());
    QDir().mkpath(dir.file("chm/000152"));
    const QString tmpl = download::PageTemplates::chapterTemplate(*ctx);
    const struct
    {
        const char* title;
        QString body;
        core::PageForm form;
        bool fitsGbk;
    } chapters[] = {
        {"第1章", QStringLiteral("天下之事，说来话长。").repeated(70000), core::PageForm::Gbk, true},
        {"第2章", QStringLiteral("她唱了一首노래。"), core::PageForm::Gbk, false},
        {"第3章", QStringLiteral("노래与𠀀字。"), core::PageForm::Utf8, false},
        {"第4章", QStringLiteral("歌声𠀁远。"), core::PageForm::Utf16Le, false},
        {"第5章", QStringLiteral("终章。"), core::PageForm::Utf8, true},
    };
    int order = 0;
    for (const auto& c : chapters) {
        const qint64 id = addChapter("000152", c.title, "0");
        ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection, "update book_novelcontent set Displayorder=? where id=?",
                                     {++order, id}));
        QString page = download::ChapterPageWriter::wrapChapter(tmpl, c.body, c.title);
        if (c.form == core::PageForm::Utf8)
            page.replace(QStringLiteral("charset=gb2312"), QStringLiteral("charset=utf-8"));
        ASSERT_TRUE(core::WritePageFile(page, dir.file(QStringLiteral("chm/000152/%1.htm").arg(id)), c.form));
    }
    open("000152", int(std::size(chapters)));
    form->command(cmd::mnuBookTxt)->trigger();
    auto folder = chooseFolder();
    form->command(cmd::mnuBookText2)->trigger();
    folder = chooseFolder();
    form->command(cmd::mnuVolText2)->trigger();
    EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.messages.join('|'));

    const QByteArray bom("\xEF\xBB\xBF");
    // The chapters' texts, whole, in the file read as its mark says, and no "?" for a character.
    const auto holds = [&](const QByteArray& bytes, const QList<int>& which) {
        const QString text = bytes.startsWith(bom) ? QString::fromUtf8(bytes.mid(3)) : core::charset::fromGbk(bytes);
        for (int k : which)
            if (!text.contains(chapters[k].body))
                return ::testing::AssertionFailure() << "no text of " << chapters[k].title;
        if (text.contains(QChar(u'?')))
            return ::testing::AssertionFailure() << "a \"?\" in the text";
        return ::testing::AssertionSuccess();
    };
    const QByteArray whole = dir.read("out/歌.txt");
    EXPECT_TRUE(whole.startsWith(bom));
    EXPECT_TRUE(holds(whole, {0, 1, 2, 3, 4}));
    const QByteArray volume = dir.read("pick/歌-分卷1.txt");
    EXPECT_TRUE(volume.startsWith(bom));
    EXPECT_TRUE(holds(volume, {0, 1, 2, 3, 4}));
    const QStringList files = QDir(dir.file("pick")).entryList({"0*.txt"}, QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), int(std::size(chapters))) << qPrintable(files.join('|'));
    for (int k = 0; k < int(std::size(chapters)); ++k) {
        const QByteArray bytes = dir.read("pick/" + files[k]);
        EXPECT_EQ(bytes.startsWith(bom), !chapters[k].fitsGbk) << chapters[k].title;
        EXPECT_TRUE(holds(bytes, {k})) << chapters[k].title;
    }
}
