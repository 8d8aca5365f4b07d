/*
 * Edits one chapter's title and address and stores them through ChapterCommands. The constructor
 * fills CurContent according to the mode, CheckInput tests the boxes, and cmdOK_Click copies them
 * into CurContent and saves. A search runs beside this: cmdFind_Click starts it, and
 * showSearchResult receives the answer and may fill the address box. setBusy brackets the search,
 * so a start must be followed by exactly one finish.
 */
#include "chapters/ui/frmaddcontent.h"

#include "chapters/chaptercommands.h"
#include "chapters/chaptersearch.h"
#include "chapters/chaptertitles.h"
#include "chapters/ui/dialogbuttons.h"
#include "core/storage/dbaccess.h"
#include "core/library/novelqueries.h"
#include "core/programcontext.h"
#include "core/widgets/windowhelpers.h"
#include "mainwindow/bookwindow.h"
#include "sites/siteaddresses.h"
#include "sites/ui/frmurlselect.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace chapters {

frmAddContent::frmAddContent(core::ProgramContext& ctx, ChapterCommands& commands, QNetworkAccessManager& nam,
                             Mode mode, int position, QWidget* parent)
    : QDialog(parent), ctx_(ctx), commands_(commands), mode_(mode), position_(position),
      search_(new ChapterSearch(nam, this))
{
    auto* basic = new QGroupBox(QStringLiteral("基本信息"), this);
    auto* grid = new QGridLayout(basic);
    grid->addWidget(new QLabel(QStringLiteral("章节标题"), basic), 0, 0);
    txtTitle = new QLineEdit(basic);
    grid->addWidget(txtTitle, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("章节网址"), basic), 1, 0);
    txtUrl = new QLineEdit(basic);
    grid->addWidget(txtUrl, 1, 1);
    cmdFind = new QPushButton(QStringLiteral("搜索"), basic);
    grid->addWidget(cmdFind, 1, 2);
    QHBoxLayout* buttons = DialogButtons::okCancel(this, cmdOK, cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(basic);
    layout->addLayout(buttons);
    resize(520, sizeHint().height());
    core::widgets::SetFormFont(this);
    connect(cmdOK, &QPushButton::clicked, this, &frmAddContent::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmAddContent::reject);
    connect(cmdFind, &QPushButton::clicked, this, &frmAddContent::cmdFind_Click);
    search_->engineAddress = sites::SiteAddresses::searchEngine(ctx_);
    connect(search_, &ChapterSearch::finished, this, &frmAddContent::showSearchResult);
    // A replaceable function, so a caller can supply another way of choosing. This default ignores
    // both arguments and relies on showSearchResult having filled the lists in ctx_ beforehand.
    chooseResult = [this](const QStringList&, const QStringList&) {
        // The search subsystem's chooser shows the chapter results handed over in the program-wide lists.
        sites::frmUrlSelect chooser(ctx_, 2, false, nullptr, this);
        chooser.exec();
        return chooser.chosen ? chooser.chosenUrl : QString();
    };

    // The mode is fixed now.
    const QString novelId = commands_.novelId();
    mainwindow::BookWindow& book = commands_.book();
    // A position outside the list gives id 0 without asking the book: with 12 chapters, positions
    // 0 and 13 both do.
    const qint64 chapterId = position_ >= 1 && position_ <= book.list().count() ? book.chapterIdAt(position_) : 0;
    CurContent.NovelID = novelId;
    NovelName = core::GetNovelName(ctx_, novelId);
    if (mode_ == Mode::Insert) {
        setWindowTitle(QStringLiteral("插入章节"));
        // The new chapter takes the order number of the one it goes before; cmdOK_Click later
        // tells storeNewChapter that this is an insert.
        CurContent.Displayorder = core::ChapterOrderById(ctx_, chapterId);
    } else if (mode_ == Mode::Add) {
        setWindowTitle(QStringLiteral("新增章节"));
        CurContent.Displayorder = core::NextChapterDisplayOrder(ctx_, novelId);
        CurContent.Title = ChapterTitles::GetNextContentTitle(ctx_, novelId, book.list().count() == 0);
    } else {
        setWindowTitle(QStringLiteral("编辑章节属性"));
        CurContent.id = chapterId;
        // This recordset is shared through ctx_, so the fields are copied out at once. If no row
        // is found, the title and address stay blank and NovelID remains that of the open novel.
        core::Recordset& rs = ctx_.SharedRecordset2;
        if (core::OpenRecordset(rs, QStringLiteral("select NovelID, Title, ComeFrom from book_novelcontent where id=?"),
                                ctx_.DBConnection, {chapterId}) &&
            !rs.atEnd()) {
            CurContent.NovelID = core::FieldText(rs.field(0));
            CurContent.Title = core::FieldText(rs.field(1));
            CurContent.ComeFrom = core::FieldText(rs.field(2));
        }
    }
    txtTitle->setText(CurContent.Title);
    txtUrl->setText(CurContent.ComeFrom);
}

// search_ is a child of the dialog, so Qt deletes it and nothing needs to be freed here.
frmAddContent::~frmAddContent() = default;

// Add and Insert need a title or an address; Edit needs a title but lets the address be blank. May
// fill the title box, so callers must read the boxes after this call, not before.
bool frmAddContent::CheckInput()
{
    const QString title = txtTitle->text().trimmed();
    const QString url = txtUrl->text().trimmed();
    if (mode_ != Mode::Edit && title.isEmpty() && url.isEmpty()) {
        ctx_.message(QStringLiteral("请输入章节标题或者章节网址"), core::MessageIcon::Exclamation);
        txtTitle->setFocus();
        return false;
    }
    if (mode_ == Mode::Edit && title.isEmpty()) {
        ctx_.message(ChapterSearch::emptyTitleText(), core::MessageIcon::Exclamation);
        txtTitle->setFocus();
        return false;
    }
    if (url.isEmpty())
        return true;
    // A local file: a drive path as typed on Windows, an absolute path or a file address.
    if ((url.size() > 1 && url.at(1) == u':' && url.at(0).isLetter()) || url.startsWith(u'/') ||
        url.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return true;
    // Empty and local addresses have already returned, as "C:\a.txt" does by its letter and colon;
    // whatever is left must pass as a web address.
    if (!ChapterSearch::CheckContentUrl(url)) {
        ctx_.message(ChapterSearch::invalidAddressText(), core::MessageIcon::Exclamation);
        txtUrl->setFocus();
        return false;
    }
    // Only Add and Insert can get here without a title, since Edit has refused that above.
    if (title.isEmpty())
        txtTitle->setText(ChapterTitles::GetNewContentTitle(ctx_, CurContent.NovelID));
    return true;
}

void frmAddContent::cmdOK_Click()
{
    if (!CheckInput())
        return;
    CurContent.Title = txtTitle->text().trimmed();
    CurContent.ComeFrom = txtUrl->text().trimmed();
    if (mode_ == Mode::Edit) {
        if (!commands_.UpdateNovelContentData(CurContent.id, CurContent.Title, CurContent.ComeFrom))
            return;
    } else {
        // An id of 0 or less means nothing was stored; the dialog then stays open so that the
        // input isn't lost.
        const qint64 id = commands_.storeNewChapter(CurContent.NovelID, CurContent.Title, CurContent.ComeFrom,
                                                    CurContent.Displayorder, mode_ == Mode::Insert);
        if (id <= 0)
            return;
        CurContent.id = id;
        // Insert passes the list position it was opened for; Add passes 0, as it has no chapter to
        // go before.
        commands_.showNewChapter(id, mode_ == Mode::Insert ? position_ : 0);
    }
    accept();
}

std::optional<core::ChapterRecord> frmAddContent::ask(core::ProgramContext& ctx, ChapterCommands& commands,
                                                      QNetworkAccessManager& nam, Mode mode, int position,
                                                      QWidget* parent)
{
    frmAddContent dialog(ctx, commands, nam, mode, position, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.CurContent;
}

// Qt keeps override cursors on a stack, so every call with true needs one with false; an unmatched
// one would leave the wait cursor showing in the whole application.
void frmAddContent::setBusy(bool busy)
{
    cmdFind->setEnabled(!busy);
    cmdOK->setEnabled(!busy);
    cmdCancel->setEnabled(!busy);
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void frmAddContent::cmdFind_Click()
{
    // The button is disabled during a search, but this is a public slot and can be called
    // directly. A second start would also push a second wait cursor.
    if (search_->isSearching())
        return;
    const QString title = txtTitle->text().trimmed();
    if (title.isEmpty()) {
        ctx_.message(ChapterSearch::emptyTitleText(), core::MessageIcon::Exclamation);
        txtTitle->setFocus();
        return;
    }
    if (sites::SiteAddresses::isPlaceholder(search_->engineAddress)) {
        ctx_.message(ChapterSearch::noEngineText(), core::MessageIcon::Exclamation);
        return;
    }
    // The title box can still be edited while the search runs, so the answer is matched against
    // this copy and not against the box.
    searchedTitle_ = txtTitle->text();
    setBusy(true);
    search_->start(search_->requestAddress(NovelName, title));
}

void frmAddContent::showSearchResult(const update::FetchResult& result)
{
    // Done before any return or message below, so the buttons and cursor come back on every
    // outcome.
    setBusy(false);
    // A stopped search was ended by closing the dialog, so it shows no message.
    if (result.stopped)
        return;
    if (!result.ok() || result.bytes.isEmpty()) {
        ctx_.message(ChapterSearch::failedText(searchedTitle_), core::MessageIcon::None);
        return;
    }
    QString charset = result.charset;
    QString refusal;
    const QString page = ChapterSearch::DecodeHtml(result.bytes, charset, &refusal);
    // A filled refusal ends the work before parsing, and its text becomes part of the message.
    if (!refusal.isEmpty()) {
        ctx_.message(ChapterSearch::failedText(searchedTitle_, refusal), core::MessageIcon::Exclamation);
        return;
    }
    QStringList urls, titles;
    const bool blocks = ChapterSearch::parseResults(page, searchedTitle_.trimmed(), urls, titles);
    ctx_.SearchContentUrls = urls;
    ctx_.SearchContentTitles = titles;
    ctx_.SearchResultKind = 2;
    // Results with empty titles don't count: two empty titles lead to the "not found" message,
    // while one filled title among them is enough to open the chooser.
    bool any = false;
    for (const QString& t : std::as_const(titles))
        any = any || !t.isEmpty();
    if (!blocks || !any) {
        ctx_.message(ChapterSearch::notFoundText(), core::MessageIcon::Exclamation);
        return;
    }
    // An empty answer means that no result was taken, and the address already in the box is kept.
    const QString chosen = chooseResult(urls, titles);
    if (!chosen.isEmpty())
        txtUrl->setText(chosen);
}

// Cancel is disabled during a search, but Escape still arrives here. stop() is called whether or
// not a search is running.
void frmAddContent::reject()
{
    // Closing during a search ends it first (quietly).
    search_->stop();
    QDialog::reject();
}

void frmAddContent::closeEvent(QCloseEvent* event)
{
    search_->stop();
    QDialog::closeEvent(event);
}

} // namespace chapters
