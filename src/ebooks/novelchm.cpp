/*
 * Turns one novel's stored chapter pages into a staged help project and hands it to the compiler.
 * BuildChm runs stage, which reads the chapter rows, sets aside those without a page, copies the
 * pages into the build folder, and then adds cover, contents page, volume pages, contents tree,
 * index and project text. The order matters: the contents page must be final before it is copied
 * to ListChm.htm, and the file list is taken once the pages are in place. The helpers work on the
 * ChmBuild passed to them; the titles left out are kept in leftOut_ until the closing message
 * takes a copy.
 */
#include "ebooks/novelchm.h"

#include "core/html/markupscan.h"
#include "core/storage/dbaccess.h"
#include "core/storage/fileroutines.h"
#include "core/library/libraryfile.h"
#include "core/messagesink.h"
#include "core/text/regex.h"
#include "core/library/novelqueries.h"
#include "core/programcontext.h"
#include "core/text/stringroutines.h"
#include "core/text/webroutines.h"
#include "download/chapterpagewriter.h"
#include "download/novelpagewriter.h"
#include "download/pagetemplates.h"
#include "ebooks/chmproject.h"
#include "ebooks/volumepages.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace ebooks {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString kMainVolume = QStringLiteral("正文");

// Chapters per row of the contents table, kept within 1 to 10. Text that is no number, or a number
// below 1, gives 2: "" and "0" give 2, "4" gives 4, "25" gives 10. A number too large for an int
// fails to parse and so also gives 2.
int perLine(const QString& setting)
{
    bool numeric = false;
    const int n = setting.trimmed().toInt(&numeric);
    return !numeric || n < 1 ? 2 : std::min(n, 10);
}

// Gives the staged page the spelling the e-book's links use (List.htm, Index.htm) when it was stored otherwise.
void respell(const QString& folder, const QString& name)
{
    const QString wanted = folder + name;
    const QString found = core::ResolveFileNameCase(wanted);
    // QFile::rename does not replace an existing file, and its result is not looked at: after a
    // failed rename the page is still missing under the wanted name, and stage then goes on as if
    // none were stored.
    if (found != wanted && QFile::exists(found))
        QFile::rename(found, wanted);
}
} // namespace

NovelChm::NovelChm(core::ProgramContext& ctx, std::function<void(const QString&)> status,
                   std::function<bool()> stopRequested)
    : ctx_(ctx), status_(std::move(status)), stopRequested_(std::move(stopRequested))
{}

// With a failed query the list is empty, just as for a novel without chapters; a caller that must
// tell the two apart has to pass ok.
QList<ChmChapter> NovelChm::Chapters(core::ProgramContext& ctx, const QString& NovelID, bool unreadOnly, bool* ok)
{
    QList<ChmChapter> rows;
    QString sql = QStringLiteral("select id,Title,Volume from book_novelcontent where novelid=?");
    // A null mark counts as unread, so the null test is needed: in SQL a comparison with null is
    // never true, and such rows would otherwise drop out.
    if (unreadOnly)
        sql += QStringLiteral(" and (bIsRead is null or bIsRead<>'1')");
    // The id settles chapters that share a display order. A stable order matters beyond looks,
    // because WithPages and ContentsAndIndex pass a volume name on from one row to the next.
    sql += QStringLiteral(" order by Displayorder, id");
    core::Recordset rs;
    const bool opened = core::OpenRecordset(rs, sql, ctx.DBConnection, {NovelID});
    if (ok)
        *ok = opened;
    for (; opened && !rs.atEnd(); rs.MoveNext())
        rows.append({core::FieldInt(rs.field(0)), core::FieldText(rs.field(1)), core::FieldText(rs.field(2))});
    return rows;
}

QList<ChmChapter> NovelChm::WithPages(core::ProgramContext& ctx, const QString& NovelID,
                                      const QList<ChmChapter>& chapters, QList<ChmChapter>* leftOut)
{
    const QString folder = ctx.theDir + QStringLiteral("chm/") + NovelID + QLatin1Char('/');
    QList<ChmChapter> kept;
    kept.reserve(chapters.size());
    // The name is carried over kept and left-out chapters alike. With chapters 11 (volume A), 12
    // and 13 (no volume) and no page for 11, chapters 12 and 13 are kept with volume A. Chapters
    // before the first named volume keep an empty name.
    QString volume;
    for (const ChmChapter& c : chapters) {
        // A chapter without a volume name belongs to the one before it, which may be left out: it takes its name.
        if (!c.volume.trimmed().isEmpty())
            volume = c.volume;
        // An empty file counts as no page, so a page cut down to nothing is left out like a
        // missing one.
        const QFileInfo page(folder + QString::number(c.id) + QStringLiteral(".htm"));
        if (page.isFile() && page.size() > 0)
            kept.append({c.id, c.title, volume});
        else if (leftOut)
            *leftOut << c;
    }
    return kept;
}

QString NovelChm::WithoutLinks(const QString& html, const QList<ChmChapter>& leftOut)
{
    if (leftOut.isEmpty())
        return html;
    // The set holds bare page names such as 12.htm, and an address must equal one after trimming:
    // a link with a folder or a fragment, such as 12.htm#top, is not taken out.
    QSet<QString> pages;
    for (const ChmChapter& c : leftOut)
        pages.insert(QString::number(c.id) + QStringLiteral(".htm"));
    // Each link the parser reads to a page left out goes, from its start tag to its end tag: not one in a comment,
    // and a ">" in a quoted title ends no tag.
    QString out;
    // Start of the text not yet copied to out; it moves only when a whole link has been cut.
    qsizetype from = 0;
    core::MarkupScan scan(html);
    core::MarkupScan::Token t;
    qsizetype open = -1; // where the link to a left-out page begins
    while (scan.next(t)) {
        if (t.foreign || !core::MarkupScan::isNamed(t.name, QLatin1StringView("a")))
            continue;
        // While a link is being cut, further start tags are passed over, so the next end tag of a
        // link closes the cut.
        if (t.kind == core::MarkupScan::Kind::StartTag && open < 0) {
            for (const core::MarkupScan::Attribute& a : scan.attributes())
                if (core::MarkupScan::isNamed(a.name, QLatin1StringView("href"))) {
                    if (pages.contains(a.value.trimmed().toString()))
                        open = t.from;
                    // The first href decides, whether it matched or not; a repeated one on the
                    // same tag is not looked at.
                    break;
                }
        } else if (t.kind == core::MarkupScan::Kind::EndTag && open >= 0) {
            // For a link that begins at 40 and whose end tag stops at 75, characters up to 39 are
            // copied and copying resumes at 75, so the title between the tags goes too.
            out += QStringView(html).sliced(from, open - from);
            from = t.to;
            open = -1;
        }
    }
    // A link to a left-out page that has no end tag is still in this remainder, so it stays as it
    // was rather than swallowing the rest of the page.
    out += QStringView(html).sliced(from);
    return out;
}

bool NovelChm::UnlinkLeftOut(ChmBuild& build, const QString& relative, const QList<ChmChapter>& leftOut)
{
    if (leftOut.isEmpty() || !QFile::exists(build.folder() + QLatin1Char('/') + relative))
        return true;
    // A false result from the rewrite counts as an error only when the build itself has failed.
    return build.rewriteStaged(relative, [&leftOut](const QString& html) { return WithoutLinks(html, leftOut); }) ||
           !build.failed();
}

QString NovelChm::LeftOutMessage(const QStringList& titles, const QString& lead)
{
    // The number is put in before the titles are joined on, so a "%1" inside a chapter title is
    // not taken for the placeholder. A lead of the caller's own must contain %1.
    return (lead.isEmpty() ? QStringLiteral("电子书未收入%1个章节") : lead).arg(titles.size()) +
           QStringLiteral("：这些章节没有保存下来的章节页面（下载失败或尚未下载，或在写作助手中新增后从未保存）。") +
           core::NamedLines(titles);
}

// Appends to hhc and hhk rather than replacing them, so entries already there, such as the cover,
// stay in front.
void NovelChm::ContentsAndIndex(const QList<ChmChapter>& chapters, const QString& prefix, QString& hhc, QString& hhk,
                                const QString& contentsPage)
{
    QString current;
    for (int i = 0; i < chapters.size(); ++i) {
        QString volume = chapters[i].volume.trimmed();
        if (volume.isEmpty())
            volume = current;
        // A heading is written whenever the name changes. Volumes "", A, "", B give the headings
        // 正文, A and B, the third chapter staying under A. A name that comes back after another one
        // gets a second heading.
        if (!volume.isEmpty() && volume != current)
            hhc += chmproject::HhcEntry(volume, contentsPage, 0, prefix);
        else if (i == 0)
            hhc += chmproject::HhcEntry(kMainVolume, contentsPage, 0, prefix);
        current = volume;
        const QString title = chapters[i].title.trimmed();
        const QString page = QString::number(chapters[i].id) + QStringLiteral(".htm");
        hhc += chmproject::HhcFolderEntry(title, page, 0, 0, prefix);
        hhk += chmproject::HhkEntry(title, page, prefix);
    }
}

ChmBuild::Outcome NovelChm::stage(ChmBuild& build, const QString& NovelID, const QString& name, const QString& author,
                                  const QString& brief, const QString& coverPicture, QString& projectText)
{
    const core::Settings& s = ctx_.settings;
    const bool unreadOnly = s.bIsNotReadChm == QLatin1String("1");
    const bool withCover = s.bIsChmDefine == QLatin1String("1");
    // The id becomes part of folder paths below, so it is checked before any path is built from
    // it.
    if (!core::IsWellFormedNovelID(NovelID)) {
        ctx_.message(core::MalformedNovelIdMessage(NovelID), core::MessageIcon::Exclamation);
        return ChmBuild::Outcome::Failed;
    }
    bool ok = false;
    const QList<ChmChapter> rows = Chapters(ctx_, NovelID, unreadOnly, &ok);
    if (!ok)
        return ChmBuild::Outcome::Failed;
    QList<ChmChapter> missing;
    const QList<ChmChapter> chapters = WithPages(ctx_, NovelID, rows, &missing);
    // Cleared for each run, so a second build with the same object does not name the chapters of
    // the first.
    leftOut_.clear();
    for (const ChmChapter& c : missing)
        leftOut_ << c.title.trimmed();
    if (chapters.isEmpty()) {
        ctx_.message(rows.isEmpty() ? QStringLiteral("无内容") : QStringLiteral("无内容\n") + LeftOutMessage(leftOut_));
        return ChmBuild::Outcome::Failed;
    }
    if (!build.begin())
        return ChmBuild::Outcome::Failed;

    QStringList pageNames;
    pageNames.reserve(chapters.size());
    for (const ChmChapter& c : chapters)
        pageNames << QString::number(c.id) + QStringLiteral(".htm");
    // False means either a failure or a stop by the user; the build's own state tells which.
    if (!build.stageNovel(NovelID, pageNames))
        return build.failed() ? ChmBuild::Outcome::Failed : ChmBuild::Outcome::Stopped;

    // The same relative path serves in the build folder and inside the e-book, so links, project
    // entries and staged files agree.
    const QString prefix = QStringLiteral("chm/") + NovelID + QLatin1Char('/');
    const QString stagedFolder = build.folder() + QLatin1Char('/') + prefix;
    const QString storeFolder = ctx_.theDir + prefix;
    const QString synopsis = brief.isEmpty() ? QString() : QStringLiteral("内容简介：") + kCrLf + brief;
    QString hhc;
    QString hhk;

    if (withCover) {
        respell(stagedFolder, QStringLiteral("Index.htm"));
        // The form is passed on when the cover is written back, so that the page's encoding is
        // chosen with the form it was read in taken into account.
        core::PageForm coverForm = core::PageForm::Gbk;
        QString cover = core::ReadPageFile(stagedFolder + QStringLiteral("Index.htm"), &coverForm);
        if (cover.isEmpty())
            cover = download::PageTemplates::ReadModelTemplate(QStringLiteral("vbindex.htm"));
        // A picture kept elsewhere is copied beside the pages, so the e-book carries it.
        QString picture = coverPicture;
        const QFileInfo pictureFile(coverPicture);
        if (!coverPicture.isEmpty() && pictureFile.isAbsolute() && pictureFile.isFile()) {
            picture = pictureFile.fileName();
            // A file of that name already staged is used as it is and not overwritten by the
            // outside picture.
            if (!QFile::exists(stagedFolder + picture))
                build.stageCopy(coverPicture, prefix + picture);
        }
        cover.replace(QStringLiteral("[[BookName]]"), core::PlainTextToHtml(name));
        download::PageTemplates::fillAuthor(cover, core::PlainTextToHtml(author));
        cover.replace(QStringLiteral("[[brief]]"), core::PlainTextToHtml(synopsis));
        cover = chmproject::FillPicture(cover, ChmBuild::PictureInBook(picture, stagedFolder));
        cover.replace(QStringLiteral("[[chmAuthor]]"), s.chmAuthor);
        if (!build.writePage(prefix + QStringLiteral("Index.htm"), cover, core::PageFormFor(cover, coverForm)))
            return ChmBuild::Outcome::Failed;
        hhc += chmproject::HhcEntry(QStringLiteral("封面"), QStringLiteral("Index.htm"), 0, prefix);
    }
    if (status_)
        status_(QStringLiteral("正在制作电子书《") + name + QStringLiteral("》，请稍候..."));
    // The volume headings point to ListChm.htm, which does not exist yet; it is made further down
    // as a copy of List.htm.
    ContentsAndIndex(chapters, prefix, hhc, hhk);

    respell(stagedFolder, QStringLiteral("List.htm"));
    // Looked up after the respelling, or a page stored as list.htm would count as missing on a
    // case-sensitive file system.
    const bool haveList = QFile::exists(stagedFolder + QStringLiteral("List.htm"));
    // The stored contents page links every chapter: the book's links only those it holds.
    if (!unreadOnly && !UnlinkLeftOut(build, prefix + QStringLiteral("List.htm"), missing))
        return ChmBuild::Outcome::Failed;
    // The e-book's own contents page, of the chapters taken, when only the unread ones are or no page is stored.
    if ((unreadOnly || !haveList) && !StageListPage(build, NovelID, chapters, name, author, brief))
        return ChmBuild::Outcome::Failed;
    // Needs List.htm staged, since its links say whether volume pages are wanted, and may rewrite
    // it. For that reason the copy to ListChm.htm comes after.
    if (!StageVolumePages(build, NovelID, chapters))
        return build.stopped() ? ChmBuild::Outcome::Stopped : ChmBuild::Outcome::Failed;
    if (!build.stageCopy(stagedFolder + QStringLiteral("List.htm"), prefix + QStringLiteral("ListChm.htm")))
        return ChmBuild::Outcome::Failed;

    // The cover comes first when there is one, else the contents page. tempbook.htm lies at the
    // top of the build folder and leads there, so its target carries the prefix.
    const QString start = withCover ? QStringLiteral("Index.htm")
                                    : (unreadOnly ? QStringLiteral("ListChm.htm") : QStringLiteral("List.htm"));
    if (!build.writeText(QStringLiteral("tempbook.htm"), chmproject::RedirectPageText(prefix + start)) ||
        !build.writeText(QStringLiteral("temp.hhc"),
                         chmproject::BuildHhcText().replace(QStringLiteral("[[hhcContent]]"), hhc)) ||
        !build.writeText(QStringLiteral("temp.hhk"),
                         chmproject::BuildHhkText().replace(QStringLiteral("[[hhkContent]]"), hhk)))
        return ChmBuild::Outcome::Failed;

    QStringList files{QStringLiteral("tempbook.htm")};
    // Taken after the pages above are written; a page staged later would be missing from the
    // project's file list.
    files += build.stagedFiles(prefix);
    files += build.stageStyleFiles();
    QString title = name;
    // The project file is read line by line, so a line break in the name would split the title
    // entry.
    title.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    QString project = chmproject::BuildHhpText(s, files);
    project.replace(QStringLiteral("[[chmFileName]]"), QStringLiteral("temp.chm"));
    project.replace(QStringLiteral("[[TopicFileName]]"), QStringLiteral("tempbook.htm"));
    project.replace(QStringLiteral("[[Title]]"), title);
    // Asked once more because some steps above, such as copying the cover picture and the style
    // files, do not have their result tested where they are called.
    if (build.failed())
        return ChmBuild::Outcome::Failed;
    if (build.stopped())
        return ChmBuild::Outcome::Stopped;
    if (status_)
        status_(QStringLiteral("正在生成电子书《") + name + QStringLiteral("》，请稍候..."));
    projectText = project;
    return ChmBuild::Outcome::Done;
}

void NovelChm::BuildChm(const QString& NovelID, const QString& name, const QString& author, const QString& brief,
                        const QString& output, const QString& coverPicture, std::function<void(ChmBuild::Outcome)> done)
{
    // Shared, because compiling goes on after this method returns and the build must live until it
    // ends.
    auto build = std::make_shared<ChmBuild>(ctx_, status_, stopRequested_);
    QString project;
    const ChmBuild::Outcome staged = stage(*build, NovelID, name, author, brief, coverPicture, project);
    if (staged != ChmBuild::Outcome::Done)
        return done(staged);
    // The titles are copied into the callback, so a later run that clears leftOut_ does not change
    // this build's message.
    ChmBuild::compileInto(build, project, output, TellLeftOut(ctx_, leftOut_, std::move(done)));
}

std::function<void(ChmBuild::Outcome)> NovelChm::TellLeftOut(core::ProgramContext& ctx, const QStringList& titles,
                                                             std::function<void(ChmBuild::Outcome)> done)
{
    // The context is held by reference and must outlive the compile; the titles are the callback's
    // own copy.
    return [&ctx, titles, done = std::move(done)](ChmBuild::Outcome outcome) {
        // Said before the e-book opens: a viewer opened first would stand over the notice.
        if (outcome == ChmBuild::Outcome::Done && !titles.isEmpty())
            ctx.message(LeftOutMessage(titles), core::MessageIcon::Information);
        done(outcome);
    };
}

bool NovelChm::StageListPage(ChmBuild& build, const QString& NovelID, const QList<ChmChapter>& chapters,
                             const QString& name, const QString& author, const QString& brief)
{
    const core::Settings& s = ctx_.settings;
    QVector<download::NovelPageWriter::ChapterEntry> entries;
    for (const ChmChapter& c : chapters)
        entries.push_back({c.id, c.title, c.volume});
    const QString rows =
        download::NovelPageWriter::listRows(entries, perLine(s.ListPerLineNums), s.bIsVolumeSet == "1");
    QString page = download::PageTemplates::ReadModelTemplate(QStringLiteral("vbarticlelist.htm"));
    // A template without the place for the chapter rows would give a contents page without
    // chapters, so the built-in one is used instead.
    if (!page.contains(QStringLiteral("[[Content]]")))
        page = download::PageTemplates::builtInListTemplate();
    page.replace(QStringLiteral("[[Content]]"), rows);
    page.replace(QStringLiteral("[[theDir]]"), ctx_.theDir);
    page.replace(QStringLiteral("[[BookName]]"), core::PlainTextToHtml(name));
    download::PageTemplates::fillAuthor(page, core::PlainTextToHtml(author));
    page.replace(QStringLiteral("[[brief]]"),
                 core::PlainTextToHtml(brief.isEmpty() ? QString() : QStringLiteral("内容简介：") + kCrLf + brief));
    page.replace(QStringLiteral("[[BookImg]]"), QString());
    return build.writeText(QStringLiteral("chm/") + NovelID + QStringLiteral("/List.htm"), page);
}

bool NovelChm::StageVolumePages(ChmBuild& build, const QString& NovelID, const QList<ChmChapter>& chapters)
{
    const QString prefix = QStringLiteral("chm/") + NovelID + QLatin1Char('/');
    const QString folder = build.folder() + QLatin1Char('/') + prefix;
    core::PageForm listForm = core::PageForm::Gbk;
    const QString list = core::ReadPageFile(folder + QStringLiteral("List.htm"), &listForm);
    // Matches the whole bracketed link with the spaces before it, so taking it out leaves no empty
    // brackets. The captured digits are the volume number.
    static const core::Regex link(QStringLiteral("\\s*\\[\\s*<a\\s+href\\s*=\\s*[\"']?vol(\\d+)\\.htm[\"']?\\s*>"
                                                 "分卷阅读</a>\\s*\\]"));
    // A contents page without such links needs no volume pages, and none are made.
    if (!link.contains(list))
        return true;
    download::ChapterPageWriter pages(ctx_);
    const download::NovelPageWriter writer(ctx_, pages);
    VolumePages volumes(ctx_, status_, stopRequested_);
    bool stopped = false;
    const bool made = volumes.ForEachVolume(
        NovelID, chapters,
        [&](const QString& text, const QString& volume, int number, bool isLast) {
            return build.writeText(
                prefix + QStringLiteral("vol%1.htm").arg(number),
                ChmBuild::carryPictures(writer.volumePage(text, volume, number, isLast), ctx_.theDir + prefix, folder));
        },
        &stopped);
    // Covers a stop as well as a failed write; stage tells them apart by asking the build whether
    // it was stopped.
    if (!made)
        return false;
    // Each link is checked against the files now in the build. If the page links vol1 to vol3 but
    // the chapters taken give just vol1 and vol2, the third link is removed and the first two stay
    // as they were.
    const QString linked = link.replace(list, [&folder](const core::Regex::Match& m) {
        return QFile::exists(folder + QStringLiteral("vol") + m.captured(1) + QStringLiteral(".htm")) ? m.captured()
                                                                                                      : QString();
    });
    // With no link removed the page is left untouched, and that counts as success.
    return linked == list ||
           build.writePage(prefix + QStringLiteral("List.htm"), linked, core::PageFormFor(linked, listForm));
}

} // namespace ebooks
