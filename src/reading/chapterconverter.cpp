/*
 * Runs stored chapter pages through a read, transform and write cycle, one chapter at a time.
 * Three commands choose the chapters: the selected ones, those of the selected novels, or those in
 * the open novel that lack the style path. Each calls start(), passes its chapters to convertOne()
 * and calls end() before the closing messages; the window's bIsMakeBook flag keeps two runs apart,
 * and bIsStop ends the first two early. Outcomes feed the counters and the Left record, from which
 * the last words are made.
 */
#include "reading/chapterconverter.h"

#include "core/text/chinesescript.h"
#include "core/storage/dbaccess.h"
#include "core/storage/fileroutines.h"
#include "core/storage/pageclaim.h"
#include "core/text/stringroutines.h"
#include "core/html/activecontent.h"
#include "core/html/htmlcleanup.h"
#include "core/library/novelqueries.h"
#include "core/text/pagescript.h"
#include "core/storage/recordset.h"
#include "core/programcontext.h"
#include "download/chaptercleaner.h"
#include "download/chapterpagewriter.h"
#include "download/pagetemplates.h"
#include "download/storedchaptertext.h"
#include "mainwindow/bookwindow.h"

#include <QFile>

#include <utility>

namespace reading {

namespace {
// Two decimals: 1 of 3 gives "33.33". A total of 0 gives "0.00" instead of dividing by zero.
QString percent(int done, int total)
{
    return QString::number(total > 0 ? done * 100.0 / total : 0.0, 'f', 2);
}
} // namespace

QString ChapterConverter::charsetFor(int mode)
{
    if (mode == ToBig5)
        return QStringLiteral("big5");
    if (mode == ToGb2312)
        return QStringLiteral("gb2312");
    // The other modes name no charset, so convertOne passes an empty one along with the form the
    // page was read in.
    return QString();
}

QString ChapterConverter::typesetText(const core::ProgramContext& ctx, const QString& page)
{
    const QString body = download::StoredChapterText(ctx).text(page);
    if (body.isEmpty())
        return QStringLiteral("-1");
    // Pages stored by earlier versions kept a site's scripts in their body.
    return core::ReformatChapterText(core::RemoveActiveContent(body));
}

QString ChapterConverter::transform(core::ProgramContext& ctx, const QString& page, int mode)
{
    switch (mode) {
    case Restyle:
        // Falls back to cleaning the whole page when no chapter text can be told apart, so a
        // restyle still has text to work with where typesetText would give up.
        if (const QString body = download::StoredChapterText(ctx).text(page); !body.isEmpty())
            return core::RemoveActiveContent(body);
        return download::ChapterCleaner(ctx.settings.charset).HtmlToCleanText(page);
    // Each pair shares one script conversion; what sets ToBig5 and ToGb2312 apart is the charset
    // that convertOne gets from charsetFor.
    case ToTraditional:
    case ToBig5:
        return core::ConvertPageScript(page, true);
    case ToSimplified:
    case ToGb2312:
        return core::ConvertPageScript(page, false);
    case Typeset:
        return typesetText(ctx, page);
    default:
        return QStringLiteral("-1");
    }
}

ChapterConverter::Outcome ChapterConverter::convertOne(core::ProgramContext& ctx, const QString& novelId, qint64 id,
                                                       int mode, const std::function<bool()>& stopped,
                                                       core::GoneChapters& gone)
{
    download::ChapterPageWriter pages(ctx);
    const QString path = pages.chapterFilePath(novelId, id);
    if (path.isEmpty())
        return Outcome::Unchanged;
    // Claimed from the read to the write, as the chapter tool's runs claim theirs: a page a command holds (the HTML
    // editor, a split) or that the tool's run beside the window rewrites now is left whole.
    const core::PageClaim claim(ctx.editedPages, path);
    if (!claim.taken())
        return Outcome::Held;
    // The page gets the title as its row holds it now, whatever the list showed when the run began (a rename made
    // during the run stays); a row moved to another novel or deleted meanwhile is passed over.
    core::Recordset row;
    // Matching both id and NovelID makes a chapter that was moved to another novel look absent
    // here; gone then decides whether it is reported as Gone or merely Unchanged.
    if (!row.open(ctx.DBConnection, QStringLiteral("select Title from book_novelcontent where id=? and NovelID=?"),
                  {id, novelId}) ||
        row.atEnd())
        return gone.gone(ctx.DBConnection, id) ? Outcome::Gone : Outcome::Unchanged;
    // A missing chapter stays missing: converting nothing would only make an empty page.
    if (!core::FileExists(path))
        return Outcome::Unchanged;
    const QString title = row.field(0).toString();
    QFile file(path);
    // The raw bytes are kept beside the decoded text because the comparison before the write needs
    // them.
    const QByteArray stored = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    core::PageForm form = core::PageForm::Gbk;
    const QString page = core::DecodePage(stored, &form);
    if (stopped())
        return Outcome::Stopped;
    const QString result = transform(ctx, page, mode);
    // Asked again after the transform, the last point at which a stop leaves the file untouched.
    if (stopped())
        return Outcome::Stopped;
    if (result == QLatin1String("-1"))
        return Outcome::Unchanged;
    QString charset = charsetFor(mode);
    const download::ChapterPageWriter::RemadePage written = download::ChapterPageWriter::remadePage(
        download::PageTemplates::chapterTemplate(ctx), result, title, ctx.settings.charset, charset, form);
    // Comparing encoded bytes, not text, means a page whose text stays the same but whose encoding
    // changes is still written, while repeating a finished conversion leaves the file alone.
    if (core::EncodePage(written.text, written.form) == stored)
        return Outcome::Unchanged;
    QString error;
    if (!core::WritePageFile(written.text, path, written.form, &error)) {
        // The failure is shown here, with path and error, so callers only need to act on Failed.
        ctx.message(QStringLiteral("章节文件写入失败：") + path + QLatin1Char('\n') + error,
                    core::MessageIcon::Exclamation);
        return Outcome::Failed;
    }
    // A stop that arrives during the write is reported as Stopped although the page has been
    // written; the run then ends without counting it.
    return stopped() ? Outcome::Stopped : Outcome::Changed;
}

QString ChapterConverter::heldText(const QStringList& titles)
{
    return QStringLiteral("以下%1个章节正在HTML编辑器或其他操作中使用，本次没有转换，可在其结束后再转换一次：")
               .arg(titles.size()) +
           core::NamedLines(titles);
}

bool ChapterConverter::Left::note(core::ProgramContext& ctx, qint64 id, Outcome outcome)
{
    // Only held titles are gathered here; the names of gone chapters come from gone.take() in
    // tell(). The result is added to the callers' left counter as 0 or 1.
    if (outcome == Outcome::Held)
        held << core::ChapterTitleById(ctx, id).trimmed();
    return outcome == Outcome::Held || outcome == Outcome::Gone;
}

void ChapterConverter::Left::tell(core::ProgramContext& ctx)
{
    QStringList parts;
    // std::exchange empties the list as it is read, so the same titles are not announced twice.
    // Both kinds share one message, parted by a blank line.
    if (!held.isEmpty())
        parts << heldText(std::exchange(held, {}));
    if (const QStringList names = gone.take(); !names.isEmpty())
        parts << core::GoneChapters::said(names, QStringLiteral("转换"));
    if (!parts.isEmpty())
        ctx.message(parts.join(QStringLiteral("\n\n")), core::MessageIcon::Information);
}

bool ChapterConverter::keepsTraditional(const core::ProgramContext& ctx)
{
    // As the page writer decides: with this setting every page it writes is traditional.
    return ctx.settings.charset == QLatin1String("big5");
}

QString ChapterConverter::staysTraditionalText(int changed)
{
    return (changed == 0 ? QStringLiteral("所选章节未作改动。")
                         : QStringLiteral("所选章节中%1章已重写。").arg(changed)) +
           QStringLiteral("参数设置的“选择语言”为繁体中文(Big5)，章节一律保存为繁体，转换为简体后仍存为繁体。"
                          "要把章节存为简体，请用“转换为简体中文(GB2312)码”，或在参数设置中选择简体中文(GB2312)。");
}

// The order of the tests decides the wording. With 0 changed, 0 unchanged and 2 left, the first
// text applies; a run with no chapters at all falls to the second; 3 changed and 2 unchanged reach
// the last one, which names the 2.
QString ChapterConverter::finishedText(int changed, int unchanged, int left)
{
    // Every chapter was left (held or taken away): the words that name them say why.
    if (changed == 0 && unchanged == 0 && left > 0)
        return QStringLiteral("所选章节都没有转换");
    if (changed == 0)
        return QStringLiteral("所选章节没有可转换的内容，未作改动");
    if (unchanged == 0)
        return QStringLiteral("转换完成");
    return QStringLiteral("转换完成，其中%1章没有可转换的内容，未作改动").arg(unchanged);
}

bool ChapterConverter::start(mainwindow::BookWindow& window)
{
    // bIsMakeBook is also set by other builds, such as the full-text page, so this one test keeps
    // them from running together.
    if (window.bIsDownloading || window.bIsMakeBook) {
        window.ctx.message(QStringLiteral("当前正在下载中，请在停止下载后再进行该项操作"),
                           core::MessageIcon::Exclamation);
        return false;
    }
    // Every conversion writes the pages again from the chapter template, which is never one they could not be read
    // back from (PageTemplates::chapterTemplate gives the program's own in its place).
    window.bIsStop = false;
    window.bIsMakeBook = true;
    window.EnableButton();
    return true;
}

// Must follow each successful start() on every way out; if bIsMakeBook stayed set, start() would
// refuse from then on.
void ChapterConverter::end(mainwindow::BookWindow& window)
{
    window.bIsMakeBook = false;
    window.EnableButton();
}

bool ChapterConverter::ConvertChapters(mainwindow::BookWindow& window, int mode)
{
    if (!window.novelSelected())
        return false;
    const QString novelId = window.selectedNovelId();
    const int first = window.FirstSelectedIndex();
    if (window.list().count() == 0 || first == 0)
        return false;
    if (!start(window))
        return false;
    core::ProgramContext& ctx = window.ctx;
    window.setStatusText(1, QStringLiteral("开始转换章节内容..."));
    // The ids are collected up front because yieldEvents() in the loop lets the user change the
    // selection or open another novel while the run goes on.
    QList<qint64> items;
    for (int p = 1; p <= window.list().count(); ++p) {
        if (window.isRowSelected(p))
            items.append(window.chapterIdAt(p));
    }
    auto stopped = [&window] { return window.bIsStop; };
    int done = 0;
    int changed = 0;
    int left = 0;
    Left leftOut;
    leftOut.gone.begin(ctx.DBConnection, novelId);
    for (const qint64 item : items) {
        // Events are handled just before the test, so that a stop requested during the previous
        // chapter is noticed now.
        ctx.yieldEvents();
        if (stopped()) {
            end(window);
            leftOut.tell(ctx);
            return false;
        }
        window.setStatusText(1, QStringLiteral("正在处理，总转换进度：") + percent(done, int(items.size())) +
                                    QLatin1Char('%'));
        const Outcome outcome = convertOne(ctx, novelId, item, mode, stopped, leftOut.gone);
        // Pages rewritten before this point stay rewritten; the false result only means the pane
        // is not asked to show its page again.
        if (outcome == Outcome::Stopped || outcome == Outcome::Failed) {
            end(window);
            leftOut.tell(ctx);
            return false;
        }
        changed += outcome == Outcome::Changed;
        left += leftOut.note(ctx, item, outcome);
        ++done;
    }
    end(window);
    // 转换为简体 while the setting keeps every page traditional: the end says why the pages are still traditional,
    // not that they held nothing to convert.
    const bool staysTraditional = mode == ToSimplified && keepsTraditional(ctx);
    // Unchanged is what remains of the total: 10 done with 6 changed and 1 left gives 3.
    const QString finished =
        staysTraditional ? staysTraditionalText(changed) : finishedText(changed, done - changed - left, left);
    window.setStatusText(1, finished);
    // A run that changed no page says so, and one whose pages stay traditional says why: the status bar alone is
    // easily missed.
    if (changed == 0 || staysTraditional)
        ctx.message(finished, core::MessageIcon::Information);
    leftOut.tell(ctx);
    // The user may have moved to another novel during the run, so the pane is refreshed only if
    // the same novel is open and the list still reaches the first row that was selected.
    return changed > 0 && window.novelSelected() && window.selectedNovelId() == novelId &&
           window.list().count() >= first;
}

void ChapterConverter::extContentSetGood_Click(mainwindow::BookWindow& window)
{
    const int count = window.list().count();
    if (count == 0)
        return;
    QStringList novels;
    for (int p = 1; p <= count; ++p) {
        const QString key = window.list().keyAt(p);
        // Novel rows have keys made of the two-character prefix and the id, so "栏目15" yields "15";
        // the size test drops a bare prefix.
        if (window.isRowSelected(p) && key.startsWith(QStringLiteral("栏目")) && key.size() > 2)
            novels << key.mid(2);
    }
    if (!start(window))
        return;
    core::ProgramContext& ctx = window.ctx;
    auto stopped = [&window] { return window.bIsStop; };
    int changed = 0;
    int chapters = 0;
    int left = 0;
    Left leftOut;
    for (int done = 0; done < novels.size(); ++done) {
        const QString& novelId = novels[done];
        // Progress counts whole novels: while the second of four is being done it shows 25.00.
        window.setStatusText(1, QStringLiteral("开始转换小说") + core::GetNovelName(ctx, novelId) +
                                    QStringLiteral("中，总转换进度:") + percent(done, int(novels.size())) +
                                    QLatin1Char('%'));
        core::Recordset rows;
        if (!core::OpenRecordset(rows,
                                 QStringLiteral("SELECT id FROM book_novelcontent WHERE NovelID = ? "
                                                "ORDER BY displayorder"),
                                 ctx.DBConnection, {novelId}))
            continue;
        leftOut.gone.begin(ctx.DBConnection, novelId);
        for (; !rows.atEnd(); rows.MoveNext()) {
            ctx.yieldEvents();
            const qint64 id = rows.field(0).toLongLong();
            const Outcome outcome =
                stopped() ? Outcome::Stopped : convertOne(ctx, novelId, id, Restyle, stopped, leftOut.gone);
            if (outcome == Outcome::Stopped || outcome == Outcome::Failed) {
                end(window);
                leftOut.tell(ctx);
                return;
            }
            changed += outcome == Outcome::Changed;
            left += leftOut.note(ctx, id, outcome);
            ++chapters;
        }
    }
    end(window);
    const QString finished = finishedText(changed, chapters - changed - left, left);
    window.setStatusText(1, finished);
    ctx.message(finished, core::MessageIcon::Information);
    leftOut.tell(ctx);
}

void ChapterConverter::mnuAllSetGood_Click(mainwindow::BookWindow& window)
{
    if (!window.novelSelected() || window.list().count() == 0)
        return;
    if (!start(window))
        return;
    core::ProgramContext& ctx = window.ctx;
    const QString novelId = window.selectedNovelId();
    window.setStatusText(1, QStringLiteral("正在转换章节内容..."));
    QString marker = ctx.ProgramFolder + QStringLiteral("/css/style.css");
    // The path is searched for as plain text, so its slashes have to match those in the page:
    // C:\Books becomes C:/Books/css/style.css.
    marker.replace(QLatin1Char('\\'), QLatin1Char('/'));
    download::ChapterPageWriter pages(ctx);
    // This command cannot be stopped: its loop handles no events and convertOne is told so. That
    // also lets it walk the list by position instead of collecting ids first.
    auto never = [] { return false; };
    Left leftOut;
    leftOut.gone.begin(ctx.DBConnection, novelId);
    for (int p = 1; p <= window.list().count(); ++p) {
        const qint64 id = window.chapterIdAt(p);
        if (core::ReadPageFile(pages.chapterFilePath(novelId, id)).contains(marker))
            continue;
        // Only held and gone chapters are noted. A failed write has shown its message already, and
        // the loop goes on with the next chapter.
        leftOut.note(ctx, id, convertOne(ctx, novelId, id, Restyle, never, leftOut.gone));
    }
    end(window);
    leftOut.tell(ctx);
    // Shows the first chapter again through the normal click path, but only if the novel the run
    // began with is still the open one.
    if (window.novelSelected() && window.selectedNovelId() == novelId && window.list().count() > 0) {
        window.clearListSelection();
        window.selectRow(1, true);
        window.setCurrentRow(1);
        window.ListView1_ItemClick();
    }
    window.setStatusText(1, QStringLiteral("转换完成"));
}

} // namespace reading
