/*
 * Turns leftover six-digit folders under chm/ back into novels or deletes them, with the novel
 * table deciding whether a folder is free. RestoreNovel adds the novel row, moves the chapter
 * files to temporary names, then to names made from the ids of their new rows, and finally
 * rewrites the contents page. When that page gives no links, the folder's numbered pages supply
 * the chapters and a new contents page is written. A chapter row that cannot be stored is passed
 * over and the rest goes on.
 */
#include "ebooks/downnovelrecovery.h"

#include "core/text/charactercount.h"
#include "core/storage/dbaccess.h"
#include "core/storage/fileroutines.h"
#include "core/library/novelqueries.h"
#include "core/storage/novelrecord.h"
#include "core/html/pagetitle.h"
#include "core/html/htmldocument.h"
#include "core/programcontext.h"
#include "core/text/stringroutines.h"
#include "core/text/webroutines.h"
#include "download/chapterpagewriter.h"
#include "download/novelpagewriter.h"
#include "ebooks/chmreader.h"
#include "ebooks/novelimporter.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace ebooks {

namespace {
constexpr int kMaxTitle = 250;
constexpr int kMaxName = 50;

// A name in the folder that no file has, for a page on its way to its new name (n counts the names tried).
QString freeTempName(const QString& folder, int& n)
{
    // The caller keeps n between calls, so each search goes on after the last number tried instead
    // of starting again at 1.
    QString temp;
    do
        temp = folder + QStringLiteral("/.restore-") + QString::number(++n) + QStringLiteral(".part");
    while (QFileInfo::exists(temp));
    return temp;
}
} // namespace

DownNovelRecovery::DownNovelRecovery(core::ProgramContext& ctx) : ctx_(ctx) {}

bool DownNovelRecovery::isRecoverableName(const QString& folder)
{
    // The paths to restore or delete are built from this name. Six ASCII digits leave no room for
    // a separator or "..", and an empty name, which would mean chm/ itself, fails too.
    if (folder.size() != 6)
        return false;
    for (const QChar c : folder)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

QString DownNovelRecovery::folderPath(const QString& folder) const
{
    return ctx_.theDir + QStringLiteral("chm/") + folder;
}

bool DownNovelRecovery::owned(const QString& folder) const
{
    // The answer true on a failed query makes RestoreNovel and DeleteFolder refuse, so a database
    // error cannot lead to a folder being deleted or claimed twice.
    core::Recordset rs;
    if (!core::OpenRecordset(rs, QStringLiteral("SELECT NovelID FROM book_novel WHERE NovelID=?"), ctx_.DBConnection,
                             {folder}))
        return true; // unknown: treat as taken
    return !rs.atEnd();
}

QStringList DownNovelRecovery::OrphanFolders(bool* queryFailed) const
{
    if (queryFailed)
        *queryFailed = false;
    QStringList out;
    QStringList folders;
    // When chm/ cannot be listed the result is empty as well, but *queryFailed stays false: it
    // speaks of the novel table alone.
    if (!core::ListSubFolders(ctx_.theDir + QStringLiteral("chm"), QStringLiteral("*.*"), folders))
        return out;
    core::Recordset rs;
    if (!core::OpenRecordset(rs, QStringLiteral("SELECT NovelID FROM book_novel"), ctx_.DBConnection)) {
        if (queryFailed)
            *queryFailed = true;
        return out;
    }
    // All ids are read once into a set, so the folders are tested without a query for each.
    QSet<QString> ids;
    for (; !rs.atEnd(); rs.MoveNext())
        ids.insert(rs.field(0).toString());
    for (const QString& f : folders)
        if (isRecoverableName(f) && !ids.contains(f))
            out << f;
    return out;
}

QString DownNovelRecovery::GetListPageTitle(const QString& folder) const
{
    const QString text =
        core::ReadPageFile(core::ResolveFileNameCase(folderPath(folder) + QStringLiteral("/List.htm")));
    if (text.isEmpty())
        return QString();
    return core::ListPageName(text);
}

QString DownNovelRecovery::OfferedName(const QString& folder) const
{
    const QString title = GetListPageTitle(folder);
    if (!title.isEmpty())
        return title;
    return ChapterPages(folder).isEmpty() ? QString() : QStringLiteral("未命名小说") + folder;
}

QList<qint64> DownNovelRecovery::ChapterPages(const QString& folder) const
{
    QList<qint64> ids;
    // Eighteen digits at most keep the number within qint64, whose largest value has nineteen, so
    // the conversion below cannot overflow. List.htm does not match, and empty files are passed
    // over.
    static const QRegularExpression page(QStringLiteral("^([0-9]{1,18})\\.htm$"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (const QFileInfo& file : QDir(folderPath(folder)).entryInfoList(QDir::Files)) {
        const QRegularExpressionMatch m = page.match(file.fileName());
        if (m.hasMatch() && file.size() > 0)
            ids << m.captured(1).toLongLong();
    }
    // Sorted as numbers: by name, 10.htm would come before 9.htm.
    std::sort(ids.begin(), ids.end());
    return ids;
}

QString DownNovelRecovery::NothingToOfferText(const QStringList& folders)
{
    return QStringLiteral("无以前下载的小说：找到%1个没有对应小说的文件夹，但其中既没有目录页List.htm，"
                          "也没有章节页面，没有可以导入的内容。")
               .arg(folders.size()) +
           core::NamedLines(folders);
}

bool DownNovelRecovery::GetLinks(const QString& html, QStringList& urls, QStringList& titles)
{
    const core::HtmlDocument doc(html);
    const QList<core::HtmlElement> links = doc.links();
    // Without links the caller's lists are left as they were, not cleared.
    if (links.isEmpty())
        return false;
    urls.clear();
    titles.clear();
    for (const core::HtmlElement& link : links) {
        QString title = core::TitleFromPage(link.innerText());
        title.truncate(core::WholeCut(title, kMaxTitle));
        QString address = link.href();
        // The longer form has to go first: from "about:blank5.htm" this leaves "5.htm", while
        // removing "about:" first would leave "blank5.htm".
        address.remove(QStringLiteral("about:blank"));
        address.remove(QStringLiteral("about:"));
        // Each link adds one item to both lists, even when its title or address is empty, so the
        // same index in both means the same link.
        titles << title.trimmed();
        urls << address.trimmed();
    }
    return true;
}

bool DownNovelRecovery::RestoreNovel(const QString& folder, const QString& title)
{
    if (!isRecoverableName(folder) || owned(folder))
        return false;
    const QString novelFolder = folderPath(folder);
    const QString listPath = core::ResolveFileNameCase(novelFolder + QStringLiteral("/List.htm"));
    core::PageForm form = core::PageForm::Gbk;
    const QString page = core::ReadPageFile(listPath, &form);
    QStringList urls, titles;
    // Three cases go on from here: a page with links is relinked, a missing or linkless page with
    // chapter files is rebuilt from them, and a page with neither links nor chapter files gives a
    // novel row without chapters.
    const bool linked = !page.isEmpty() && GetLinks(page, urls, titles);
    const bool fromPages = !linked && !ChapterPages(folder).isEmpty();
    if (page.isEmpty() && !fromPages)
        return false;

    core::NovelRecord rec;
    rec.NovelID = folder;
    rec.NovelName = title.left(core::WholeCut(title, kMaxName));
    rec.bIsEnd = true;
    rec.ListUrl = listPath;
    // Up to this insert nothing in the folder has been changed, so a failure here leaves it as it
    // was found.
    if (!core::InsertNovel(ctx_, rec, QString()))
        return false;

    if (fromPages) {
        restoreFromPages(folder);
        return true;
    }
    if (!linked)
        return true;

    // First phase: every linked chapter file to a unique temporary name, so that no file named like a new id is
    // replaced before it is read.
    const QString listAbsolute = QFileInfo(listPath).absoluteFilePath();
    QHash<QString, QString> staged; // address -> temporary file
    int n = 0;
    for (qsizetype k = 0; k < urls.size(); ++k) {
        // Volume headings, empty addresses and addresses with a colon, such as web links, have no
        // chapter file to move. A repeated address was already moved for its first link.
        if (titles[k] == QStringLiteral("分卷阅读") || urls[k].isEmpty() || staged.contains(urls[k]) ||
            urls[k].contains(QLatin1Char(':')))
            continue;
        const QString source = ChmReader::SafeEntryPath(novelFolder, urls[k]);
        // The contents page may link to itself; moving it away would take the file that is
        // rewritten at the end.
        if (source.isEmpty() || source.compare(listAbsolute, Qt::CaseInsensitive) == 0 || !QFileInfo(source).isFile())
            continue;
        const QString temp = freeTempName(novelFolder, n);
        // An address whose file is missing or could not be moved is not in staged. Its link still
        // gets a row below, with a null word count.
        if (core::MoveFile(source, temp))
            staged.insert(urls[k], temp);
    }

    // Second phase: each row is inserted first, because its id gives the file its name. With
    // 10.htm and 11.htm and new ids 11 and 12, a direct rename of the first would have met the
    // second chapter's file.
    QHash<QString, QString> relinks;
    for (qsizetype k = 0; k < urls.size(); ++k) {
        if (titles[k] == QStringLiteral("分卷阅读") || urls[k].isEmpty())
            continue;
        // Taking the entry out gives the file to the first link with this address; a repeat finds
        // nothing and gets a row without a file of its own.
        const QString temp = staged.take(urls[k]);
        core::ChapterRecord chapter;
        chapter.NovelID = folder;
        chapter.Title = titles[k];
        // Counted over all links, including the skipped ones: a chapter, a volume heading and a
        // chapter give 1 and 3.
        chapter.Displayorder = k + 1;
        if (!temp.isEmpty())
            chapter.WordNums = NovelImporter::FileTextLength(temp);
        const core::SqlStatus st = core::ExecuteSQL(
            ctx_.DBConnection,
            QStringLiteral("INSERT INTO book_novelcontent (NovelID, Title, Displayorder, BIsRead, WordNums) "
                           "VALUES (?,?,?,'0',?)"),
            {chapter.NovelID, chapter.Title, chapter.Displayorder,
             chapter.WordNums ? QVariant(qlonglong(*chapter.WordNums)) : QVariant()});
        if (!st) {
            // Put back so that a later link with the same address can still use the file, or the
            // loop at the end returns it to its old name.
            if (!temp.isEmpty())
                staged.insert(urls[k], temp);
            continue;
        }
        const QString name = QString::number(st.insertId) + QStringLiteral(".htm");
        // The first row stored for an address names it on the page; that is also the row that
        // received the file, if there was one.
        if (!relinks.contains(urls[k]))
            relinks.insert(urls[k], name);
        if (!temp.isEmpty())
            core::MoveFile(temp, novelFolder + QLatin1Char('/') + name);
    }
    // Files whose row could not be stored keep their own names.
    for (auto it = staged.cbegin(); it != staged.cend(); ++it)
        core::MoveFile(it.value(), ChmReader::SafeEntryPath(novelFolder, it.key()));
    // Done last, when all new names are known, and in the form the page was read in.
    core::WritePageFile(NovelImporter::Relink(page, relinks), listPath, form);
    return true;
}

void DownNovelRecovery::restoreFromPages(const QString& folder)
{
    const QString novelFolder = folderPath(folder);
    const QList<qint64> pages = ChapterPages(folder);
    // First phase, as for a contents page: every page to a temporary name, so no page named like a new id is
    // replaced before it is read.
    QList<std::pair<QString, QString>> staged; // temporary file, title
    int n = 0;
    for (qint64 id : pages) {
        const QString source = novelFolder + QLatin1Char('/') + QString::number(id) + QStringLiteral(".htm");
        // The title has to be read before the move, while the page still has its own name. A page
        // without one is titled by its number.
        QString title = core::TitleFromPage(core::PageTitleText(core::ReadPageFile(source)));
        title.truncate(core::WholeCut(title, kMaxTitle));
        if (title.isEmpty())
            title = QString::number(id);
        const QString temp = freeTempName(novelFolder, n);
        if (core::MoveFile(source, temp))
            staged.append({temp, title});
    }
    int order = 0;
    for (const auto& [temp, title] : std::as_const(staged)) {
        // The order number rises before the insert's outcome is known, so a failed row leaves a
        // gap, and "restore-" with that number stays unique within this run.
        const core::SqlStatus st = core::ExecuteSQL(
            ctx_.DBConnection,
            QStringLiteral("INSERT INTO book_novelcontent (NovelID, Title, Displayorder, BIsRead, WordNums) "
                           "VALUES (?,?,?,'0',?)"),
            {folder, title, ++order, qlonglong(NovelImporter::FileTextLength(temp))});
        // A page whose row could not be stored keeps a name of its own, never another chapter's.
        const QString name = st ? QString::number(st.insertId) : QStringLiteral("restore-") + QString::number(order);
        core::MoveFile(temp, novelFolder + QLatin1Char('/') + name + QStringLiteral(".htm"));
    }
    // The contents page the folder lacked.
    core::NovelRecord rec;
    // The record is loaded afresh from the table for the writer. If that fails the chapters stay
    // restored without a contents page, and RestoreNovel still returns true.
    if (core::LoadNovelRecord(ctx_, folder, rec)) {
        download::ChapterPageWriter pages(ctx_);
        download::NovelPageWriter(ctx_, pages).WriteListPage(rec);
    }
}

bool DownNovelRecovery::DeleteFolder(const QString& folder)
{
    // Tested again right before the deletion, since a novel may have taken the folder after it was
    // listed.
    if (!isRecoverableName(folder) || owned(folder))
        return false;
    return core::DeleteFolderIfExists(folderPath(folder));
}

} // namespace ebooks
