// Every file and folder dialog of the program, opened from its place in the running window as the user opens it:
// the first time it starts in the user's documents folder (not the data folder, not the folder the program was
// started from), and later in the folder last chosen for the same purpose.
#include "libraryfixture.h"
#include "support/modaldialog.h"

#include "app/assembly.h"
#include "core/commands/chapternames.h"
#include "core/commands/chromenames.h"
#include "core/commands/ebooksnames.h"
#include "core/commands/librarynames.h"
#include "core/commands/readingnames.h"
#include "core/commands/sitesnames.h"
#include "core/commands/toolsnames.h"
#include "core/commands/writernames.h"
#include "core/data/siterecord.h"
#include "core/storage/dbaccess.h"
#include "core/storage/fileroutines.h"
#include "core/widgets/mnemonics.h"
#include "ebooks/ui/frmbookcase.h"
#include "support/focus.h"
#include "ebooks/ui/frmbookcasebatchadd.h"
#include "ebooks/ui/frmbookcaseedit.h"
#include "ebooks/ui/frmchm2htm.h"
#include "ebooks/ui/frmchmcollection.h"
#include "editor/ui/frmhtmledit.h"
#include "editor/ui/frminsertimage.h"
#include "library/ui/frmaddnovel.h"
#include "mainwindow/ui/frmbook.h"
#include "reading/ui/frmcontentset.h"
#include "sites/ui/frmsite.h"
#include "sites/ui/frmsitesign.h"
#include "tools/ui/frmbookset.h"
#include "tools/ui/frmdbmaintain.h"
#include "tools/ui/frmplaylist.h"
#include "writer/ui/frmaddwriter.h"
#include "writer/ui/frmwriter.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <map>
#include <vector>

namespace cmd = core::cmd;

using mainwindow::frmBook;
using testsupport::LibraryFixture;

namespace {

// What a window's fields, choices and lists show: a cancelled file dialog leaves the window that opened it so.
QStringList shownIn(QWidget& window)
{
    QStringList out;
    for (QLineEdit* e : window.findChildren<QLineEdit*>())
        if (e->window() == &window)
            out << e->objectName() + QLatin1Char('=') + e->text();
    for (QComboBox* c : window.findChildren<QComboBox*>())
        if (c->window() == &window)
            out << c->objectName() + QLatin1Char('=') + c->currentText() + QLatin1Char('/') + QString::number(c->count());
    for (QAbstractItemView* v : window.findChildren<QAbstractItemView*>())
        if (v->window() == &window && v->model())
            out << v->objectName() + QLatin1Char('#') + QString::number(v->model()->rowCount());
    return out;
}

// Set while file dialogs are cancelled: the window the last one was opened from, what it showed then, and what
// differed once it had the answer.
struct Cancelling
{
    QPointer<QWidget> owner;
    QStringList shown;
    QStringList changed;
};
Cancelling* cancelling = nullptr;

// Runs `act` on the next modal window of type T once it shows; the command that opened it waits meanwhile.
template <typename T> testsupport::ModalAnswer whenModal(std::function<void(T&)> act)
{
    return testsupport::onModalDialog<T>(qApp, std::move(act));
}

// The window's button or action with the caption (its access key aside); the n-th when several have it.
void press(QWidget& window, const QString& caption, int n = 0)
{
    for (QAbstractButton* b : window.findChildren<QAbstractButton*>()) {
        if (core::widgets::PlainCaption(b->text()) == caption && n-- == 0) {
            b->click();
            return;
        }
    }
    for (QAction* a : window.findChildren<QAction*>()) {
        if (core::widgets::PlainCaption(a->text()) == caption && !a->menu() && n-- == 0) {
            a->trigger();
            return;
        }
    }
    ADD_FAILURE() << "no " << qPrintable(caption) << " in " << qPrintable(window.windowTitle());
}

class FileDialogs : public LibraryFixture
{
protected:
    // The data folder apart from the user's home, as in a real installation.
    QString subFolder() const override { return QStringLiteral("data"); }
    void SetUp() override
    {
        LibraryFixture::SetUp();
        savedHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(dir.file("home")));
        for (const char* folder : {"home/Documents", "home/Pictures", "home/Music", "start"})
            ASSERT_TRUE(QDir().mkpath(dir.file(QString::fromLatin1(folder))));
        documents = dir.file("home/Documents");
        ASSERT_EQ(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), documents);
        dir.write("home/Pictures/cover.png", "png");
        // Where the program was started from: a dialog given no folder would open here.
        savedWorking = QDir::currentPath();
        QDir::setCurrent(dir.file("start"));

        addCategory("01", "玄幻");
        addNovel("000001", "星辰变", "01", "0", 1, "作者", "https://example.invalid/list.htm");
        addNovel("000002", "盘龙", "01", "0", 2);
        const qint64 chapter = addChapter("000001", "第1章", "0");
        dir.write(QStringLiteral("data/chm/000001/%1.htm").arg(chapter),
                  "<html><head><title>第1章</title></head><body><p>正文</p></body></html>");
        form = std::make_unique<frmBook>(*ctx, *registry, app::Assembly::assemble);
        ctx->urlOpener = [](const QUrl&) { return true; };
        form->Form_Load();
        form->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->book().bIsLoading; }, 30000));
    }
    void TearDown() override
    {
        form.reset();
        QDir::setCurrent(savedWorking);
        qputenv("HOME", savedHome);
    }

public:
    // Shows the novel's chapters with the first one selected.
    void selectNovel()
    {
        mainwindow::BookWindow& book = form->book();
        book.selectAndShowNode(book.tree().indexOfKey("栏目000001"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return book.list().count() == 1; }, 30000));
        book.clearListSelection();
        book.selectRow(1, true);
        book.setCurrentRow(1);
    }
    // Shows the category's novels with the first one selected.
    void selectNovelList()
    {
        mainwindow::BookWindow& book = form->book();
        book.selectAndShowNode(book.tree().indexOfKey("组别01"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return book.list().count() == 2; }, 30000));
        book.clearListSelection();
        book.selectRow(1, true);
    }
    void trigger(core::CommandName command)
    {
        QAction* action = form->command(command);
        ASSERT_TRUE(action && action->isEnabled()) << qPrintable(command.toString());
        action->trigger();
    }

    // Goes the way to a file dialog, notes where it opened and cancels it, or chooses `choose` in it.
    QString startedIn(const std::function<void()>& way, const QString& choose = QString())
    {
        QString folder;
        const auto answer = whenModal<QFileDialog>([&](QFileDialog& d) {
            folder = QDir::cleanPath(d.directory().absolutePath());
            if (choose.isEmpty()) {
                d.reject();
                return;
            }
            // Typed into the name field: selectFile leaves the field alone once it has the keyboard.
            d.setDirectory(QFileInfo(choose).absolutePath());
            auto* name = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!name) {
                ADD_FAILURE() << "no name field in the file dialog";
                d.reject();
                return;
            }
            name->setText(QFileInfo(choose).fileName());
            QMetaObject::invokeMethod(&d, "accept");
            if (d.isVisible()) {
                ADD_FAILURE() << "the file dialog did not take " << qPrintable(choose);
                d.reject();
            }
        });
        way();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !folder.isEmpty(); }, 20000)) << "no file dialog came";
        // The windows on the way close once the dialog did.
        EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 30000))
            << "a window on the way stays open";
        return folder;
    }

    std::unique_ptr<frmBook> form;
    QByteArray savedHome;
    QString savedWorking;
    QString documents;
};

using Go = std::function<void(FileDialogs&)>;
struct Way
{
    const char* where; // as the user goes
    Go go;
};

// Goes through a window of type T the way opens: does `act` in it, then closes it.
template <typename T> testsupport::ModalAnswer through(std::function<void(T&)> act)
{
    return whenModal<T>([act](T& w) {
        act(w);
        if (cancelling && cancelling->owner == &w && shownIn(w) != cancelling->shown)
            cancelling->changed << w.windowTitle() + QStringLiteral(": ") + shownIn(w).join(QLatin1Char(' '));
        if (w.isVisible())
            static_cast<QDialog&>(w).reject();
    });
}

// The command, then the button (or toolbar entry) of the window it opens.
template <typename T> Go pressIn(core::CommandName command, const QString& caption)
{
    return [=](FileDialogs& t) {
        const auto answer = through<T>([caption](T& w) { press(w, caption); });
        t.trigger(command);
    };
}

// The command, a button of the window it opens, and a button of the window that one opens.
template <typename Outer, typename Inner>
Go pressInIn(core::CommandName command, const QString& outer, const QString& inner)
{
    return [=](FileDialogs& t) {
        const auto answer = through<Outer>([=](Outer& w) {
            const auto innerAnswer = through<Inner>([inner](Inner& d) { press(d, inner); });
            press(w, outer);
        });
        t.trigger(command);
    };
}

// Every way to a file or folder dialog that starts in the user's documents folder: the cover, the collection's cover
// and the chapter's picture first.
std::vector<Way> everyWay()
{
    const Way cover{"小说 › 新增小说 › 更多选项 › 封面图片 浏览", [](FileDialogs& t) {
                        const auto answer = through<library::frmAddNovel>([](library::frmAddNovel& d) {
                            if (!d.cmdBookImage->isVisible())
                                press(d, "更多选项");
                            d.cmdBookImage->click();
                        });
                        t.trigger(cmd::mnuNew);
                    }};
    const Way collection{"小说列表右键 › 制作电子书合集 › 浏览", [](FileDialogs& t) {
                             t.selectNovelList();
                             pressIn<ebooks::frmChmCollection>(cmd::extBooks, "浏览")(t);
                         }};
    const Way picture{"章节 › 编辑章节内容 › 插入图片 › 浏览", [](FileDialogs& t) {
                          t.selectNovel();
                          pressInIn<editor::frmHtmlEdit, editor::frmInsertImage>(cmd::extContentEdit, "插入图片",
                                                                                 "浏览")(t);
                      }};
    return {
        cover,
        collection,
        picture,
        {"小说 › 小说写作助手 › 新增辅助 › 图片 › 浏览",
         [](FileDialogs& t) {
             t.selectNovel();
             const auto answer = through<writer::frmWriter>([](writer::frmWriter& w) {
                 const auto innerAnswer = through<writer::frmAddWriter>([](writer::frmAddWriter& d) {
                     d.cboiType->setCurrentIndex(3);
                     press(d, "浏览");
                 });
                 press(w, "新增辅助");
             });
             t.trigger(cmd::mnuWriter);
         }},
        {"小说 › 导入/导出 › 导入chm文件", [](FileDialogs& t) { t.trigger(cmd::mnuGetchm); }},
        {"小说 › 导入/导出 › 导入本地文件夹", [](FileDialogs& t) { t.trigger(cmd::mnuGetFolder); }},
        {"小说 › 导入/导出 › 导入小说列表", [](FileDialogs& t) { t.trigger(cmd::mnuImportList); }},
        {"小说 › 导入/导出 › 导出小说列表", [](FileDialogs& t) { t.trigger(cmd::mnuExportList); }},
        {"小说 › 导入/导出 › 反编译chm文件 › chm文件 浏览", pressIn<ebooks::frmChm2Htm>(cmd::mnuChm2Htm, "浏览")},
        {"小说 › 导入/导出 › 反编译chm文件 › 存放目录 浏览",
         [](FileDialogs& t) {
             const auto answer = through<ebooks::frmChm2Htm>([](ebooks::frmChm2Htm& d) { d.cmdPath->click(); });
             t.trigger(cmd::mnuChm2Htm);
         }},
        {"章节 › 导入本地文件",
         [](FileDialogs& t) {
             t.selectNovel();
             t.trigger(cmd::mnuGetLocalFile);
         }},
        {"小说 › 更多制作 › 转换各章节为单独的txt文件",
         [](FileDialogs& t) {
             t.selectNovel();
             t.trigger(cmd::mnuBookText2);
         }},
        {"辅助 › 阅读设置 › 自选图片", pressIn<reading::frmContentSet>(cmd::mnuContentSet, "自选图片")},
        {"辅助 › 参数设置 › 电子书存放目录 浏览", pressIn<tools::frmBookSet>(cmd::mnuProp, "浏览")},
        {"辅助 › 更多小说网站设置 › 导入自增项", pressIn<sites::frmSite>(cmd::mnuSite, "导入自增项")},
        {"辅助 › 小说正文标志设置 › 导入", pressIn<sites::frmSiteSign>(cmd::mnuSiteSignSet, "导入")},
        {"辅助 › 我的书柜 › 新增图书 › ...",
         pressInIn<ebooks::frmBookCase, ebooks::frmBookCaseEdit>(cmd::mnuMyBooks, "新增图书", "...")},
        {"辅助 › 我的书柜 › 批量新增 › 添加",
         pressInIn<ebooks::frmBookCase, ebooks::frmBookCaseBatchAdd>(cmd::mnuMyBooks, "批量新增", "添加")},
        {"音乐 › 播放列表 › 新增", pressIn<tools::frmPlayList>(cmd::mnuMusicList, "新增")},
        {"音乐 › 播放列表 › 添加目录", pressIn<tools::frmPlayList>(cmd::mnuMusicList, "添加目录")},
    };
}

} // namespace

TEST_F(FileDialogs, EveryDialogStartsInTheDocumentsFolderThenWhereTheUserChoseForThatPurpose)
{
    const std::vector<Way> ways = everyWay();
    const Way& cover = ways.at(0);
    const Way& collection = ways.at(1);
    const Way& picture = ways.at(2);
    for (const Way& way : ways) {
        SCOPED_TRACE(way.where);
        EXPECT_EQ(startedIn([&] { way.go(*this); }), documents);
    }

    // A program is looked for where programs are installed.
    EXPECT_EQ(startedIn([&] { pressIn<tools::frmBookSet>(cmd::mnuProp, "选择")(*this); }), QStringLiteral("/usr/bin"));

    // A cover chosen in the pictures folder: the next cover, of a collection, is looked for there; a picture for a
    // chapter still in the documents folder.
    startedIn([&] { cover.go(*this); }, dir.file("home/Pictures/cover.png"));
    EXPECT_EQ(startedIn([&] { collection.go(*this); }), dir.file("home/Pictures"));
    EXPECT_EQ(startedIn([&] { picture.go(*this); }), documents);
    // A picture taken from the chapter store is no folder of the user's: the next start is not there.
    dir.write("data/chm/000001/inside.png", "png");
    startedIn([&] { collection.go(*this); }, dir.file("data/chm/000001/inside.png"));
    EXPECT_EQ(startedIn([&] { cover.go(*this); }), dir.file("home/Pictures"));
}

// Esc in any file or folder dialog is a cancel: nothing is said (no message, no question, no word in the status bar),
// nothing is written in the data folder or the library, and the window it was opened from shows what it showed.
TEST_F(FileDialogs, CancellingAnyFileDialogSaysNothingAndChangesNothing)
{
    // The ways that start elsewhere, or need what the library lacks until now: a site and a rule set of the user's.
    core::SiteRecord site;
    site.name = QStringLiteral("我的站");
    site.bIsUserSite = true;
    ctx->arrays.Sites.append(site);
    dir.write("data/sitesign.xml", "<?xml version=\"1.0\" encoding=\"gb2312\"?><MESSAGE><SiteSign><name>s</name>"
                                   "<url>http://www.s.example/</url></SiteSign></MESSAGE>");
    std::vector<Way> ways = everyWay();
    ways.push_back({"小说 › 更多制作 › 转换各分卷为单独的txt文件", [](FileDialogs& t) {
                        t.selectNovel();
                        t.trigger(cmd::mnuVolText2);
                    }});
    ways.push_back({"辅助 › 参数设置 › HTML编辑器 选择", pressIn<tools::frmBookSet>(cmd::mnuProp, "选择")});
    ways.push_back({"辅助 › 更多小说网站设置 › 导出自增项", pressIn<sites::frmSite>(cmd::mnuSite, "导出自增项")});
    ways.push_back({"辅助 › 小说正文标志设置 › 导出全部", pressIn<sites::frmSiteSign>(cmd::mnuSiteSignSet, "导出全部")});
    for (const char* kind : {"备份数据库", "还原数据库"})
        ways.push_back({"小说 › 备份/还原 › 下一步 › ...", [kind](FileDialogs& t) {
                            const auto answer = through<tools::frmDBMaintain>([kind](tools::frmDBMaintain& d) {
                                press(d, QString::fromUtf8(kind));
                                press(d, "下一步");
                                press(d, "...");
                            });
                            t.trigger(cmd::mnuBackUp);
                        }});
    mainwindow::BookWindow& book = form->book();
    // The data folder's files, with their sizes and times; the library's rows; the status bar.
    const auto files = [&] {
        std::map<QString, QString> out;
        QDirIterator it(dir.file("data"), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo f(it.next());
            out[f.filePath()] = QString::number(f.size()) + QLatin1Char(' ') +
                                QString::number(f.lastModified().toMSecsSinceEpoch());
        }
        return out;
    };
    const auto listed = [](const std::map<QString, QString>& files) {
        QStringList out;
        for (const auto& [path, what] : files)
            out << path + QLatin1Char(' ') + what;
        return out.join(QLatin1Char('\n')).toStdString();
    };
    const auto library = [&] {
        QStringList out;
        for (const char* table : {"book_novel", "book_novelcontent", "dic_noveltype", "pri_mynovel"}) {
            core::Recordset rs;
            EXPECT_TRUE(rs.open(ctx->DBConnection, QStringLiteral("select count(*) from ") + table));
            out << QString::fromLatin1(table) + QLatin1Char('=') + rs.field(0).toString();
        }
        return out.join(QLatin1Char(' ')).toStdString();
    };
    const auto status = [&] {
        QStringList out;
        for (int panel = 0; panel <= 6; ++panel)
            out << book.statusText(panel);
        return out.join(QLatin1Char('|')).toStdString();
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.where);
        Cancelling watch;
        cancelling = &watch;
        // The files as the way found them and as the dialog found them: what a window on the way writes for its own
        // while it is open (the editor's page) goes when it closes.
        const std::map<QString, QString> filesBefore = files();
        std::map<QString, QString> filesAtDialog;
        std::string statusBefore, libraryBefore;
        qsizetype messages = 0, questions = 0;
        bool came = false;
        {
            const auto answer = whenModal<QFileDialog>([&](QFileDialog& d) {
                came = true;
                watch.owner = d.parentWidget() ? d.parentWidget()->window() : nullptr;
                if (watch.owner)
                    watch.shown = shownIn(*watch.owner);
                statusBefore = status();
                filesAtDialog = files();
                libraryBefore = library();
                messages = sink.messages.size();
                questions = sink.questions.size();
                // As the user cancels: Esc, on the field that has the keys.
                QWidget* at = QApplication::focusWidget();
                QTest::keyClick(at && at->window() == &d ? at : &d, Qt::Key_Escape);
            });
            way.go(*this);
            ASSERT_TRUE(QTest::qWaitFor([&] { return came; }, 20000)) << "no file dialog came";
            EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 30000))
                << "a window on the way stays open";
        }
        cancelling = nullptr;
        EXPECT_EQ(sink.messages.mid(messages).join(QLatin1Char('\n')).toStdString(), "");
        EXPECT_EQ(sink.questions.mid(questions).join(QLatin1Char('\n')).toStdString(), "");
        EXPECT_EQ(status(), statusBefore);
        EXPECT_EQ(watch.changed.join(QLatin1Char('\n')).toStdString(), "");
        std::map<QString, QString> kept = filesAtDialog;
        std::erase_if(kept, [&](const auto& file) { return !filesBefore.count(file.first); });
        std::map<QString, QString> now = files();
        std::erase_if(now, [&](const auto& file) { return !filesBefore.count(file.first) && filesAtDialog.count(file.first); });
        EXPECT_EQ(listed(now), listed(kept));
        EXPECT_EQ(library(), libraryBefore);
    }
}

// 导入本地文件 offers every kind of file it takes (the pictures .png and .webp among them) and 所有文件; several names
// typed together are each imported, also those the chosen filter does not list.
TEST_F(FileDialogs, ImportingLocalFilesTakesEveryNameTypedWhateverTheFilterShows)
{
    const QString folder = dir.file("home/Documents/章节");
    ASSERT_TRUE(QDir().mkpath(folder));
    dir.write("home/Documents/章节/甲.txt", "第一章的正文");
    const QByteArray picture =
        QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000b49444154789c63"
                            "60000200000500017a5eab3f0000000049454e44ae426082");
    dir.write("home/Documents/章节/乙.png", picture);
    dir.write("home/Documents/章节/丙.webp", QByteArray("RIFF\x04\x00\x00\x00WEBP", 12));
    selectNovel();
    QStringList filters;
    bool typed = false;
    const auto answer = whenModal<QFileDialog>([&](QFileDialog& d) {
        filters = d.nameFilters();
        d.setDirectory(folder);
        // The text files only: the list shows 甲.txt alone.
        d.selectNameFilter(QStringLiteral("文本文件(txt) (*.txt)"));
        auto* model = d.findChild<QFileSystemModel*>();
        auto* name = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!model || !name) {
            ADD_FAILURE() << "no list or name field in the file dialog";
            d.reject();
            return;
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return model->rowCount(model->index(folder)) == 1; }, 30000));
        // Put into the field at once, as a user pastes them, the field having the keys; taken by Enter. The list selects
        // the one it shows.
        EXPECT_TRUE(testsupport::focusOn(name, Qt::TabFocusReason));
        name->insert(QStringLiteral("\"甲.txt\" \"乙.png\" \"丙.webp\""));
        typed = name->text() == QStringLiteral("\"甲.txt\" \"乙.png\" \"丙.webp\"");
        QTest::keyClick(name, Qt::Key_Return);
        if (d.isVisible()) {
            ADD_FAILURE() << "the file dialog did not take the names";
            d.reject();
        }
    });
    trigger(cmd::mnuGetLocalFile);
    ASSERT_TRUE(typed);
    ASSERT_FALSE(filters.isEmpty());
    EXPECT_TRUE(filters.first().contains(QStringLiteral("*.png")) && filters.first().contains(QStringLiteral("*.webp")))
        << qPrintable(filters.first());
    EXPECT_TRUE(filters.contains(QStringLiteral("所有文件 (*)"))) << qPrintable(filters.join('|'));
    QStringList titles;
    core::Recordset rs;
    ASSERT_TRUE(rs.open(ctx->DBConnection,
                        "select Title from book_novelcontent where NovelID='000001' order by displayorder, id"));
    for (; !rs.atEnd(); rs.MoveNext())
        titles << rs.field(0).toString();
    // The last name of the answer first, as the import takes them.
    EXPECT_EQ(titles, QStringList({"第1章", "丙", "乙", "甲"}));
}
