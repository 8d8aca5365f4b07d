/*
 * Adds, finds, lists and removes bookmarks, keeping the stored pages and the program-wide bookmark
 * list in step. Adding takes two calls: begin() checks the shown page and fills a Pending, the
 * pane then marks the selection, and finish() writes the anchor into the page and the record into
 * the list. The list is shared through the program context, so begin(), jumpTarget() and
 * writeListPage() reload it from disk first, and save() writes back whatever it holds.
 */
#include "reading/bookmarkservice.h"

#include "core/data/bookmarkanchors.h"
#include "core/data/bookmarks.h"
#include "core/text/charactercount.h"
#include "core/data/datafiles.h"
#include "core/html/markuptext.h"
#include "core/storage/fileroutines.h"
#include "core/programcontext.h"
#include "core/text/stringroutines.h"
#include "download/pagetemplates.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace reading {

namespace {

// The list page when the shipped template is missing or lacks its placeholder.
const char kBuiltInListPage[] = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"
                                "<title>书签列表</title><link rel=\"stylesheet\" type=\"text/css\" "
                                "href=\"chm/style.css\"></head><body class=\"pv-page\"><h1 class=\"pv-title\">书签列表"
                                "</h1><div class=\"pv-nav\"><a href=\"bookmarkmanage.asp\">书签整理</a></div>"
                                "<table width=\"90%\" align=\"center\" cellpadding=\"4\">[[Content]]</table>"
                                "</body></html>";
} // namespace

BookmarkService::BookmarkService(core::ProgramContext& ctx) : ctx_(ctx) {}

QString BookmarkService::chmFolder() const
{
    QString folder = ctx_.ProgramFolder + QStringLiteral("/chm/");
    // Stored page keys are compared and cut as text against this folder, so it needs one kind of
    // separator and the closing slash.
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return folder;
}

QString BookmarkService::anchorMarkup(const QString& number)
{
    return core::BookmarkAnchors::markup(number);
}

QString BookmarkService::lostPlaceText(const QString& name)
{
    return QStringLiteral("书签“%1”在章节页面中已找不到原来的位置（章节内容已重新下载，书签所在的文字已不在其中），"
                          "将打开该章的开头。")
        .arg(name);
}

bool BookmarkService::lostPlace(const core::BookmarkRecord& bookmark)
{
    // Without an anchor number the bookmark stands for the whole page, so there is no place to
    // lose.
    if (bookmark.strPos.isEmpty())
        return false;
    const QString path = core::ResolveFileNameCase(bookmark.pageKey);
    // A missing page is shown as missing; only a page that lost the anchor has lost the place.
    return core::FileExists(path) && !core::BookmarkAnchors::holds(core::ReadPageFile(path), bookmark.strPos);
}

bool BookmarkService::takesNoBookmark(const QString& title)
{
    static const QStringList titles = {QStringLiteral("书签列表"), QStringLiteral("下载日志"),
                                       QStringLiteral("Pelvora下载列表"), QStringLiteral("目录"),
                                       QStringLiteral("搜索结果")};
    // The whole title has to match, including case; begin() refuses such a page before looking at
    // anything else on it.
    return titles.contains(title);
}

bool BookmarkService::reload()
{
    core::RecordArrays& a = ctx_.arrays;
    // A failed load has two meanings, told apart by BookmarksEmpty: when it is set there was
    // simply nothing to load, otherwise the file could not be read.
    if (core::LoadBookmarks(a, ctx_.ProgramFolder))
        return !a.Bookmarks.isEmpty();
    if (!a.BookmarksEmpty) {
        // Unreadable: kept aside for the user rather than overwritten or deleted.
        const QString path = core::datafiles::findFile(ctx_.ProgramFolder, core::BookmarkFileName);
        QFile::rename(path, path + QStringLiteral(".bad-") +
                                QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")));
    }
    // Both fields are reset together so that callers see a consistent empty list after either kind
    // of failure.
    a.Bookmarks.clear();
    a.BookmarksEmpty = true;
    return false;
}

bool BookmarkService::save()
{
    core::RecordArrays& a = ctx_.arrays;
    a.BookmarksEmpty = a.Bookmarks.isEmpty();
    // An empty list is stored as no file at all, so removing the last bookmark deletes the file.
    // BookmarksEmpty is refreshed first because it decides between the two.
    const bool ok = a.BookmarksEmpty ? core::datafiles::removeAllSpellings(ctx_.ProgramFolder, core::BookmarkFileName)
                                     : core::SaveBookmarks(a, ctx_.ProgramFolder);
    if (!ok)
        ctx_.message(QStringLiteral("书签文件写入失败，请检查数据文件夹是否可写。"), core::MessageIcon::Exclamation);
    return ok;
}

bool BookmarkService::begin(const ShownPage& shown, Pending& pending)
{
    if (shown.novelId.isEmpty() || takesNoBookmark(shown.documentTitle))
        return false;
    const QString title = shown.documentTitle;
    QString fileName;
    QString label = title;
    // The title decides the expected file: the full text is all.htm, "分卷阅读3-" leads to vol3.htm,
    // and any other title is taken as a chapter, with chapter 57 giving 57.htm. Only a chapter
    // replaces the label with its own title.
    if (title == QStringLiteral("全文阅读")) {
        fileName = QStringLiteral("all.htm");
    } else if (title.startsWith(QStringLiteral("分卷阅读"))) {
        const QString number = core::GetBetween(title, QStringLiteral("分卷阅读"), QStringLiteral("-"));
        static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
        // Only digits may go into the file name; a title without a number between the prefix and
        // the dash is refused.
        if (!digits.match(number).hasMatch())
            return false;
        fileName = QStringLiteral("vol") + number + QStringLiteral(".htm");
    } else {
        fileName = QString::number(shown.chapterId) + QStringLiteral(".htm");
        label = shown.chapterTitle;
    }
    const QString folder = chmFolder() + shown.novelId;
    // The file the pane really shows must be that page of this novel.
    const QFileInfo shownFile(shown.url.toLocalFile());
    // File names are compared without case, and folders by canonical path, so that another
    // spelling of the same folder still matches.
    if (!shown.url.isLocalFile() || shownFile.fileName().compare(fileName, Qt::CaseInsensitive) != 0 ||
        QFileInfo(shownFile.absolutePath()).canonicalFilePath() != QFileInfo(folder).canonicalFilePath())
        return false;

    // The count is taken before trimming; 20 passes and 21 is refused.
    if (core::CharacterCount(shown.selection, core::Spelling::Plain) > 20) {
        ctx_.message(QStringLiteral("您选择作为书签的字符数不能超过20个，请重新选择。"),
                     core::MessageIcon::Exclamation);
        return false;
    }
    const QString selection = shown.selection.trimmed();
    pending = Pending();
    // pagePath is the spelling resolved against the disk and is used for reading and writing.
    // pageKey stays as built here, because finish() cuts the folder off its front by length.
    pending.pagePath = core::ResolveFileNameCase(folder + QLatin1Char('/') + fileName);
    pending.pageKey = folder + QLatin1Char('/') + fileName;
    pending.novelId = shown.novelId;

    // The checks below must see the bookmarks as they are stored now, since they decide on
    // duplicates and on the next number.
    reload();
    const core::RecordArrays& a = ctx_.arrays;
    const bool pageHasOne = std::any_of(a.Bookmarks.cbegin(), a.Bookmarks.cend(), [&](const core::BookmarkRecord& b) {
        return b.pageKey.compare(pending.pageKey, Qt::CaseInsensitive) == 0;
    });
    // Without a selection the bookmark is for the whole page, and it is refused if the page has a
    // bookmark of either kind. With a selection a page may have several, and the number tells
    // their anchors apart.
    if (selection.isEmpty()) {
        if (pageHasOne) {
            ctx_.message(QStringLiteral("书签已加入。"), core::MessageIcon::Information);
            return false;
        }
    } else {
        pending.number = pageHasOne ? core::NextBookmarkNumber(a, pending.pageKey) : QStringLiteral("001");
    }
    pending.name = QStringLiteral("《") + shown.novelName + QStringLiteral("》") + label;
    if (!selection.isEmpty())
        pending.name += QStringLiteral(" - ") + selection;
    return true;
}

// The page is written before the record is added, so a failed page write leaves the bookmark list
// unchanged. The parameter named reload hides the method of that name in here.
bool BookmarkService::finish(const Pending& pending, const QString& markedContent, bool region, bool* reload)
{
    if (reload)
        *reload = false;
    if (!pending.number.isEmpty()) {
        // Without the placeholder there is no position for the anchor, so the stored page is left
        // alone.
        if (!markedContent.contains(placeholder()))
            return false;
        // The anchor goes in before the text is normalised, so both pass through the same
        // conversion for the configured character set.
        const QString content = core::NormalizeText(
            QString(markedContent).replace(placeholder(), anchorMarkup(pending.number)), ctx_.settings.charset);
        core::PageForm form = core::PageForm::Gbk;
        // The page is read even when its whole text is about to be replaced, because the read also
        // reports the form used for writing it back.
        QString page = core::ReadPageFile(pending.pagePath, &form);
        if (region) {
            // Between the markers the pane found, which are the comments the parser reads.
            const std::optional<core::TextSpan> body = core::MarkedBody(page);
            if (!body)
                return false;
            page.replace(body->from, body->to - body->from, content);
        } else {
            page = content;
        }
        QString error;
        if (!core::WritePageFile(page, pending.pagePath, core::PageFormFor(page, form), &error)) {
            ctx_.message(QStringLiteral("书签添加失败：") + error, core::MessageIcon::Exclamation);
            return false;
        }
    }

    core::RecordArrays& a = ctx_.arrays;
    core::BookmarkRecord record;
    record.name = pending.name;
    // Drops the folder, so ".../chm/12/57.htm" is stored as "12/57.htm".
    record.url = pending.pageKey.mid(chmFolder().size());
    record.strPos = pending.number;
    record.pageKey = pending.pageKey;
    a.Bookmarks.append(record);
    if (!save())
        return false;

    // With this setting a novel keeps only its newest bookmark. The new one is already saved at
    // this point, so the older ones are cleared in a second pass with its own save.
    if (ctx_.settings.bIsOneBookMark == QLatin1String("1")) {
        const QString novelFolder = chmFolder() + pending.novelId + QLatin1Char('/');
        QList<core::BookmarkRecord> kept;
        bool removed = false;
        // The bound leaves out the last entry, which is the bookmark just appended. With four
        // entries of which the first and third belong to this novel, kept receives the second here
        // and the fourth after the loop.
        for (qsizetype i = 0; i + 1 < a.Bookmarks.size(); ++i) {
            const core::BookmarkRecord& b = a.Bookmarks[i];
            if (b.pageKey.startsWith(novelFolder)) {
                // An older bookmark may be on the very page just written; removal goes by number,
                // so the new anchor stays as long as the numbers differ.
                if (!b.strPos.isEmpty())
                    removeAnchor(b.pageKey, b.strPos);
                removed = true;
            } else {
                kept.append(b);
            }
        }
        if (removed) {
            kept.append(a.Bookmarks.last());
            a.Bookmarks = kept;
            if (!save())
                return false;
        }
        if (reload)
            *reload = true;
    }
    ctx_.message(QStringLiteral("书签添加成功。"), core::MessageIcon::Information);
    return true;
}

QUrl BookmarkService::jumpTarget(const QString& novelId)
{
    reload();
    // The slashes on both sides keep novel 12 from matching the folders of 112 or 123.
    const QString segment = QStringLiteral("/chm/") + novelId + QLatin1Char('/');
    const auto& marks = ctx_.arrays.Bookmarks;
    // finish() appends, so searching from the end finds the newest bookmark first. After the list
    // has been reordered it is the last one in list order.
    for (qsizetype i = marks.size() - 1; i >= 0; --i) {
        if (!marks[i].pageKey.contains(segment))
            continue;
        // The fragment is added only if the page still holds the anchor or is missing altogether;
        // a lost place gets a message and the bare address.
        QUrl url = QUrl::fromLocalFile(core::ResolveFileNameCase(marks[i].pageKey));
        if (lostPlace(marks[i]))
            ctx_.message(lostPlaceText(marks[i].name), core::MessageIcon::Information);
        else if (!marks[i].strPos.isEmpty())
            url.setFragment(marks[i].strPos);
        return url;
    }
    ctx_.message(QStringLiteral("本书尚未设书签"), core::MessageIcon::Exclamation);
    return QUrl();
}

QString BookmarkService::listRows(const QList<core::BookmarkRecord>& bookmarks, const QList<bool>& lost)
{
    if (bookmarks.isEmpty())
        return QStringLiteral("<tr><td align=center>尚无书签</td></tr>");
    QString rows;
    for (qsizetype i = 0; i < bookmarks.size(); ++i) {
        const core::BookmarkRecord& b = bookmarks[i];
        QUrl url = QUrl::fromLocalFile(QString(b.pageKey).replace(QLatin1Char('\\'), QLatin1Char('/')));
        if (!b.strPos.isEmpty())
            url.setFragment(b.strPos);
        rows += (i % 2 == 0 ? QStringLiteral("<tr>") : QStringLiteral("<tr bgcolor=#F6F6F6>"));
        // The address and the name are escaped for HTML, since a name contains text selected from
        // a page. value(i) gives false past the end of the list, so the default empty `lost` marks
        // no row.
        rows += QStringLiteral("<td><a href=\"") + url.toString(QUrl::FullyEncoded).toHtmlEscaped() +
                QStringLiteral("\">") + b.name.toHtmlEscaped() + QStringLiteral("</a>") +
                (lost.value(i) ? QStringLiteral("（已找不到原来的位置）") : QString()) + QStringLiteral("</td></tr>");
    }
    return rows;
}

QUrl BookmarkService::writeListPage()
{
    reload();
    QString page = download::PageTemplates::ReadModelTemplate(QStringLiteral("vbbookmark.htm"));
    if (!page.contains(QLatin1String("[[Content]]")))
        page = QString::fromUtf8(kBuiltInListPage);
    // Built in the same order as the bookmarks, because listRows matches the two lists by index.
    // Each bookmark with an anchor has its page read for this.
    QList<bool> lost;
    for (const core::BookmarkRecord& b : std::as_const(ctx_.arrays.Bookmarks))
        lost << lostPlace(b);
    page.replace(QStringLiteral("[[Content]]"), listRows(ctx_.arrays.Bookmarks, lost));
    const QString path = ctx_.ProgramFolder + QStringLiteral("/bookmark.htm");
    QString error;
    if (!core::WriteTextFile(page, path, &error)) {
        ctx_.message(QStringLiteral("书签列表页写入失败：") + error, core::MessageIcon::Exclamation);
        return QUrl();
    }
    return QUrl::fromLocalFile(path);
}

QString BookmarkService::removeAnchorFromText(const QString& text, const QString& strPos, bool* removed)
{
    return core::BookmarkAnchors::without(text, strPos, removed);
}

bool BookmarkService::removeAnchor(const QString& pagePath, const QString& strPos)
{
    const QString path = core::ResolveFileNameCase(pagePath);
    // Nothing to remove counts as success, so false is left to mean a failed write.
    if (strPos.isEmpty() || !core::FileExists(path))
        return true;
    core::PageForm form = core::PageForm::Gbk;
    bool removed = false;
    const QString text = removeAnchorFromText(core::ReadPageFile(path, &form), strPos, &removed);
    // The form found on reading is passed back, which keeps the page's encoding; a page without
    // the anchor is not rewritten.
    return !removed || core::WritePageFile(text, path, form);
}

} // namespace reading
