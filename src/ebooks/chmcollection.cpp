/*
 * Turns a list of novels into one compiled e-book and can record the finished file in the
 * bookcase. Build runs stage, which fills a ChmBuild staging folder novel by novel and hands back
 * the project text, then gives both to ChmBuild::compileInto. While the novels are staged, their
 * contents tree, index, file names and cover pictures are gathered, and the list page and project
 * files are written from these afterwards. CheckName stands apart from this path: Build does not
 * call it, so a caller asks it beforehand.
 */
#include "ebooks/chmcollection.h"

#include "core/storage/dbaccess.h"
#include "core/storage/fileroutines.h"
#include "core/library/libraryfile.h"
#include "core/messagesink.h"
#include "core/library/novelqueries.h"
#include "core/programcontext.h"
#include "download/pagetemplates.h"
#include "ebooks/chmproject.h"
#include "ebooks/novelchm.h"

#include <QFile>
#include <QFileInfo>

namespace ebooks {

namespace {
const QString kSpecial = QStringLiteral("合集名称不能包含<>?:\"|*%#等特殊符号，请重新输入");

bool isBareName(const QString& picture)
{
    return !picture.contains(QLatin1Char(':')) && !picture.contains(QLatin1Char('\\')) &&
           !picture.contains(QLatin1Char('/'));
}
} // namespace

ChmCollection::ChmCollection(core::ProgramContext& ctx, std::function<void(const QString&)> status,
                             std::function<bool()> stopRequested)
    : ctx_(ctx), status_(std::move(status)), stopRequested_(std::move(stopRequested))
{}

QString ChmCollection::CheckName(const QString& name)
{
    // Judged without its outer spaces, as stage and AddToBookcase trim the name as well: " A " is
    // checked, titled and recorded as "A".
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("合集名称不能为空");
    // Checked by its letters: the name becomes the file's name and must not leave the output folder.
    for (QChar c : trimmed) {
        if (c.unicode() < 0x20 || QStringLiteral("<>?:\"|*%#/\\").contains(c))
            return kSpecial;
    }
    // A dot inside the name is fine ("a.b"); only a leading one is refused, which also rules out
    // "..".
    if (trimmed.startsWith(QLatin1Char('.')))
        return kSpecial;
    return QString();
}

// Opens a row at k = 0, 4, 8 and closes it after k = 3, 7, 11. Six novels thus give one closed row
// of four and an open row of two, while an empty list gives an empty string.
QString ChmCollection::CoverRows(const QList<Novel>& novels)
{
    QString rows;
    for (int k = 0; k < novels.size(); ++k) {
        const Novel& n = novels[k];
        if (k % 4 == 0)
            rows += QStringLiteral("<tr>");
        // A bare name lies in the novel's own folder, one level below the list page: "a.jpg" of
        // novel 12 becomes "12/a.jpg". Other forms are already relative to the list page or are
        // web addresses, so they stay as they are.
        const QString source = isBareName(n.BookImg) ? n.NovelID + QLatin1Char('/') + n.BookImg : n.BookImg;
        // A novel without a cover picture is named by its title.
        const QString shown = n.BookImg.isEmpty() ? n.NovelName.toHtmlEscaped()
                                                  : QStringLiteral("<img src=\"") + chmproject::AttributeValue(source) +
                                                        QStringLiteral("\" border=0 alt=\"") +
                                                        chmproject::AttributeValue(n.NovelName) + QStringLiteral("\">");
        rows += QStringLiteral("<td width=25%  align=center><a href=") + n.NovelID + QStringLiteral("/List.htm>") +
                shown + QStringLiteral("</a></td>");
        if (k % 4 == 3)
            rows += QStringLiteral("</tr>");
    }
    return rows;
}

// Ends at the first step that fails or is stopped, and sets projectText only together with Done.
// The list page has to wait until the loop is over, because CoverRows needs the picture names as
// the loop has settled them. Chapters left out are appended to leftOut_, which Build empties
// beforehand.
ChmBuild::Outcome ChmCollection::stage(ChmBuild& build, const QString& name, const QString& coverPicture,
                                       bool withCover, const QStringList& novelIds, QString& projectText)
{
    const core::Settings& s = ctx_.settings;
    if (!build.begin())
        return ChmBuild::Outcome::Failed;
    const QString title = name.trimmed();
    QStringList files{QStringLiteral("tempbook.htm")};
    // The project's topic is tempbook.htm in both cases; that page redirects to the real start
    // page, so only its target depends on withCover.
    const QString start =
        withCover ? QStringLiteral("chm/CollectionIndex.htm") : QStringLiteral("chm/CollectionList.htm");
    if (!build.writeText(QStringLiteral("tempbook.htm"), chmproject::RedirectPageText(start)))
        return ChmBuild::Outcome::Failed;
    if (withCover) {
        // The picture goes into the e-book beside the cover page.
        QString picture = coverPicture;
        const QFileInfo file(coverPicture);
        // A copied picture is then known by its file name alone: "/tmp/front.jpg" becomes
        // chm/front.jpg and is named "front.jpg". Otherwise the given text stays, and
        // PictureInBook decides below whether the page may name it.
        if (file.isAbsolute() && file.isFile() &&
            build.stageCopy(coverPicture, QStringLiteral("chm/") + file.fileName()))
            picture = file.fileName();
        QString cover = download::PageTemplates::ReadModelTemplate(QStringLiteral("vbCollectionIndex.htm"));
        cover =
            chmproject::FillPicture(cover, ChmBuild::PictureInBook(picture, build.folder() + QStringLiteral("/chm")));
        cover.replace(QStringLiteral("[[chmAuthor]]"), s.chmAuthor);
        if (!build.writeText(QStringLiteral("chm/CollectionIndex.htm"), cover))
            return ChmBuild::Outcome::Failed;
        files << QStringLiteral("chm/CollectionIndex.htm");
    }

    QList<Novel> novels;
    QStringList novelFiles;
    QString hhc;
    QString hhk;
    for (int k = 0; k < novelIds.size(); ++k) {
        if (build.stopped())
            return ChmBuild::Outcome::Stopped;
        const QString& id = novelIds[k];
        if (!core::IsWellFormedNovelID(id)) {
            // Its pages would be staged by a path the id makes: the novel is left out of the collection.
            ctx_.message(core::MalformedNovelIdMessage(id), core::MessageIcon::Exclamation);
            continue;
        }
        // Counts the novels before this one: the second of four (k = 1) shows 25.00%. The cast
        // keeps the division from being done in integers, which would give 0 each time.
        if (status_)
            status_(QStringLiteral("正在制作电子书合集中，总进度:") +
                    QString::number(double(k) / novelIds.size() * 100, 'f', 2) + QLatin1Char('%'));
        core::Recordset rs;
        // A novel without a row, or whose query fails, is passed over and the collection goes on
        // with the next.
        if (!core::OpenRecordset(
                rs, QStringLiteral("select NovelName,BookImg,Author,Brief from book_novel where NovelID=?"),
                ctx_.DBConnection, {id}) ||
            rs.atEnd())
            continue;
        Novel novel{id, core::FieldText(rs.field(0)), core::FieldText(rs.field(1))};
        // Every chapter page, in display order, linked to its neighbours; chapters without a page are left out.
        bool read = false;
        QList<ChmChapter> missing;
        const QList<ChmChapter> chapters =
            NovelChm::WithPages(ctx_, id, NovelChm::Chapters(ctx_, id, false, &read), &missing);
        // Unlike a novel without a row, a chapter list that could not be read ends the build, so
        // the book does not come out lacking chapters unnoticed.
        if (!read)
            return ChmBuild::Outcome::Failed;
        for (const ChmChapter& c : missing)
            leftOut_ << QStringLiteral("《") + novel.NovelName + QStringLiteral("》") + c.title.trimmed();
        QStringList pageNames;
        for (const ChmChapter& c : chapters)
            pageNames << QString::number(c.id) + QStringLiteral(".htm");
        // False has two causes, and failed() tells them apart: a write error is Failed, anything
        // else is a stop.
        if (!build.stageNovel(id, pageNames))
            return build.failed() ? ChmBuild::Outcome::Failed : ChmBuild::Outcome::Stopped;
        const QString prefix = QStringLiteral("chm/") + id + QLatin1Char('/');
        const QString staged = build.folder() + QLatin1Char('/') + prefix;
        // The links, the contents tree and the existence test below all spell the page List.htm,
        // so a file stored in other letter case is renamed first. Without this, the test would
        // miss it and a second contents page would be made.
        const QString list = core::ResolveFileNameCase(staged + QStringLiteral("List.htm"));
        if (list != staged + QStringLiteral("List.htm"))
            QFile::rename(list, staged + QStringLiteral("List.htm"));
        if (!NovelChm::UnlinkLeftOut(build, prefix + QStringLiteral("List.htm"), missing))
            return ChmBuild::Outcome::Failed;
        // A novel without a stored contents page gets one in the book, and the volume pages it links.
        NovelChm pages(ctx_, status_, stopRequested_);
        if (!QFile::exists(staged + QStringLiteral("List.htm")) &&
            !pages.StageListPage(build, id, chapters, novel.NovelName, core::FieldText(rs.field(2)),
                                 core::FieldText(rs.field(3))))
            return ChmBuild::Outcome::Failed;
        if (!pages.StageVolumePages(build, id, chapters))
            return build.stopped() ? ChmBuild::Outcome::Stopped : ChmBuild::Outcome::Failed;
        // The contents tree: each novel, its volumes and chapters below it.
        hhc +=
            chmproject::HhcEntry(novel.NovelName, QStringLiteral("List.htm"), 0, prefix) + QStringLiteral("<UL>\r\n");
        // The same prefix goes into the tree and the index, since both name pages relative to the
        // staging folder (chm/12/ for novel 12).
        NovelChm::ContentsAndIndex(chapters, prefix, hhc, hhk, QStringLiteral("List.htm"));
        hhc += QStringLiteral("</UL>\r\n");
        // A cover kept outside the novel's folder travels with the e-book.
        const QFileInfo picture(novel.BookImg);
        if (!isBareName(novel.BookImg) && picture.isAbsolute() && picture.isFile() &&
            build.stageCopy(novel.BookImg, QStringLiteral("chm/") + id + QLatin1Char('/') + picture.fileName()))
            novel.BookImg = picture.fileName();
        // A bare name is looked up in the novel's staged folder, anything else relative to chm/,
        // where the list page stands; CoverRows makes the same distinction when it builds the
        // address. A picture not found becomes "", and the novel is then shown by its title.
        novel.BookImg = ChmBuild::PictureInBook(
            novel.BookImg, isBareName(novel.BookImg) ? staged : build.folder() + QStringLiteral("/chm"));
        novels << novel;
        // Taken last, so that generated contents and volume pages and a copied cover are in the
        // list as well.
        novelFiles += build.stagedFiles(QStringLiteral("chm/") + id);
    }

    QString listPage = download::PageTemplates::ReadModelTemplate(QStringLiteral("vbcollectionlist.htm"));
    listPage.replace(QStringLiteral("[[合集名称]]"), chmproject::AttributeValue(title));
    listPage.replace(QStringLiteral("[[合集目录]]"), CoverRows(novels));
    listPage.replace(QStringLiteral("[[chmAuthor]]"), s.chmAuthor);
    if (!build.writeText(QStringLiteral("chm/CollectionList.htm"), listPage))
        return ChmBuild::Outcome::Failed;
    files << QStringLiteral("chm/CollectionList.htm");
    files += novelFiles;
    if (!build.writeText(QStringLiteral("temp.hhc"),
                         chmproject::BuildHhcText().replace(QStringLiteral("[[hhcContent]]"), hhc)) ||
        !build.writeText(QStringLiteral("temp.hhk"),
                         chmproject::BuildHhkText().replace(QStringLiteral("[[hhkContent]]"), hhk)))
        return ChmBuild::Outcome::Failed;
    files += build.stageStyleFiles();

    QString project = chmproject::BuildCollectionHhpText(s, files);
    QString projectTitle = title;
    // The project file is made of lines, so a line break in the title would begin a new entry
    // there.
    projectTitle.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    project.replace(QStringLiteral("[[TopicFileName]]"), QStringLiteral("tempbook.htm"));
    // Filled in last, so that a title which happens to contain another placeholder is left as
    // typed.
    project.replace(QStringLiteral("[[Title]]"), projectTitle);
    // stageStyleFiles returns only names, so a write that failed in it shows up here and not in
    // its result.
    if (build.failed())
        return ChmBuild::Outcome::Failed;
    if (build.stopped())
        return ChmBuild::Outcome::Stopped;
    if (status_)
        status_(QStringLiteral("正在生成电子书合集，请稍候..."));
    projectText = project;
    return ChmBuild::Outcome::Done;
}

void ChmCollection::Build(const QString& name, const QString& coverPicture, bool withCover, const QStringList& novelIds,
                          const QString& output, std::function<void(ChmBuild::Outcome)> done)
{
    // Shared because compiling goes on after Build has returned: compileInto holds the build until
    // done has run. If staging ends early, this is the only owner, and the staging folder goes
    // when Build returns.
    auto build = std::make_shared<ChmBuild>(ctx_, status_, stopRequested_);
    QString project;
    // A second Build on the same object must not report the chapters left out by the first.
    leftOut_.clear();
    const ChmBuild::Outcome staged = stage(*build, name, coverPicture, withCover, novelIds, project);
    if (staged != ChmBuild::Outcome::Done)
        return done(staged);
    ChmBuild::compileInto(build, project, output, NovelChm::TellLeftOut(ctx_, leftOut_, std::move(done)));
}

// The path decides, not the name: when a row already has this output, nothing is written and the
// result is true, so building again to the same file adds no second row and keeps the recorded
// name. False means that the lookup or the insert failed.
bool ChmCollection::AddToBookcase(const QString& name, const QString& output)
{
    core::Recordset rs;
    if (!core::OpenRecordset(rs, QStringLiteral("select id from pri_mynovel where WJLJ=?"), ctx_.DBConnection,
                             {output}))
        return false;
    if (!rs.atEnd())
        return true;
    return bool(core::ExecuteSQL(ctx_.DBConnection,
                                 QStringLiteral("insert into pri_mynovel(MC,LB,ZZ,WJLJ) values(?,null,null,?)"),
                                 {name.trimmed(), output}));
}

} // namespace ebooks
