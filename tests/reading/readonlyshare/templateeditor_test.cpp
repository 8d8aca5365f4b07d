// 辅助 › 自定义显示样式模板 with the installation's files on a read-only file system, as a user who may not write
// them meets them (root neither, here): 保存 of a system style and 浏览 both succeed, nothing of the installation
// changes, the user's copy lives with the data, and the chapters written from then on (and after a restart) use it.
// A process of its own: it mounts the read-only copy in a private mount namespace before any thread starts.
#include "libraryfixture.h"
#include "support/testfolders.h"

#include "app/assembly.h"
#include "app/startup.h"
#include "core/commands/ebooksnames.h"
#include "core/commands/readingnames.h"
#include "core/programcontext.h"
#include "core/storage/fileroutines.h"
#include "core/text/stringroutines.h"
#include "ebooks/join/ebooksjoin.h"
#include "mainwindow/ui/frmbook.h"
#include "reading/ui/frmmodel.h"
#include "support/fulldisk.h"
#include "support/modaldialog.h"
#include "support/waitfor.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QWebEngineView>

extern "C" void pelvoraTestProcessSetup()
{
    testsupport::FullDisk::enterPrivateMounts();
}

namespace cmd = core::cmd;

// The user's edit of the shipped template: the chapter's text in a block of their own, around the body markers (a
// template that puts markup between them is refused, as its pages' text could not be read back).
static const QString kBody = QStringLiteral("<!--BookContent Start-->[[Content]]<!--BookContent End-->");
static const QString kMine = "<div class=\"mine\">" + kBody + "</div>";
namespace {

// Every file below the folder with a digest of its bytes: what the installation holds.
QStringList contentsOf(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        out << QDir(folder).relativeFilePath(path) + " " +
                   QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
    }
    out.sort();
    return out;
}

class TemplateEditorOnAReadOnlyInstallation : public testsupport::LibraryFixture
{
protected:
    void SetUp() override
    {
        share = std::make_unique<testsupport::ReadOnlyCopy>(testsupport::shareDir());
        if (!share->available())
            GTEST_SKIP() << "needs a read-only file system of its own (" << share->why().toStdString() << ")";
        qputenv("PELVORA_SHARE", QFile::encodeName(share->path()));
        LibraryFixture::SetUp();
    }
    void TearDown() override { qunsetenv("PELVORA_SHARE"); }
    std::unique_ptr<testsupport::ReadOnlyCopy> share;
};

} // namespace

TEST_F(TemplateEditorOnAReadOnlyInstallation, SaveAndPreviewGoToTheDataFolderAndTheSavedTemplateIsUsed)
{
    const QString installed = share->path() + "/model";
    ASSERT_FALSE(QFile(installed + "/probe").open(QIODevice::WriteOnly)) << "the installation must be read-only";
    const QStringList before = contentsOf(share->path());
    addNovel("000001", "星辰变", QVariant());
    mainwindow::frmBook form(*ctx, *registry, app::Assembly::assemble);
    form.Form_Load();
    form.show();
    ASSERT_TRUE(testsupport::waitFor([&] { return !form.book().bIsLoading; }, 30000));
    ASSERT_EQ(ctx->settings.ArticleStyle, QStringLiteral("普通样式"));

    QString shownBefore, previewed;
    const auto editor = testsupport::onModalDialog<reading::frmModel>(qApp, [&](reading::frmModel& d) {
        QTreeWidgetItem* plain = d.treeView1->topLevelItem(0)->child(0);
        ASSERT_EQ(plain->text(0), QStringLiteral("普通样式"));
        d.treeView1->setCurrentItem(plain);
        d.treeView1_NodeClick(plain);
        shownBefore = d.txtContent->toPlainText();
        d.txtContent->setPlainText(QString(shownBefore).replace(kBody, kMine));
        // 保存, from the window's row of commands.
        d.findChild<QToolButton*>(QStringLiteral("cmdSave"))->click();
        // 浏览: the preview of the unsaved text.
        d.txtContent->setPlainText(d.txtContent->toPlainText() + "<!--preview-->");
        d.SSTab1->setCurrentIndex(1);
        previewed = d.WebBrowser1->url().toLocalFile();
        d.reject();
    });
    form.command(cmd::mnuModel)->trigger();

    EXPECT_EQ(sink.messages, QStringList{"已保存"});
    EXPECT_TRUE(shownBefore.contains("[[Content]]"));
    EXPECT_EQ(contentsOf(share->path()), before);
    const QString own = dir.file("model/vbArticle1.htm");
    EXPECT_TRUE(core::ReadTextFile(own).contains(kMine));
    EXPECT_EQ(previewed, dir.file("model/temp.htm"));
    EXPECT_TRUE(core::ReadTextFile(previewed).endsWith("<!--preview-->"));
    EXPECT_TRUE(ctx->ArticleTemplate.contains(kMine));

    // A chapter written now is written from the saved template: a local text file imported into the novel.
    dir.write("local/第一章.txt", QStringLiteral("正文在此").toUtf8());
    form.book().selectAndShowNode(form.book().tree().indexOfKey("栏目000001"));
    auto* join = form.findChild<ebooks::EbooksJoin*>();
    ASSERT_NE(join, nullptr);
    join->chooseFiles = [this](const QString&, const QString&) { return QStringList{dir.file("local/第一章.txt")}; };
    form.command(cmd::mnuGetLocalFile)->trigger();
    ASSERT_EQ(form.book().list().count(), 1);
    const QString key = form.book().list().row(1).key;
    EXPECT_TRUE(core::ReadPageFile(dir.file("chm/000001/" + key.mid(2) + ".htm"))
                    .contains("<div class=\"mine\"><!--BookContent Start-->正文在此<!--BookContent End--></div>"))
        << qPrintable(core::ReadPageFile(dir.file("chm/000001/" + key.mid(2) + ".htm")));

    // And after a restart: the start-up reads the user's copy for the style.
    core::ProgramContext restarted(dir.path());
    restarted.settings.ArticleStyle = QStringLiteral("普通样式");
    EXPECT_TRUE(app::Startup::chapterTemplateFor(restarted).contains(kMine));
    EXPECT_EQ(contentsOf(share->path()), before);
}
