/*
 * Builds small HTML notices shown in place of a page that cannot be displayed, and packs them into
 * data: addresses so no file is needed. The heading is also the page's title, and that title is
 * the only mark by which a notice is recognised later: the is... tests decode the address, read
 * the title back and compare it with the heading constants. chapterAddress() chooses between the
 * chapter notices from what the database holds on the chapter.
 */
#include "mainwindow/missingpage.h"

#include "core/storage/dbaccess.h"
#include "core/programcontext.h"
#include "update/chapterfailures.h"

#include <QDir>

namespace mainwindow {

namespace {

// Used both to build an address and to recognise one, so the two sides cannot drift apart.
const QString kDataPrefix = QStringLiteral("data:text/html;charset=utf-8;base64,");
// The headings below serve as identifiers as well as text, so they must stay different from one
// another. The chapter headings are written in place because no test looks for them.
const QString kContentsHeading = QStringLiteral("目录页文件不存在");
const QString kNotFetchedHeading = QStringLiteral("目录页尚未下载");
const QString kWaitingHeading = QStringLiteral("目录页等待下载");
const QString kFetchingHeading = QStringLiteral("正在下载目录页");
const QString kNotWrittenHeading = QStringLiteral("目录页尚未生成");
const QString kEmptyLibraryHeading = QStringLiteral("书库中还没有小说");
const QString kRedownload = QStringLiteral("也可以在章节列表中选中该章节，在右键菜单中选择“重新下载”→“章节内容”立即下载。");

// Only the path is escaped here. The heading and the remedy go in as HTML, so a caller must escape
// whatever outside text it puts into them.
QString page(const QString& heading, const QString& path, const QString& remedy)
{
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>") + heading +
           QStringLiteral("</title><style>body{font-family:sans-serif;margin:2em;line-height:1.6}"
                          "h1{font-size:1.4em}.pv-path{color:#555;word-break:break-all}</style></head>"
                          "<body class=\"pv-missing\"><h1>") +
           heading + QStringLiteral("</h1><p class=\"pv-path\">") + QDir::toNativeSeparators(path).toHtmlEscaped() +
           QStringLiteral("</p><p>") + remedy + QStringLiteral("</p></body></html>");
}

} // namespace

QString MissingPage::chapterPage(const QString& path)
{
    return page(QStringLiteral("章节文件不存在"), path,
                QStringLiteral("该章节的页面文件已被删除或移走。请在章节列表中选中该章节，在右键菜单中选择"
                               "“重新下载”→“章节内容”，重新下载该章节。"));
}

QString MissingPage::contentsPage(const QString& path)
{
    return page(kContentsHeading, path,
                QStringLiteral("该小说的目录页文件已被删除或移走。请在章节列表的右键菜单中选择“重新生成目录页”重新生成"
                               "目录页；章节页面也缺失时，可用“重新下载”重新下载这些章节。"));
}

QString MissingPage::chapterWaitingPage(const QString& path)
{
    return page(QStringLiteral("章节尚未下载"), path,
                QStringLiteral("该章节的正文还没有下载，它在等待下载。更新小说时会下载它；") + kRedownload);
}

QString MissingPage::chapterFailedPage(const QString& path, const QString& why)
{
    // The reason is outside text and page() does not escape the remedy, so it is escaped here.
    return page(QStringLiteral("章节下载失败"), path,
                QStringLiteral("该章节的正文没有下载成功：") + why.toHtmlEscaped() +
                    QStringLiteral("。更新小说时会再次下载它；") + kRedownload);
}

QString MissingPage::emptyLibraryPage()
{
    // Has no path to show, so it does not go through page(); the title must still be the heading
    // for isEmptyLibraryNotice() to work.
    const QString& heading = kEmptyLibraryHeading;
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>") + heading +
           QStringLiteral("</title><style>body{font-family:sans-serif;margin:2em;line-height:1.6}"
                          "h1{font-size:1.4em}</style></head><body class=\"pv-start\"><h1>") +
           heading +
           QStringLiteral("</h1><p>要添加第一部小说，请点击工具栏上的“新增小说”，或选择菜单“小说 › 新增小说”，"
                          "填入小说目录页的网址后确定：程序会读出它的章节并下载。</p>"
                          "<p>以前下载的小说、chm 电子书和本地文件夹，可以从菜单“小说 › 导入/导出”导入。</p>"
                          "<p>按 F1 打开使用指南，其中“添加小说”一页有详细的说明。</p></body></html>");
}

namespace {
// Why a contents page is behind its chapters, and what brings it up.
QString behindWords(const QString& why, bool interrupted)
{
    // A known write error wins over `interrupted`: with both given, only the error is named.
    const QString cause = !why.isEmpty()   ? QStringLiteral("：写入目录页失败（") + why + QStringLiteral("）。")
                          : interrupted    ? QStringLiteral("：上次下载章节后程序没能写入目录页（程序被中断）。")
                                           : QStringLiteral("，目录页还有待写入。");
    return cause + QStringLiteral("程序启动时会重新生成目录页；也可以在章节列表的右键菜单中选择“重新生成目录页”。");
}
} // namespace

QString MissingPage::notWrittenPage(const QString& path, const QString& why, bool interrupted)
{
    return page(kNotWrittenHeading, path,
                (QStringLiteral("该小说的目录页还没有按已下载的章节生成") + behindWords(why, interrupted)).toHtmlEscaped());
}

// Returns plain text with `why` unescaped, unlike notWrittenPage(), which escapes the same words
// for its HTML.
QString MissingPage::behindNote(const QString& why, bool interrupted)
{
    return QStringLiteral("这个目录页没有列出最近下载的章节") + behindWords(why, interrupted);
}

QUrl MissingPage::chapterAddress(core::ProgramContext& ctx, const QString& novelId, qint64 id, const QString& path)
{
    core::Recordset rs;
    // The order of the tests matters: the field is read only when the query succeeded and a row
    // exists. A failed query, a missing row or a word count above 0 all lead to the "file is gone"
    // notice; a count of 0 goes on to look for a failure reason.
    if (!core::OpenRecordset(rs, QStringLiteral("select WordNums, ComeFrom from book_novelcontent where id=?"),
                             ctx.DBConnection, {id}) ||
        rs.atEnd() || core::FieldInt(rs.field(0)) > 0)
        return chapterAddress(path); // a stored chapter whose page is gone
    // Never stored: why its last download failed, kept across starts, or it still waits for its text.
    const QString why = update::ChapterFailures::reasonOf(ctx.DBConnection, novelId, core::FieldText(rs.field(1)));
    // No recorded reason means that the chapter is still waiting.
    return address(why.isEmpty() ? chapterWaitingPage(path) : chapterFailedPage(path, why));
}

QString MissingPage::notFetchedPage(const QString& path)
{
    return page(kNotFetchedHeading, path,
                QStringLiteral("该小说的目录页还没有下载过。请选中该小说，选择“小说”菜单中的“更新小说”（或“更新所有小说”），"
                               "下载目录页和章节。"));
}

QString MissingPage::waitingPage(const QString& path, int ahead)
{
    return page(kWaitingHeading, path,
                QStringLiteral("正在进行的更新还没有轮到该小说（前面还有") + QString::number(ahead) +
                    QStringLiteral("本小说）。轮到它时，这里显示它的下载进度。"));
}

QString MissingPage::fetchingPage(const QString& path)
{
    return page(kFetchingHeading, path,
                QStringLiteral("正在进行的更新正在下载该小说的目录页。目录页到达后，这里显示它的下载进度。"));
}

QUrl MissingPage::address(const QString& html)
{
    // Base64 output is plain ASCII, so fromLatin1 loses nothing, and it holds no "#" or "%" that a
    // URL would treat specially.
    return QUrl(kDataPrefix + QString::fromLatin1(html.toUtf8().toBase64()));
}

// True for the five contents-page notices; the chapter and empty-library notices do not count.
bool MissingPage::isContentsNotice(const QUrl& url)
{
    const QString title = pageTitle(url);
    return title == kContentsHeading || title == kNotFetchedHeading || title == kWaitingHeading ||
           title == kFetchingHeading || title == kNotWrittenHeading;
}

bool MissingPage::isEmptyLibraryNotice(const QUrl& url)
{
    return pageTitle(url) == kEmptyLibraryHeading;
}

// The two notices that belong to an update in progress, a subset of those isContentsNotice()
// accepts.
bool MissingPage::isRunNotice(const QUrl& url)
{
    const QString title = pageTitle(url);
    return title == kWaitingHeading || title == kFetchingHeading;
}

QString MissingPage::pageTitle(const QUrl& url)
{
    const QString text = url.toString();
    // Any other address gives an empty title, which equals none of the headings.
    if (!text.startsWith(kDataPrefix))
        return QString();
    const QString html = QString::fromUtf8(QByteArray::fromBase64(text.mid(kDataPrefix.size()).toLatin1()));
    const qsizetype open = html.indexOf(QStringLiteral("<title>"), 0, Qt::CaseInsensitive);
    const qsizetype close = open < 0 ? -1 : html.indexOf(QStringLiteral("</title>"), open, Qt::CaseInsensitive);
    // The 7 is the length of "<title>". In a page from page() the tag starts at 49, so a
    // 7-character heading begins at 56 and its closing tag is at 63: mid(56, 7) returns just the
    // heading.
    return close < 0 ? QString() : html.mid(open + 7, close - open - 7);
}

} // namespace mainwindow
