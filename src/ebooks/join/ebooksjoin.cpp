/*
 * Registers the novel window's commands for making books, volume pages and contents pages and for
 * importing novels, and runs them when they are chosen. The constructor ties a command to a
 * handler; the handler takes its novel from the key of the selected tree node or list rows, hands
 * the work to a builder or importer, and reports through the status bar and messages. Two flags of
 * the book window are shared by the runs: bIsMakeBook refuses a second build while one goes on,
 * and bIsStop is read by the workers through callbacks. A build started by PrepareEbook has to
 * lower bIsMakeBook and then call EndEbook.
 */
#include "ebooks/join/ebooksjoin.h"

#include "ebooks/chmreader.h"

#include "core/commands/chromenames.h"
#include "core/commands/commandset.h"
#include "core/commands/ebooksnames.h"
#include "core/commands/librarynames.h"
#include "core/commands/runnames.h"
#include "core/commands/toolbarnames.h"
#include "core/commands/windownames.h"
#include "core/storage/dbaccess.h"
#include "core/storage/fileroutines.h"
#include "core/library/libraryfile.h"
#include "core/messagesink.h"
#include "core/library/novelqueries.h"
#include "core/storage/novelrecord.h"
#include "core/system/shell.h"
#include "core/programcontext.h"
#include "core/text/stringroutines.h"
#include "core/widgets/windowhelpers.h"
#include "download/chapterpagewriter.h"
#include "download/novelpagewriter.h"
#include "ebooks/bookcase.h"
#include "ebooks/downnovelrecovery.h"
#include "ebooks/novelchm.h"
#include "ebooks/textbookmaker.h"
#include "ebooks/totalview.h"
#include "ebooks/ui/bookviewer.h"
#include "ebooks/ui/frmbookcase.h"
#include "ebooks/ui/frmchm.h"
#include "ebooks/ui/frmchm2htm.h"
#include "ebooks/ui/frmchmcollection.h"
#include "ebooks/ui/frmgetdownnovel.h"
#include "ebooks/volumepages.h"
#include "mainwindow/bookwindow.h"

#include <QApplication>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

namespace ebooks {

namespace cmd = core::cmd;

namespace {
// Both prefixes are two characters long, and the code relies on it: mid(2) takes the id or code,
// and a key of two characters or fewer names no single novel or category. "栏目15" is the novel with
// id 15; "栏目" alone is the node novels hang under when they have no category.
const QString kNovelKey = QStringLiteral("栏目");
const QString kCategoryKey = QStringLiteral("组别");
// Turned off as a group while a book or a collection is built, and turned on again by EndEbook or
// by the collection dialog's callback.
constexpr core::CommandName kBuildCommands[] = {cmd::mnuBook, cmd::mnuBookTxt, cmd::mnuBookMore, cmd::mnuBackUp};
} // namespace

// Passing the window to QObject makes it the parent that deletes this object. The callbacks set
// below capture this, so they may be called just as long as the object lives.
EbooksJoin::EbooksJoin(core::ProgramContext& ctx, mainwindow::BookWindow& book, QWidget* window, core::CommandSet& set)
    : QObject(window), ctx_(ctx), book_(book), window_(window)
{
    using Handler = void (EbooksJoin::*)();
    // Returns the declaration by reference so that the menu and toolbar places can be chained onto
    // it. The handler pointer is captured by value, because the command runs long after this
    // constructor has returned.
    auto add = [this, &set](core::CommandName name, const char* caption, Handler handler) -> core::CommandDecl& {
        return set.add(name, QString::fromUtf8(caption), [this, handler] { (this->*handler)(); });
    };
    const core::CommandName novel = cmd::mnuNovel;
    const core::CommandName title = cmd::extmnuTitle;
    const core::CommandName more = cmd::mnuBookMore;
    const core::CommandName batch = cmd::extBookBatch;
    add(cmd::mnuMyBooks, "我的书柜(&C)", &EbooksJoin::mnuMyBooks_Click).in(cmd::mnuInfo);
    add(cmd::mnuBook, "制作成电子书(chm格式)", &EbooksJoin::mnuBook_Click).in(novel);
    add(cmd::mnuBookTxt, "制作成电子书(txt格式)", &EbooksJoin::mnuBookTxt_Click).in(novel);
    add(cmd::mnuVolumeText, "生成分卷阅读页", &EbooksJoin::mnuVolumeText_Click).in(more).on(cmd::tbrWebMenu::VolumeGen);
    add(cmd::mnuBookDoc, "制作成Word文档(doc格式)", &EbooksJoin::mnuBookDoc_Click).in(more);
    add(cmd::mnuBookText2, "转换各章节为单独的txt文件", &EbooksJoin::mnuBookText2_Click).in(more);
    add(cmd::mnuVolText2, "转换各分卷为单独的txt文件", &EbooksJoin::mnuVolText2_Click).in(more);
    // 重新生成目录页 of the chapter menu, the reading toolbar's 目录页 and its drop-down item.
    add(cmd::mnuListAgain, "重新生成目录页", &EbooksJoin::mnuListAgain_Click)
        .in(title)
        .on(cmd::tbrWeb::ListHtm)
        .on(cmd::tbrWebMenu::ListPage);
    add(cmd::extBooks, "制作电子书合集", &EbooksJoin::extBooks_Click).in(batch);
    add(cmd::extVolumeFileGen, "生成分卷阅读页", &EbooksJoin::extVolumeFileGen_Click).in(batch);
    add(cmd::extListFileGen, "重新生成目录页", &EbooksJoin::extListFileGen_Click).in(batch);
    // Imports, the decompiler and the overview.
    const core::CommandName inOut = cmd::mnuInOut;
    set.menu(inOut, QStringLiteral("导入/导出")).in(novel);
    add(cmd::mnuGetchm, "导入chm文件", &EbooksJoin::mnuGetchm_Click).in(inOut);
    add(cmd::mnuGetFolder, "导入本地文件夹", &EbooksJoin::mnuGetFolder_Click).in(inOut);
    add(cmd::mnuGetDownNovel, "导入以前下载的小说", &EbooksJoin::mnuGetDownNovel_Click).in(inOut);
    add(cmd::mnuChm2Htm, "反编译chm文件", &EbooksJoin::mnuChm2Htm_Click).in(inOut);
    add(cmd::mnuGetLocalFile, "导入本地文件", &EbooksJoin::mnuGetLocalFile_Click)
        .in(title)
        .on(cmd::tbrWebMenu::GetLocalFile);
    add(cmd::mnuTotalView, "小说总览", &EbooksJoin::mnuTotalView_Click).in(novel).on(cmd::tbrWeb::TotalView);
    // A "[分卷阅读]" link of a contents page whose page is not made yet offers to make them.
    book_.volumeText = [this] { mnuVolumeText_Click(); };
    // The handlers reach the file and folder dialogs through these function members, and take an
    // empty result as a cancelled choice.
    chooseFolder = [this] {
        return core::widgets::BrowseForFolder(window_, ctx_.dialogFolders, QStringLiteral("export-folder"),
                                              QStringLiteral("请选择导出文件的存放文件夹"));
    };
    chooseSourceFolder = [this](const QString& start) {
        return core::widgets::BrowseForFolder(window_, ctx_.dialogFolders, QStringLiteral("import-folder"),
                                              QStringLiteral("浏览文件夹"), start);
    };
    chooseFile = [this](const QString& start, const QString& filter) {
        return core::widgets::ChooseOpenFile(window_, ctx_.dialogFolders, QStringLiteral("chm"), QString(), filter,
                                             start);
    };
    chooseFiles = [this](const QString& start, const QString& filter) {
        return core::widgets::ChooseOpenFiles(window_, ctx_.dialogFolders, QStringLiteral("local-files"), QString(),
                                              filter, start);
    };
    // Categories are shared with the novels: the tree follows a change made in the bookcase.
    categoriesChanged = [this] {
        // The key is kept rather than the index, since refilling the tree can move the node to
        // another position.
        const QString key = book_.tree().selectedKey();
        book_.FillNavTree();
        // A node that has gone with its category is not found and gives a negative index; then the
        // selection is left as the refilled tree has it.
        const int node = book_.tree().indexOfKey(key);
        if (node > 0)
            book_.tree().select(node);
    };
}

void EbooksJoin::mnuMyBooks_Click()
{
    frmBookCase bookcase(ctx_, window_);
    // Handed over before exec, which returns when the dialog is closed, so that changes made
    // inside the dialog reach the tree.
    bookcase.categoriesChanged = categoriesChanged;
    bookcase.exec();
}

// Gives the code of the category the selection belongs to, or an empty string for none. With
// "组别03" selected it is "03"; with a novel selected it is the code of the node above it.
QString EbooksJoin::GetSelectedCategoryCode() const
{
    const QString key = book_.tree().selectedKey();
    if (key.size() <= 2)
        return QString();
    if (key.startsWith(kCategoryKey))
        return key.mid(2);
    // A novel directly under the "栏目" node also comes out empty, because mid(2) of that
    // two-character key leaves nothing.
    const int parent = book_.tree().node(book_.tree().selected()).parent;
    return parent > 0 ? book_.tree().node(parent).key.mid(2) : QString();
}

// Checks the selection and, if a book can be made of it, puts the window into its building state
// and returns the novel's id. The checks come before any state is changed, so after an empty
// result the caller has nothing to undo and nothing more to tell. After an id the caller owes one
// EndEbook, with bIsMakeBook lowered first.
QString EbooksJoin::PrepareEbook()
{
    const QString key = book_.tree().selectedKey();
    if (key.size() == 2) {
        ctx_.message(QStringLiteral("请选择具体的小说"));
        return QString();
    }
    // Catches a selected category: its key is longer than two characters and so passes the test
    // above.
    if (!key.startsWith(kNovelKey)) {
        ctx_.message(QStringLiteral("请在左边的导航栏中选择具体的小说名再进行制作电子书"));
        return QString();
    }
    // The list shows the chapters of the selected novel, so no rows means there is nothing to put
    // into a book.
    if (book_.list().count() == 0) {
        ctx_.message(QStringLiteral("没有章节"));
        return QString();
    }
    const QString novelId = key.mid(2);
    // Its pages would be read and staged by a path the id makes.
    if (!core::IsWellFormedNovelID(novelId)) {
        ctx_.message(core::MalformedNovelIdMessage(novelId), core::MessageIcon::Exclamation);
        return QString();
    }
    // From here on the window is changed: flag, commands, status text and wait cursor are what
    // EndEbook puts back.
    book_.bIsMakeBook = true;
    for (const core::CommandName name : kBuildCommands)
        book_.commands().setEnabled(name, false);
    core::Recordset rs;
    core::OpenRecordset(rs, QStringLiteral("select NovelName from book_novel where NovelID=?"), ctx_.DBConnection,
                        {novelId});
    book_.setStatusText(1, QStringLiteral("正在制作电子书《") + core::FieldText(rs.field(0)) +
                               QStringLiteral("》，请稍候..."));
    // Override cursors are stacked in Qt, so this one needs exactly one restore, which EndEbook
    // makes.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    return novelId;
}

// Undoes what PrepareEbook set up. It is to be called once for each successful PrepareEbook, as a
// further call would take away an override cursor that belongs to someone else.
void EbooksJoin::EndEbook()
{
    // While the flag is up the build counts as running and nothing is restored; that is why
    // callers lower it first.
    if (book_.bIsMakeBook)
        return;
    book_.setStatusText(1, QString());
    QApplication::restoreOverrideCursor();
    for (const core::CommandName name : kBuildCommands)
        book_.commands().setEnabled(name, true);
    // Comes after the blanket enabling above, so that whatever it decides for the current
    // selection is what stands.
    book_.EnableButton();
}

// Runs one text build from start to end for the handlers below. The mode is a TextBookMaker::Mode
// passed as an int, and the folder is left empty by the modes that make a single file. False
// covers a build already running, a refused selection and a build that was not finished.
bool EbooksJoin::makeTextBook(int mode, const QString& folder, QString* file)
{
    if (book_.bIsMakeBook)
        return false;
    // Cleared before the start, as a stop left from an earlier run would end this one through the
    // callback given to the maker.
    book_.bIsStop = false;
    const QString novelId = PrepareEbook();
    if (novelId.isEmpty())
        return false;
    TextBookMaker maker(
        ctx_, [this](const QString& text) { book_.setStatusText(1, text); }, [this] { return book_.bIsStop; });
    const TextBookMaker::Result result =
        maker.MakeTextBook(novelId, TextBookMaker::Mode(mode), GetSelectedCategoryCode(), folder);
    // The order matters: EndEbook returns without restoring anything while this flag is still up.
    book_.bIsMakeBook = false;
    EndEbook();
    // Filled in whether or not the build was done, so callers look at the return value before
    // using the name.
    if (file)
        *file = result.file;
    return result.done;
}

void EbooksJoin::mnuBookTxt_Click()
{
    QString file;
    if (!makeTextBook(int(TextBookMaker::Mode::Text), QString(), &file))
        return;
    // Without a desktop program to open it the file still stands: the message says where it was written.
    BookViewer::open(ctx_, window_, file, BookViewer::Purpose::Built);
}

void EbooksJoin::mnuBookDoc_Click()
{
    QString file;
    // The build runs first, and the question follows only when it succeeded and there is a sink to
    // ask through; otherwise the file is left unopened.
    if (makeTextBook(int(TextBookMaker::Mode::Document), QString(), &file) && ctx_.messageSink &&
        ctx_.messageSink->ask(QStringLiteral("小说已制作到") + file + QStringLiteral("，是否打开此文件")))
        ctx_.shellOpen(file);
}

void EbooksJoin::mnuBookText2_Click()
{
    // makeTextBook tests this too, but testing here spares the user a folder dialog for a build
    // that would be refused.
    if (book_.bIsMakeBook)
        return;
    const QString folder = chooseFolder();
    if (folder.isEmpty())
        return;
    if (makeTextBook(int(TextBookMaker::Mode::Chapters), folder, nullptr) && ctx_.messageSink &&
        ctx_.messageSink->ask(QStringLiteral("相应各章节txt文件制作完成，已存入到\"") + folder +
                              QStringLiteral("\"目录下，是否打开此目录")))
        ctx_.shellOpen(folder);
}

// Does not go through PrepareEbook: a selection that is no novel with chapters is passed over
// without a message, and there is no wait cursor. The run raises bIsMakeBook all the same, so no
// other build can start beside it.
void EbooksJoin::mnuVolText2_Click()
{
    const QString key = book_.tree().selectedKey();
    if (!key.startsWith(kNovelKey) || key.size() <= 2 || book_.list().count() == 0 || book_.bIsMakeBook)
        return;
    // Tested ahead of the folder dialog, so that an id that will be refused does not cost the user
    // a choice first.
    if (!core::IsWellFormedNovelID(key.mid(2))) {
        ctx_.message(core::MalformedNovelIdMessage(key.mid(2)), core::MessageIcon::Exclamation);
        return;
    }
    const QString folder = chooseFolder();
    if (folder.isEmpty())
        return;
    // Turned off for the length of the run so that these commands cannot remove chapters while
    // their text is being read.
    const core::CommandName deleteCommands[] = {cmd::extTitleDel, cmd::mnuDelete};
    book_.bIsMakeBook = true;
    book_.bIsStop = false;
    for (const core::CommandName name : deleteCommands)
        book_.commands().setEnabled(name, false);
    TextBookMaker maker(
        ctx_, [this](const QString& text) { book_.setStatusText(1, text); }, [this] { return book_.bIsStop; });
    const TextBookMaker::Result result = maker.MakeVolumeTexts(key.mid(2), folder);
    for (const core::CommandName name : deleteCommands)
        book_.commands().setEnabled(name, true);
    book_.bIsMakeBook = false;
    book_.EnableButton();
    // A stopped or failed conversion leaves no progress text standing beside the message that told the failure.
    if (!result.done)
        book_.setStatusText(1, QString());
    if (result.done && ctx_.messageSink &&
        ctx_.messageSink->ask(QStringLiteral("相应各分卷txt文件制作完成，已存入到\"") + folder +
                              QStringLiteral("\"目录下，是否打开此目录")))
        ctx_.shellOpen(folder);
}

// Collects the ids of the selected list rows that are novels, in list order. A row "栏目15" gives
// "15", while a chapter row such as "章节15" is passed over, so a list of chapters gives an empty
// result.
QStringList EbooksJoin::selectedNovels() const
{
    QStringList ids;
    // List rows are numbered from 1, so the last one is count() itself.
    for (int p = 1; p <= book_.list().count(); ++p) {
        const QString key = book_.list().keyAt(p);
        if (book_.isRowSelected(p) && key.startsWith(kNovelKey) && key.size() > 2)
            ids << key.mid(2);
    }
    return ids;
}

// Unlike the text builds, this one finishes in a callback. Each way out between PrepareEbook and
// BuildChm therefore calls end() itself, and once BuildChm has been started the callback does it.
void EbooksJoin::mnuBook_Click()
{
    if (book_.bIsMakeBook)
        return;
    book_.bIsStop = false;
    const QString novelId = PrepareEbook();
    if (novelId.isEmpty())
        return;
    // Captures nothing but this, so the copy kept by the build's callback stays usable after this
    // method has returned.
    auto end = [this] {
        book_.bIsMakeBook = false;
        EndEbook();
    };
    const bool unreadOnly = ctx_.settings.bIsNotReadChm == QLatin1String("1");
    bool ok = false;
    // ok tells an empty list from a failed read: the message below belongs to a novel that was
    // read and has no chapters to offer. end() runs before it, so the message does not appear
    // under the wait cursor.
    if (NovelChm::Chapters(ctx_, novelId, unreadOnly, &ok).isEmpty()) {
        end();
        if (ok)
            ctx_.message(unreadOnly ? QStringLiteral("您在设置中选择了只处理未读章节，此小说没有未读章节")
                                    : QStringLiteral("没有章节"));
        return;
    }
    const QString folder = ctx_.ebookFolder();
    if (!core::FolderExists(folder)) {
        end();
        ctx_.message(QStringLiteral("电子书输出目录不存在，请在设置中重新设定电子书输出目录"));
        return;
    }
    core::NovelRecord rec;
    core::LoadNovelRecord(ctx_, novelId, rec);
    const QString output = ChmBuild::OutputFile(core::widgets::AddBackslash(folder), rec.NovelName);
    // Set ahead of the dialog below, whose call passes no novel id.
    ctx_.CurrentNovelID = novelId;
    if (ctx_.settings.bIsChmDefine == QLatin1String("1")) {
        // The wait cursor is lifted for the dialog and set again whatever the answer, so that the
        // restore in EndEbook still has one to take away.
        QApplication::restoreOverrideCursor();
        const bool build = frmChm::ask(ctx_, window_);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (!build) {
            end();
            return;
        }
    }
    // Read now and kept by the callback: the window stays usable during the build, and another
    // node may be selected by the time it ends.
    const QString code = GetSelectedCategoryCode();
    NovelChm builder(
        ctx_, [this](const QString& text) { book_.setStatusText(1, text); }, [this] { return book_.bIsStop; });
    // The window goes on while the compiler runs; bIsMakeBook keeps the build commands refused until it ends.
    builder.BuildChm(novelId, rec.NovelName, rec.Author, rec.Brief, output, rec.BookImg,
                     [this, end, rec, code, output](ChmBuild::Outcome outcome) {
                         // The window is released for every outcome; the bookcase row and the
                         // viewer follow only for a finished file.
                         end();
                         if (outcome != ChmBuild::Outcome::Done)
                             return;
                         Bookcase(ctx_).AddEbookRow(rec.NovelName, code, rec.Author, output);
                         BookViewer::open(ctx_, window_, output, BookViewer::Purpose::Built);
                     });
}

// Offers a name for the collection and leaves the building to the dialog, which reports its start
// and end through setBuilding.
void EbooksJoin::extBooks_Click()
{
    if (book_.list().count() == 0 || book_.bIsMakeBook)
        return;
    const QString key = book_.tree().selectedKey();
    QString prefill = QStringLiteral("小说合集");
    // A novel's name is fetched from the database, because its node text can carry the unread
    // count, as in "name(3)". A category's node text is used as it stands, and anything else keeps
    // the general name.
    if (key.startsWith(kNovelKey) && key.size() > 2)
        prefill = core::GetNovelName(ctx_, key.mid(2)) + QStringLiteral("合集");
    else if (key.size() > 2)
        prefill = book_.tree().node(book_.tree().selected()).text + QStringLiteral("合集");
    frmChmCollection dialog(ctx_, prefill, selectedNovels(), book_.list().count(), window_);
    // Does for the dialog what PrepareEbook and EndEbook do for a single book, without the cursor
    // and status text. bIsStop is cleared at the start only, so a stop asked for during the build
    // remains readable.
    dialog.setBuilding = [this](bool building) {
        book_.bIsMakeBook = building;
        if (building)
            book_.bIsStop = false;
        for (const core::CommandName name : kBuildCommands)
            book_.commands().setEnabled(name, !building);
        if (!building)
            book_.EnableButton();
    };
    dialog.stopRequested = [this] { return book_.bIsStop; };
    dialog.exec();
}

// Puts the flags and commands of a volume-page run around the work. It does not test bIsMakeBook,
// so callers do that first. The work is finished when this returns and hands back its results
// through the variables it captured.
void EbooksJoin::asVolumeRun(const std::function<void()>& work)
{
    const core::CommandName deleteCommands[] = {cmd::extTitleDel, cmd::mnuDelete, cmd::Toolbar1::Delete};
    book_.bIsStop = false;
    book_.bIsMakeBook = true;
    for (const core::CommandName name : deleteCommands)
        book_.commands().setEnabled(name, false);
    work();
    for (const core::CommandName name : deleteCommands)
        book_.commands().setEnabled(name, true);
    book_.bIsMakeBook = false;
    book_.EnableButton();
}

// Makes the volume pages of the selected novel, from the menu or from a contents page link through
// book_.volumeText. A stop is told in the status bar alone, a failure clears the progress text,
// and a finished run also shows a message with the chapters left out.
void EbooksJoin::mnuVolumeText_Click()
{
    const QString key = book_.tree().selectedKey();
    if (!key.startsWith(kNovelKey) || key.size() <= 2 || book_.list().count() == 0 || book_.bIsMakeBook)
        return;
    bool stopped = false;
    bool written = true;
    QStringList leftOut;
    asVolumeRun([&] {
        VolumePages pages(
            ctx_, [this](const QString& text) { book_.setStatusText(1, text); }, [this] { return book_.bIsStop; });
        written = pages.MakeVolumePages(key.mid(2), &stopped, &leftOut);
    });
    // A stopped run is kept apart from a failed one here, whatever MakeVolumePages returned for
    // it.
    if (!written && !stopped) {
        book_.setStatusText(1, QString()); // the failure has been told
        return;
    }
    const QString done = stopped ? QStringLiteral("停止分卷页的生成") : QStringLiteral("分卷阅读页完成");
    book_.setStatusText(1, done);
    if (!stopped)
        ctx_.message(withLeftOut(done, leftOut), core::MessageIcon::Information);
}

// Adds the left-out chapters on a new line under the finishing text; with none, the text is
// returned unchanged.
QString EbooksJoin::withLeftOut(const QString& done, const QStringList& leftOut)
{
    return leftOut.isEmpty() ? done
                             : done + QLatin1Char('\n') +
                                   NovelChm::LeftOutMessage(leftOut, QStringLiteral("分卷阅读页未收入%1个章节"));
}

// Makes the volume pages of the selected novels one after another, within a single asVolumeRun, so
// the commands stay off between two novels as well. The first stop or failure ends the batch;
// pages made for earlier novels are kept.
void EbooksJoin::extVolumeFileGen_Click()
{
    if (book_.list().count() == 0 || book_.bIsMakeBook)
        return;
    const QStringList ids = selectedNovels();
    bool stopped = false;
    bool written = true;
    QStringList leftOut;
    asVolumeRun([&] {
        VolumePages pages(
            ctx_, [this](const QString& text) { book_.setStatusText(1, text); }, [this] { return book_.bIsStop; });
        for (const QString& id : ids) {
            // Lets waiting events in before the flag is read, so that a stop asked for between two
            // novels is seen before the next begins.
            ctx_.yieldEvents();
            QStringList missing;
            // With a stop already asked for, the novel is not begun. Otherwise the comma
            // expression makes its pages, keeps the result in written, and lets stopped alone
            // decide the condition; a failure is tested further down.
            if (book_.bIsStop || (written = pages.MakeVolumePages(id, &stopped, &missing), stopped)) {
                stopped = true;
                return;
            }
            // Named with their novel: several novels are made at once.
            const QString novel = QStringLiteral("《") + core::GetNovelName(ctx_, id) + QStringLiteral("》");
            for (const QString& title : std::as_const(missing))
                leftOut << novel + title;
            if (!written)
                return;
        }
    });
    if (stopped) {
        book_.setStatusText(1, QStringLiteral("停止分卷页的生成"));
        return;
    }
    if (!written) {
        book_.setStatusText(1, QString());
        return;
    }
    ctx_.message(withLeftOut(QStringLiteral("分卷页生成完成"), leftOut), core::MessageIcon::Information);
}

// Writes the contents page anew from the stored record, and gives false when the record cannot be
// loaded.
bool EbooksJoin::writeListPage(const QString& novelId)
{
    core::NovelRecord rec;
    if (!core::LoadNovelRecord(ctx_, novelId, rec))
        return false;
    // Declared before the writer that is given it, so that it is also destroyed after it.
    download::ChapterPageWriter pages(ctx_);
    download::NovelPageWriter writer(ctx_, pages);
    return writer.WriteListPage(rec);
}

void EbooksJoin::mnuListAgain_Click()
{
    const QString key = book_.tree().selectedKey();
    if (!key.startsWith(kNovelKey) || key.size() <= 2)
        return;
    writeListPage(key.mid(2));
    // -1 is the index of no node, so the node clicked again below cannot be taken for the one
    // already shown, and the new page is loaded.
    book_.CurNodeIndex = -1;
    book_.tvwBar_NodeClick(book_.tree().selected());
}

void EbooksJoin::extListFileGen_Click()
{
    if (book_.list().count() == 0)
        return;
    for (const QString& id : selectedNovels())
        writeListPage(id);
    ctx_.message(QStringLiteral("目录页生成完成"), core::MessageIcon::Information);
}

// ---------------------------------------------------------------------------------------------------------------
// Imports, the help-file unpacker and the overview

namespace {

// Files that could not be imported, named once at the end.
void reportSkipped(core::ProgramContext& ctx, const QStringList& skipped)
{
    // An empty list says nothing, so the import handlers call this without a test of their own.
    if (!skipped.isEmpty())
        ctx.message(QStringLiteral("以下文件无法导入：\n") + skipped.join(QLatin1Char('\n')));
}
} // namespace

// The callbacks common to the imports. They are returned by value, so a handler can add its own,
// such as novelCreated or chapterAdded, before it makes the importer. stopRequested reads bIsStop
// at the moment it is asked.
NovelImporter::Hooks EbooksJoin::importHooks()
{
    NovelImporter::Hooks hooks;
    hooks.status = [this](const QString& text) { book_.setStatusText(1, text); };
    hooks.yield = [this] { ctx_.yieldEvents(); };
    hooks.stopRequested = [this] { return book_.bIsStop; };
    return hooks;
}

// Adds an imported novel to the tree and returns its index without selecting it. With id "15" and
// code "03" the node "栏目15" goes under "组别03".
int EbooksJoin::addNovelNode(const QString& NovelID, const QString& name, const QString& code)
{
    mainwindow::NavTreeModel& tree = book_.tree();
    // An empty code, or one whose category is not in the tree, falls back to the "栏目" node; if
    // that is missing too, qMax puts the novel under node 0.
    int parent = code.isEmpty() ? -1 : tree.indexOfKey(kCategoryKey + code);
    if (parent < 0)
        parent = tree.indexOfKey(kNovelKey);
    const int node = tree.add(qMax(parent, 0), kNovelKey + NovelID, name, QStringLiteral("Book"));
    book_.SetChangeTreeViewText(node); // the imported chapters' unread count, as an update shows it
    return node;
}

void EbooksJoin::mnuGetchm_Click()
{
    // The importer reads this flag through its hooks, so a stop left from an earlier run has to be
    // cleared first.
    book_.bIsStop = false;
    const QString path = chooseFile(ctx_.theDir + QStringLiteral("chm"), QStringLiteral("chm文件(*.chm)"));
    // A cancelled choice is a cancel, not a bad file: nothing is said.
    if (path.isEmpty())
        return;
    if (!QFileInfo(path).isFile()) {
        ctx_.message(QStringLiteral("无此文件"));
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString code = GetSelectedCategoryCode();
    NovelImporter importer(ctx_, importHooks());
    const NovelImporter::Result r = importer.ImportChm(path, code);
    if (r.NovelID.isEmpty() && !r.error.isEmpty()) {
        // Refused before any row (a damaged or unreadable help file), or failed and undone: said, not left to the
        // status bar alone.
        QApplication::restoreOverrideCursor();
        book_.setStatusText(1, NovelImporter::UnfinishedStatus(r));
        ctx_.message(r.error);
        return;
    }
    if (!r.NovelID.isEmpty()) {
        // A collection makes a novel of each of its novels; the first is shown.
        for (const auto& [id, name] : r.novels)
            addNovelNode(id, name, code);
        // Looked up by key once all the nodes are in, since adding a node can move those after it.
        const int node = book_.tree().indexOfKey(kNovelKey + r.NovelID);
        book_.EnableButton();
        // While a download runs the new nodes are added, but the user's selection stays where it
        // is.
        if (!book_.bIsDownloading)
            book_.selectAndShowNode(node);
        book_.setStatusText(1, r.done ? QStringLiteral("chm文件导入完成") : NovelImporter::UnfinishedStatus(r));
    }
    // Restored before the messages, so that none of them is shown under the wait cursor.
    QApplication::restoreOverrideCursor();
    // A collection's later novel that failed (and was undone) after earlier ones were stored.
    if (!r.error.isEmpty())
        ctx_.message(r.error);
    if (!r.missing.isEmpty())
        ctx_.message(NovelImporter::MissingChaptersMessage(r.chapters, r.missing));
    if (!r.refused.isEmpty() && !r.NovelID.isEmpty())
        ctx_.message(ChmReader::RefusedEntriesText(r.refused));
    reportSkipped(ctx_, r.skipped);
}

void EbooksJoin::mnuGetFolder_Click()
{
    book_.bIsStop = false;
    const QString folder = chooseSourceFolder(ctx_.ProgramFolder);
    if (folder.isEmpty())
        return;
    const QString code = GetSelectedCategoryCode();
    NovelImporter::Hooks hooks = importHooks();
    // Called while the import is still running: the novel gets its node and is selected before its
    // chapters are all stored. That is why its count is refreshed and its list reloaded after
    // ImportFolder returns.
    hooks.novelCreated = [this, code](const QString& id, const QString& name) {
        book_.tree().select(addNovelNode(id, name, code));
    };
    NovelImporter importer(ctx_, hooks);
    const NovelImporter::Result r = importer.ImportFolder(folder, code);
    // No id means no novel was kept. The tree is refilled if an import was undone, and a result
    // without an error text ends without a message.
    if (r.NovelID.isEmpty()) {
        // A failed import was undone: the node shown for it goes with it.
        if (r.undone)
            book_.FillNavTree();
        if (!r.error.isEmpty()) {
            book_.setStatusText(1, NovelImporter::UnfinishedStatus(r));
            ctx_.message(r.error);
        }
        return;
    }
    book_.SetChangeTreeViewText(book_.tree().indexOfKey(kNovelKey + r.NovelID)); // its unread count
    book_.CurNodeIndex = -1;
    book_.tvwBar_NodeClick(book_.tree().selected());
    book_.setStatusText(1, r.done ? QStringLiteral("导入完成") : NovelImporter::UnfinishedStatus(r));
    if (!r.error.isEmpty())
        ctx_.message(r.error); // failed, and its undo is left to the next start
    reportSkipped(ctx_, r.skipped);
}

// Shows one newly stored chapter by adding its row and raising the unread count by one, without
// reloading the list. It works on the selected node, which has to be the novel being imported
// into.
void EbooksJoin::showAddedChapter(qint64 id)
{
    core::Recordset rs;
    if (!core::OpenRecordset(rs,
                             QStringLiteral("select Title, DownDate, DownTime, ComeFrom, WordNums from "
                                            "book_novelcontent where ID=?"),
                             ctx_.DBConnection, {id}) ||
        rs.atEnd())
        return;
    mainwindow::ListRow row;
    row.key = QStringLiteral("章节") + QString::number(id);
    row.picture = QStringLiteral("NotRead");
    row.bold = true;
    // The cells are title, date with time, source, an empty one and the word count. left(5)
    // shortens a time such as 14:05:33 to 14:05.
    row.cells = {core::FieldText(rs.field(0)),
                 core::FieldText(rs.field(1)) + QLatin1Char(' ') + core::FieldText(rs.field(2)).left(5),
                 core::FieldText(rs.field(3)), QString(), core::FieldText(rs.field(4))};
    mainwindow::BookListModel& list = book_.list();
    // Rows count from 1, so count() + 1 puts the chapter after the last one.
    list.insertListRow(list.count() + 1, row);

    // The node shows the novel's name and its unread count in parentheses.
    mainwindow::NavTreeModel& tree = book_.tree();
    const int node = tree.selected();
    const QString name = core::GetNovelName(ctx_, book_.selectedNovelId());
    // The name is cut off first so that parentheses inside it are not read as the count. For
    // "书(上)(3)" with the name "书(上)" the rest is "(3)", and the node becomes "书(上)(4)"; with no
    // count the unread number starts at 1.
    const QString rest = tree.node(node).text.mid(name.size());
    int unread = 0;
    if (!rest.isEmpty() && rest.contains(QLatin1Char('(')) && rest.contains(QLatin1Char(')')))
        unread = core::GetBetween(rest, QStringLiteral("("), QStringLiteral(")")).toInt();
    ++unread;
    tree.setText(node, name + QLatin1Char('(') + QString::number(unread) + QLatin1Char(')'));
    tree.setBold(node, true);
    book_.setStatusText(4, QString::number(list.count()) + QStringLiteral("篇章节,") + QString::number(unread) +
                               QStringLiteral("篇未读"));
}

void EbooksJoin::mnuGetLocalFile_Click()
{
    const QString key = book_.tree().selectedKey();
    if (!key.startsWith(kNovelKey) || key.size() <= 2)
        return;
    // The first choice opens in the folder from the settings, later ones in the folder of the last
    // chosen files.
    const QString start = lastLocalFolder_.isEmpty() ? ctx_.settings.NovelChmPath : lastLocalFolder_;
    const QStringList paths = chooseFiles(
        start,
        // Every picture the import takes is a chapter: the common ones are offered, the rest under 所有文件.
        QStringLiteral("本地文件(txt,htm,html,jpg,jpeg,gif,bmp,png,webp) "
                       "(*.txt *.htm *.html *.jpg *.jpeg *.gif *.bmp *.png *.webp);;"
                       "文本文件(txt) (*.txt);;web文件(htm,html) (*.htm *.html);;"
                       "图片文件(jpg,jpeg,gif,bmp,png,webp) (*.jpg *.jpeg *.gif *.bmp *.png *.webp);;所有文件 (*)"));
    if (paths.isEmpty())
        return;
    // The next choice opens where this one began.
    lastLocalFolder_ = QFileInfo(paths.first()).absolutePath();
    NovelImporter::Hooks hooks = importHooks();
    // Each stored file appears in the list at once, so the last row after the import is the last
    // chapter added.
    hooks.chapterAdded = [this](qint64 id) { showAddedChapter(id); };
    NovelImporter importer(ctx_, hooks);
    const NovelImporter::Result r = importer.ImportLocalFiles(key.mid(2), paths);
    const int last = book_.list().count();
    // Selects that chapter alone and scrolls to it, as if it had been clicked. Without a stored
    // chapter the user's selection is left as it was.
    if (r.chapters > 0 && last > 0) {
        book_.clearListSelection();
        book_.selectRow(last, true);
        book_.setCurrentRow(last);
        emit book_.scrollToRow(last);
        book_.ListView1_ItemClick();
    }
    // Files stored before a failure (a full disk) stay; the failure is told, in the status bar too.
    if (!r.error.isEmpty()) {
        book_.setStatusText(1, NovelImporter::UnfinishedStatus(r));
        ctx_.message(r.error);
    }
    reportSkipped(ctx_, r.skipped);
}

void EbooksJoin::mnuGetDownNovel_Click()
{
    DownNovelRecovery recovery(ctx_);
    const QStringList folders = recovery.OrphanFolders();
    // Needs its own answer: none_of is true for an empty list, so the test below would otherwise
    // give the text meant for folders with nothing to offer.
    if (folders.isEmpty()) {
        ctx_.message(QStringLiteral("无以前下载的小说"));
        return;
    }
    // Folders that hold neither a contents page nor chapter pages would make an empty list: say why instead.
    if (std::none_of(folders.cbegin(), folders.cend(),
                     [&](const QString& f) { return !recovery.OfferedName(f).isEmpty(); })) {
        ctx_.message(DownNovelRecovery::NothingToOfferText(folders));
        return;
    }
    // The tree is refilled from the database only when the dialog reports success, as it gives
    // back no ids to add nodes for.
    if (frmGetDownNovel::ask(ctx_, folders, window_))
        book_.FillNavTree();
}

void EbooksJoin::mnuChm2Htm_Click()
{
    frmChm2Htm dialog(ctx_, window_);
    dialog.exec();
}

void EbooksJoin::mnuTotalView_Click()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TotalView view(
        ctx_, [this](const QString& text) { book_.setStatusText(1, text); }, [this] { ctx_.yieldEvents(); });
    // Returns the path of the written page, or an empty string, in which case the viewer stays on
    // its present page. The status text and cursor are put back either way.
    const QString page = view.Write();
    if (!page.isEmpty())
        emit book_.navigate(QUrl::fromLocalFile(page));
    book_.setStatusText(1, QString());
    QApplication::restoreOverrideCursor();
}

} // namespace ebooks
