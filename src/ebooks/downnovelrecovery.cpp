#include "ebooks/downnovelrecovery.h"

#include "core/dbaccess.h"
#include "core/fileroutines.h"
#include "core/novelqueries.h"
#include "core/novelrecord.h"
#include "core/pagetitle.h"
#include "core/platform/htmldocument.h"
#include "core/programcontext.h"
#include "core/stringroutines.h"
#include "core/webroutines.h"
#include "ebooks/chmreader.h"
#include "ebooks/novelimporter.h"

#include <QFileInfo>
#include <QHash>

namespace ebooks {

namespace {
constexpr int kMaxTitle = 250;
constexpr int kMaxName = 50;
} // namespace

DownNovelRecovery::DownNovelRecovery(core::ProgramContext& ctx) : ctx_(ctx) {}

bool DownNovelRecovery::isRecoverableName(const QString& folder)
{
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
    if (!core::ListSubFolders(ctx_.theDir + QStringLiteral("chm"), QStringLiteral("*.*"), folders))
        return out;
    core::Recordset rs;
    if (!core::OpenRecordset(rs, QStringLiteral("SELECT NovelID FROM book_novel"), ctx_.DBConnection)) {
        if (queryFailed)
            *queryFailed = true;
        return out;
    }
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

bool DownNovelRecovery::GetLinks(const QString& html, QStringList& urls, QStringList& titles)
{
    const core::HtmlDocument doc(html);
    const QList<core::HtmlElement> links = doc.links();
    if (links.isEmpty())
        return false;
    urls.clear();
    titles.clear();
    for (const core::HtmlElement& link : links) {
        QString title = core::TitleFromPage(link.innerText());
        if (title.size() > kMaxTitle)
            title.truncate(kMaxTitle);
        QString address = link.href();
        address.remove(QStringLiteral("about:blank"));
        address.remove(QStringLiteral("about:"));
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
    if (page.isEmpty())
        return false;

    core::NovelRecord rec;
    rec.NovelID = folder;
    rec.NovelName = title.left(kMaxName);
    rec.bIsEnd = true;
    rec.ListUrl = listPath;
    if (!core::InsertNovel(ctx_, rec, QString()))
        return false;

    QStringList urls, titles;
    if (!GetLinks(page, urls, titles))
        return true;

    // First phase: every linked chapter file to a unique temporary name, so that no file named like a new id is
    // replaced before it is read.
    const QString listAbsolute = QFileInfo(listPath).absoluteFilePath();
    QHash<QString, QString> staged; // address -> temporary file
    int n = 0;
    for (qsizetype k = 0; k < urls.size(); ++k) {
        if (titles[k] == QStringLiteral("分卷阅读") || urls[k].isEmpty() || staged.contains(urls[k]) ||
            urls[k].contains(QLatin1Char(':')))
            continue;
        const QString source = ChmReader::SafeEntryPath(novelFolder, urls[k]);
        if (source.isEmpty() || source.compare(listAbsolute, Qt::CaseInsensitive) == 0 ||
            !QFileInfo(source).isFile())
            continue;
        QString temp;
        do
            temp = novelFolder + QStringLiteral("/.restore-") + QString::number(++n) + QStringLiteral(".part");
        while (QFileInfo::exists(temp));
        if (core::MoveFile(source, temp))
            staged.insert(urls[k], temp);
    }

    QHash<QString, QString> relinks;
    for (qsizetype k = 0; k < urls.size(); ++k) {
        if (titles[k] == QStringLiteral("分卷阅读") || urls[k].isEmpty())
            continue;
        const QString temp = staged.take(urls[k]);
        core::ChapterRecord chapter;
        chapter.NovelID = folder;
        chapter.Title = titles[k];
        chapter.Displayorder = k + 1;
        if (!temp.isEmpty())
            chapter.WordNums = core::FileLength(temp);
        const core::SqlStatus st = core::ExecuteSQL(
            ctx_.DBConnection,
            QStringLiteral("INSERT INTO book_novelcontent (NovelID, Title, Displayorder, BIsRead, WordNums) "
                           "VALUES (?,?,?,'0',?)"),
            {chapter.NovelID, chapter.Title, chapter.Displayorder,
             chapter.WordNums ? QVariant(qlonglong(*chapter.WordNums)) : QVariant()});
        if (!st) {
            if (!temp.isEmpty())
                staged.insert(urls[k], temp);
            continue;
        }
        const QString name = QString::number(st.insertId) + QStringLiteral(".htm");
        if (!relinks.contains(urls[k]))
            relinks.insert(urls[k], name);
        if (!temp.isEmpty())
            core::MoveFile(temp, novelFolder + QLatin1Char('/') + name);
    }
    // Files whose row could not be stored keep their own names.
    for (auto it = staged.cbegin(); it != staged.cend(); ++it)
        core::MoveFile(it.value(), ChmReader::SafeEntryPath(novelFolder, it.key()));
    core::WritePageFile(NovelImporter::Relink(page, relinks), listPath, form);
    return true;
}

bool DownNovelRecovery::DeleteFolder(const QString& folder)
{
    if (!isRecoverableName(folder) || owned(folder))
        return false;
    return core::DeleteFolderIfExists(folderPath(folder));
}

} // namespace ebooks
