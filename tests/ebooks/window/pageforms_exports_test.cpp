// The text exports, run through the main window over a novel whose chapters are stored in every form the program
// stores a page in: every chapter's text comes out as the reader reads it, whatever its page's form, and a chapter
// without a page is left out and named.
#include "libraryfixture.h"

#include "app/assembly.h"
#include "core/commands/ebooksnames.h"
#include "core/dbaccess.h"
#include "core/fileroutines.h"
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
    QDir().mkpath(dir.file("out"));
    QDir().mkpath(dir.file("pick"));
    ctx->settings.NovelChmPath = dir.file("out");
    ctx->urlOpener = [](const QUrl&) { return true; };
    frmBook form(*ctx, *registry, app::Assembly::assemble);
    form.Form_Load();
    form.show();
    ASSERT_TRUE(testsupport::waitFor([&] { return !form.book().bIsLoading; }, 30000));
    form.tvwBar->setCurrentIndex(form.book().tree().indexOf(form.book().tree().indexOfKey("栏目" + novel.id)));
    ASSERT_TRUE(testsupport::waitFor([&] { return form.book().list().count() == n + 1; }, 30000));
    const auto chooseFolder = [&] {
        testsupport::onModalDialog<QFileDialog>(&form, [this](QFileDialog& d) {
            // Typed, as a user would: a selection the dialog's file list has not yet caught up with is not taken.
            d.setDirectory(dir.file("pick"));
            auto* name = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(dir.file("pick"));
            static_cast<QDialog&>(d).accept(); // QFileDialog::accept, which takes the chosen folder
        });
    };
    sink.answer = false; // no file or folder is opened afterwards

    form.command(cmd::mnuBookTxt)->trigger();
    const QString whole = core::ReadTextFile(dir.file("out/天下.txt"));
    form.command(cmd::mnuBookDoc)->trigger();
    const QString document = core::ReadTextFile(dir.file("out/天下.doc"));
    chooseFolder();
    form.command(cmd::mnuBookText2)->trigger();
    chooseFolder();
    form.command(cmd::mnuVolText2)->trigger();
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
