// Moving chapters to another novel and back through the main window, over a novel whose chapters are stored in
// every form the program stores a page in: each page comes back byte for byte, and its pictures travel with it both
// ways, whatever novel's name they carry.
#include "libraryfixture.h"

#include "app/assembly.h"
#include "chapters/ui/frmmovecontent.h"
#include "core/commands/chapternames.h"
#include "mainwindow/ui/frmbook.h"
#include "movedialog.h"
#include "support/modaldialog.h"
#include "support/pageforms.h"
#include "support/runend.h"

#include <QAction>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QTreeWidget>

namespace cmd = core::cmd;

using mainwindow::frmBook;
using testsupport::LibraryFixture;
using namespace testsupport::pageforms;

class PageFormsMove : public LibraryFixture
{
};

TEST_F(PageFormsMove, ChaptersMovedAwayAndBackKeepTheirPagesAndPictures)
{
    const Novel novel(*ctx, QStringLiteral("000151"), QStringLiteral("天下"));
    ASSERT_TRUE(novel.ok);
    addNovel("000200", "别处", QVariant(), "0", 2);
    // Each chapter shows a picture of its own and a background, as the download names them, in its page's form.
    QMap<QString, QByteArray> pages;    // path → bytes
    QMap<QString, QByteArray> pictures; // bare name → bytes
    for (const Chapter& c : novel.chapters) {
        const QString prefix = novel.id + QLatin1Char('_') + QString::number(c.id);
        const QString body =
            c.body + QStringLiteral("<img src=%1_0.jpg border=0><div background=\"%1b_0.gif\">").arg(prefix);
        ASSERT_TRUE(core::WritePageFile(c.pageWith(body), c.path, c.form)) << c.what;
        pages.insert(QFileInfo(c.path).fileName(), dir.read("chm/" + novel.id + "/" + QFileInfo(c.path).fileName()));
        for (const QString& name : {prefix + "_0.jpg", prefix + "b_0.gif"}) {
            pictures.insert(name, name.toUtf8());
            dir.write("chm/" + novel.id + "/" + name, name.toUtf8());
        }
    }
    frmBook form(*ctx, *registry, app::Assembly::assemble);
    form.Form_Load();
    form.show();
    ASSERT_TRUE(testsupport::waitFor([&] { return !form.book().bIsLoading; }, 30000));
    const auto moveAll = [&](const QString& from, int chapters, const QString& to) {
        mainwindow::BookWindow& book = form.book();
        form.tvwBar->setCurrentIndex(book.tree().indexOf(book.tree().indexOfKey("栏目" + from)));
        ASSERT_TRUE(testsupport::waitFor([&] { return book.list().count() == chapters; }, 30000));
        form.command(cmd::mnuSelectAll)->trigger();
        const auto answer = testsupport::answerMoveTo(&form, to);
        form.command(cmd::mnuContentMove)->trigger();
        ASSERT_TRUE(testsupport::waitForRuns());
    };
    // Every page and picture in `id`'s folder, and none left in the other's.
    const auto allIn = [&](const QString& id, const QString& other) {
        for (auto it = pages.cbegin(); it != pages.cend(); ++it) {
            EXPECT_EQ(dir.read("chm/" + id + "/" + it.key()), it.value()) << qPrintable(it.key());
            EXPECT_FALSE(QFile::exists(dir.file("chm/" + other + "/" + it.key()))) << qPrintable(it.key());
        }
        for (auto it = pictures.cbegin(); it != pictures.cend(); ++it) {
            EXPECT_EQ(dir.read("chm/" + id + "/" + it.key()), it.value()) << qPrintable(it.key());
            EXPECT_FALSE(QFile::exists(dir.file("chm/" + other + "/" + it.key()))) << qPrintable(it.key());
        }
    };
    const int n = int(novel.chapters.size());
    moveAll(novel.id, n, QStringLiteral("别处"));
    allIn(QStringLiteral("000200"), novel.id);
    // Back again: the pictures still carry the first novel's name, and go with their pages all the same.
    moveAll(QStringLiteral("000200"), n, QStringLiteral("天下"));
    allIn(novel.id, QStringLiteral("000200"));
    EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.messages.join('|'));
}
