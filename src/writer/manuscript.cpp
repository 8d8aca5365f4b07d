#include "writer/manuscript.h"

#include "core/storage/chapterfiles.h"
#include "core/html/chaptermarkup.h"
#include "core/text/charactercount.h"
#include "core/library/contentsbehind.h"
#include "core/storage/dbaccess.h"
#include "core/storage/fileroutines.h"
#include "core/html/htmlcleanup.h"
#include "core/library/novelqueries.h"
#include "core/storage/novelrecord.h"
#include "core/storage/pictureuse.h"
#include "core/storage/recordset.h"
#include "core/programcontext.h"
#include "core/text/stringroutines.h"
#include "core/text/webroutines.h"
#include "download/novelpagewriter.h"
#include "download/pagetemplates.h"
#include "download/storedchaptertext.h"

#include <QDateTime>
#include <QDir>

namespace writer {

namespace {
const QString kMain = QStringLiteral("正文");
} // namespace

Manuscript::Manuscript(core::ProgramContext& ctx, const QString& novelId) : ctx_(ctx), novelId_(novelId), pages_(ctx) {}

QVector<ManuscriptVolume> Manuscript::loadVolumes()
{
    QVector<ManuscriptVolume> out;
    core::Recordset rs;
    if (!core::OpenRecordset(
            rs, QStringLiteral("select id,Title,Volume from book_novelcontent where NovelID=? order by displayorder"),
            ctx_.DBConnection, {novelId_}))
        return out;
    QString previous;
    for (; !rs.atEnd(); rs.MoveNext()) {
        QString v = core::FieldText(rs.field(2));
        if (v.isEmpty())
            v = previous;
        if (v != previous && !v.isEmpty())
            out.append({v, {}, {}});
        else if (out.isEmpty())
            out.append({kMain, {}, {}});
        previous = v;
        out.last().ids.append(core::FieldInt(rs.field(0)));
        out.last().titles.append(core::FieldText(rs.field(1)).trimmed());
    }
    return out;
}

QString Manuscript::nextName(const QString& column, const QString& prefix)
{
    double max = 0;
    core::Recordset rs;
    // The column name is one of two fixed names, never outside text.
    if (core::OpenRecordset(
            rs, QStringLiteral("select %1 from book_novelcontent where substr(%1,1,3)=? and NovelID=?").arg(column),
            ctx_.DBConnection, {prefix, novelId_})) {
        for (; !rs.atEnd(); rs.MoveNext()) {
            QString rest = core::FieldText(rs.field(0));
            rest.remove(prefix);
            bool ok = false;
            const double n = rest.trimmed().toDouble(&ok);
            if (ok && n > max)
                max = n;
        }
    }
    return prefix + QString::number(max + 1, 'g', 15);
}

QString Manuscript::GetMaxVolumeNumber()
{
    return nextName(QStringLiteral("Volume"), QStringLiteral("新分卷"));
}

QString Manuscript::GetMaxTitleNumber()
{
    return nextName(QStringLiteral("Title"), QStringLiteral("新章节"));
}

qint64 Manuscript::insertChapter(const QString& title, qint64 order, const QString& volume)
{
    const QDateTime now = QDateTime::currentDateTime();
    // The contents page is written when the workspace closes: until then it is behind, also for a start after a kill.
    if (!core::ContentsBehind::mark(ctx_.DBConnection, novelId_))
        return 0;
    const core::SqlStatus st = core::ExecuteSQL(
        ctx_.DBConnection,
        QStringLiteral("insert into book_novelcontent(NovelID,Title,displayorder,ComeFrom,DownDate,DownTime,bIsRead,"
                       "Volume,WordNums) values(?,?,?,' ',?,?,'0',?,0)"),
        {novelId_, title, order, now.toString(QStringLiteral("yyyy-MM-dd")), now.toString(QStringLiteral("HH:mm:ss")),
         volume});
    return st ? st.insertId : 0;
}

qint64 Manuscript::displayOrder(qint64 id)
{
    core::Recordset rs;
    if (!core::OpenRecordset(rs, QStringLiteral("select displayorder from book_novelcontent where id=?"),
                             ctx_.DBConnection, {id}) ||
        rs.atEnd())
        return 0;
    return core::FieldInt(rs.field(0));
}

qint64 Manuscript::newVolume(QString& volumeName, QString& title)
{
    const qint64 order = core::MaxChapterDisplayOrder(ctx_, novelId_) + 1;
    volumeName = GetMaxVolumeNumber();
    title = GetMaxTitleNumber();
    qint64 id = 0;
    // Only the id of a row its commit kept: one rolled back is handed out again.
    const bool kept = core::InTransaction(ctx_.DBConnection, [&] {
        id = insertChapter(title, order, volumeName);
        return id != 0;
    });
    return changed(kept ? id : 0);
}

qint64 Manuscript::newChapter(const QString& volumeName, const QVector<qint64>& chapterIds, qint64 precedingId,
                              QString& title)
{
    // The chapter goes right after the group's last chapter, so it stays in the group shown, also for the leading
    // "正文" group whose rows carry no volume name.
    const qint64 anchor = chapterIds.isEmpty() ? precedingId : chapterIds.last();
    const qint64 max = anchor ? displayOrder(anchor) : 0;
    // Directly after a chapter of the group an empty volume joins it; an empty group needs its name.
    const QString volume = chapterIds.isEmpty() ? volumeName : QString();
    title = GetMaxTitleNumber();
    qint64 id = 0;
    const bool kept = core::InTransaction(ctx_.DBConnection, [&] {
        if (!core::ExecuteSQL(
                ctx_.DBConnection,
                QStringLiteral(
                    "update book_novelcontent set displayorder=displayorder+1 where NovelID=? and displayorder>?"),
                {novelId_, max}))
            return false;
        id = insertChapter(title, max + 1, volume);
        return id != 0;
    });
    // A row whose commit failed (a full disk) is no chapter: its id is handed out again, and a node, a name or a text
    // given to it would land in the next chapter.
    return changed(kept ? id : 0);
}

bool Manuscript::renameVolume(const QVector<qint64>& chapterIds, const QString& newName)
{
    return changed(core::InTransaction(ctx_.DBConnection, [&] {
        if (!core::ContentsBehind::mark(ctx_.DBConnection, novelId_))
            return false;
        // The first row names the group; rows with an empty volume keep it and go on joining the group.
        for (int i = 0; i < chapterIds.size(); ++i)
            if (!core::ExecuteSQL(ctx_.DBConnection,
                                  QStringLiteral("update book_novelcontent set Volume=? where id=? and "
                                                 "(?=1 or ifnull(Volume,'')<>'')"),
                                  {newName, chapterIds[i], i == 0 ? 1 : 0}))
                return false;
        return true;
    }));
}

bool Manuscript::renameChapter(qint64 id, const QString& title)
{
    // A rename that changed no row (the chapter is gone) did nothing.
    return changed(core::InTransaction(ctx_.DBConnection, [&] {
        const core::SqlStatus st = core::ExecuteSQL(
            ctx_.DBConnection, QStringLiteral("update book_novelcontent set Title=? where id=? and NovelID=?"),
            {title, id, novelId_});
        return st && st.changes == 1 && core::ContentsBehind::mark(ctx_.DBConnection, novelId_);
    }));
}

bool Manuscript::swapChapters(qint64 id1, qint64 id2)
{
    // The volume names go along with the places: only the first chapter of a group names it, so exchanging
    // orders alone would split the group when that first chapter moves.
    const QString read = QStringLiteral("select displayorder,Volume from book_novelcontent where id=?");
    core::Recordset r1, r2;
    if (!core::OpenRecordset(r1, read, ctx_.DBConnection, {id1}) || r1.atEnd() ||
        !core::OpenRecordset(r2, read, ctx_.DBConnection, {id2}) || r2.atEnd())
        return false;
    const QString sql = QStringLiteral("update book_novelcontent set displayorder=?,Volume=? where id=?");
    return changed(core::InTransaction(ctx_.DBConnection, [&] {
        return core::ExecuteSQL(ctx_.DBConnection, sql, {r1.field(0), r1.field(1), id2}) &&
               core::ExecuteSQL(ctx_.DBConnection, sql, {r2.field(0), r2.field(1), id1}) &&
               core::ContentsBehind::mark(ctx_.DBConnection, novelId_);
    }));
}

bool Manuscript::DeleteChapter(qint64 id)
{
    if (id == loadedId_) {
        // The chapter goes: the workspace no longer holds it.
        loadedId_ = 0;
        loadedPage_ = core::StoredPage();
        held_.reset();
    }
    if (!changed(core::InTransaction(ctx_.DBConnection, [&] {
            return core::ExecuteSQL(ctx_.DBConnection, QStringLiteral("delete from book_novelcontent where id=?"),
                                    {id}) &&
                   core::ContentsBehind::mark(ctx_.DBConnection, novelId_);
        })))
        return false;
    ctx_.tellChaptersGone();
    const QString path = pages_.chapterFilePath(novelId_, id);
    if (path.isEmpty())
        return true;
    // Its pictures go with it, but one another page shows (a piece of a split chapter) stays.
    const core::EditedPages::Hold held(ctx_.editedPages, path);
    core::RemoveGoneChapters(pages_.novelFolder(novelId_), novelId_, {id});
    return !core::FileExists(path);
}

bool Manuscript::WriteListPageIfChanged()
{
    if (!contentsChanged_)
        return true;
    core::NovelRecord rec;
    download::NovelPageWriter writer(ctx_, pages_);
    if (!core::LoadNovelRecord(ctx_, novelId_, rec) || !writer.WriteListPage(rec)) {
        // Why it failed, as every other write says it (a full disk, a folder that is gone …).
        const QString why = writer.error().isEmpty() ? pages_.error() : writer.error();
        error_ = QStringLiteral("无法写入目录页：") + pages_.novelFolder(novelId_) + QStringLiteral("/List.htm") +
                 (why.isEmpty() ? QString() : QStringLiteral("（") + why + QStringLiteral("）"));
        return false;
    }
    contentsChanged_ = false;
    return true;
}

namespace {
// The body the workspace edits: an empty chapter has its markers with nothing between them, which is an empty text,
// not the whole page.
QString bodyOf(const QString& page, const download::StoredChapterText& chapterText = download::StoredChapterText({}))
{
    // A page an older version wrote from a template without markers gives the text that template's [[Content]]
    // took, not its heading and navigation.
    const QString body = chapterText.text(page);
    return body.isNull() ? page : body;
}
} // namespace

QString Manuscript::htmlToEditorText(const QString& page)
{
    return WorkspaceText::fromBody(bodyOf(page)).text();
}

QString Manuscript::textToHtml(const QString& text)
{
    return WorkspaceText::plainToHtml(text);
}

QString Manuscript::loadChapterText(qint64 id)
{
    const QString path = pages_.chapterFilePath(novelId_, id);
    loadedId_ = id;
    // Held while it is loaded, as the HTML editor holds its page: a run passing the chapter leaves it (and names it),
    // so a save never undoes the run's change nor the run the user's text.
    held_.reset();
    if (!path.isEmpty())
        held_ = std::make_unique<core::EditedPages::Hold>(ctx_.editedPages, path);
    loadedPage_ = core::StoredPage();
    if (!path.isEmpty())
        core::ReadStoredPage(path, loadedPage_);
    loaded_ = WorkspaceText::fromBody(bodyOf(loadedPage_.text, download::StoredChapterText(ctx_)));
    return loaded_.text();
}

QString Manuscript::dropQuestion(qint64 id, const QString& text) const
{
    if (id != loadedId_)
        return QString();
    const QStringList missing = loaded_.missingMarks(text);
    const QStringList formatting = loaded_.droppedFormatting();
    if (missing.isEmpty() && formatting.isEmpty())
        return QString();
    QString question;
    if (!missing.isEmpty())
        question += QStringLiteral("正文中已没有") + missing.join(QStringLiteral("、")) +
                    QStringLiteral("，保存后章节页面将不再显示它们所代表的图片、表格或书签。\n");
    if (!formatting.isEmpty()) {
        QStringList tags;
        for (const QString& name : formatting)
            tags << QLatin1Char('<') + name + QLatin1Char('>');
        question += QStringLiteral("章节页面中的格式（") + tags.join(QStringLiteral("、")) +
                    QStringLiteral("）在写作助手中无法显示，保存后将不再保留。\n");
    }
    return question + QStringLiteral("是否仍然保存？");
}

bool Manuscript::saveChapter(qint64 id, const QString& text, const QString& title)
{
    error_.clear();
    // A novel whose folder went missing still gets its written chapters.
    const QString folder = pages_.novelFolder(novelId_);
    const QString path = pages_.chapterFilePath(novelId_, id);
    if (path.isEmpty() || id <= 0) {
        error_ = QStringLiteral("无效的章节文件：") + novelId_ + QLatin1Char('/') + QString::number(id);
        return false;
    }
    // A chapter whose row is gone (or never kept) gets no page: its id is another chapter's to take.
    {
        core::Recordset rs;
        if (!core::OpenRecordset(rs, QStringLiteral("select 1 from book_novelcontent where id=? and NovelID=?"),
                                 ctx_.DBConnection, {id, novelId_}))
            return false; // said by the database
        if (rs.atEnd()) {
            error_ = QStringLiteral("该章节在数据库中已不存在，正文没有保存：") + novelId_ + QLatin1Char('/') +
                     QString::number(id);
            return false;
        }
    }
    QDir().mkpath(folder);
    const core::EditedPages::Hold held(ctx_.editedPages, path);
    // The chapter is made anew from the template, in the form its stored page has (as WriteNovelFile makes it
    // otherwise): a page kept with a byte-order mark keeps it.
    core::StoredPage before;
    if (!core::ReadStoredPage(path, before, &error_)) {
        error_ = QStringLiteral("章节文件无法读取：") + path + QStringLiteral("（") + error_ + QStringLiteral("）");
        return false;
    }
    const core::PageForm stored = before.form;
    QString charset;
    // The text loaded from this chapter puts back what its marks keep; any other text is plain.
    const bool loaded = id == loadedId_;
    // A page some writer outside the program's holds changed since it was loaded is not written over: the marks of
    // the text stand for what the page held then.
    if (loaded && (before.exists != loadedPage_.exists || before.bytes != loadedPage_.bytes)) {
        error_ = changedText();
        return false;
    }
    const QString body = loaded ? loaded_.bodyFor(text) : textToHtml(text);
    const download::ChapterPageWriter::RemadePage page = download::ChapterPageWriter::remadePage(
        download::PageTemplates::chapterTemplate(ctx_), body, title, ctx_.settings.charset, charset, stored);
    QString why;
    if (!core::WritePageFile(page.text, path, page.form, &why)) {
        error_ = download::ChapterPageWriter::writeFailure(path, why);
        return false;
    }
    if (loaded) {
        loaded_.saved();
        core::ReadStoredPage(path, loadedPage_);
    }
    // The pictures the page showed and shows no more go, unless another page shows them.
    QStringList dropped = core::PagePictureNames(before.text);
    const QStringList kept = core::PagePictureNames(page.text);
    dropped.removeIf([&](const QString& name) { return kept.contains(name) || !core::IsChapterPictureName(name); });
    if (!dropped.isEmpty())
        core::RemoveUnshownPictures(folder, dropped, core::PictureUse::read(folder, dropped));
    // As every writer counts: the characters a reader sees in the body written.
    const qint64 length = core::ShownLength(body);
    return bool(core::ExecuteSQL(ctx_.DBConnection,
                                 QStringLiteral("update book_novelcontent set WordNums=? where id=?"), {length, id}));
}

} // namespace writer
