#include "download/chapterpagewriter.h"

#include "core/storage/dbaccess.h"
#include "core/storage/fileroutines.h"
#include "core/library/novelqueries.h"
#include "core/storage/pageclaim.h"
#include "core/text/pagescript.h"
#include "core/text/charset.h"
#include "core/storage/recordset.h"
#include "core/programcontext.h"
#include "core/storage/stagedfile.h"
#include "core/text/stringroutines.h"
#include "core/text/webroutines.h"
#include "download/pagetemplates.h"

#include <QFileInfo>

#include <algorithm>
#include <string_view>

namespace download {

ChapterPageWriter::ChapterPageWriter(core::ProgramContext& ctx) : ctx_(ctx) {}

bool ChapterPageWriter::isWholePage(const QString& html)
{
    // Asked of every stored chapter's text: searched in place rather than in a lower-case copy, the three tags in one
    // pass over the text's "<" (no letter of theirs is what a character beyond ASCII lowers to).
    static constexpr std::u16string_view tags[] = {u"<html", u"<head>", u"<meta"};
    const QStringView text(html);
    const auto isAt = [&text](qsizetype at, std::u16string_view tag) {
        if (at + qsizetype(tag.size()) > text.size())
            return false;
        for (size_t i = 1; i < tag.size(); ++i) {
            char16_t c = text[at + qsizetype(i)].unicode();
            if (c >= u'A' && c <= u'Z')
                c = char16_t(c + 32);
            if (c != tag[i])
                return false;
        }
        return true;
    };
    for (qsizetype at = text.indexOf(u'<'); at >= 0; at = text.indexOf(u'<', at + 1)) {
        if (std::any_of(std::begin(tags), std::end(tags), [&](std::u16string_view tag) { return isAt(at, tag); }))
            return true;
    }
    return core::ContainsLowerCase(html, u"xml version");
}

QString ChapterPageWriter::wrapChapter(const QString& chapterTemplate, const QString& html, const QString& title)
{
    if (isWholePage(html))
        return html;
    const QString titleHtml = core::PlainTextToHtml(title);
    // A text longer than the title's mark with no bracket in it neither holds the mark nor makes one with the template
    // around it: the template's own pieces (cut at its text's marks once for a run of chapters on this thread) take
    // the title, and the text goes between them unsearched.
    if (html.size() > 9 && html.indexOf(u'[') < 0 && html.indexOf(u']') < 0) {
        thread_local QString cutFrom;
        thread_local QStringList pieces;
        if (pieces.isEmpty() || cutFrom != chapterTemplate) {
            cutFrom = chapterTemplate;
            pieces = chapterTemplate.split(QStringLiteral("[[Content]]"));
        }
        qsizetype size = html.size() * (pieces.size() - 1);
        for (const QString& piece : std::as_const(pieces))
            size += piece.size() + titleHtml.size();
        QString page;
        page.reserve(size);
        for (qsizetype k = 0; k < pieces.size(); ++k) {
            page += core::ReplaceAll(pieces[k], u"[[title]]", titleHtml);
            if (k + 1 < pieces.size())
                page += html;
        }
        return page;
    }
    // The title goes in after the text, so a text holding "[[title]]" gets the title there too.
    return core::ReplaceAll(core::ReplaceAll(chapterTemplate, u"[[Content]]", html), u"[[title]]", titleHtml);
}

bool ChapterPageWriter::isSafeNovelId(const QString& novelId)
{
    return core::IsWellFormedNovelID(novelId);
}

QString ChapterPageWriter::novelFolder(const QString& novelId) const
{
    return core::NovelFolderPath(ctx_, novelId);
}

QString ChapterPageWriter::chapterFilePath(const QString& novelId, qint64 id) const
{
    const QString folder = novelFolder(novelId);
    if (folder.isEmpty())
        return QString();
    return folder + QLatin1Char('/') + QString::number(id) + QStringLiteral(".htm");
}

QString ChapterPageWriter::writeFailure(const QString& path, const QString& why)
{
    return QStringLiteral("无法写入文件：") + path +
           (why.isEmpty() ? QString() : QStringLiteral("（") + why + QStringLiteral("）"));
}

QString ChapterPageWriter::newChapterFailure(const QString& title, const QString& why)
{
    return QStringLiteral("无法写入章节“") + title + QStringLiteral("”的文件") +
           (why.isEmpty() ? QString() : QStringLiteral("（") + why + QStringLiteral("）"));
}

bool ChapterPageWriter::writeBytes(const QString& path, const QByteArray& bytes)
{
    error_.clear();
    why_.clear();
    if (core::WriteFileAtomically(bytes, path, &why_))
        return true;
    error_ = writeFailure(path, why_);
    return false;
}

bool ChapterPageWriter::writePage(const QString& path, const QString& page, core::PageForm form)
{
    return writeBytes(path, core::EncodePage(page, form));
}

bool ChapterPageWriter::WriteNovelFile(qint64 id, const QString& html, const QString& title, QString& NovelID,
                                       QString& charset)
{
    if (NovelID.isEmpty())
        NovelID = CurNovelID;
    const QString path = chapterFilePath(NovelID, id);
    if (path.isEmpty() || id <= 0) {
        error_ = QStringLiteral("无效的章节文件：") + NovelID + QLatin1Char('/') + QString::number(id);
        return false;
    }
    // A page another command holds (the HTML editor, the workspace, a split waiting for its answer) is left to it:
    // this chapter is not stored this time, and its failure says why. A run's step on the page is waited for.
    if (ctx_.editedPages.isHeld(path)) {
        error_ = core::HeldPageText(path);
        return false;
    }
    const core::EditedPages::Hold held(ctx_.editedPages, path);
    const QByteArray bytes =
        chapterFileBytes(PageTemplates::chapterTemplate(ctx_), html, title, ctx_.settings.charset, charset);
    // A new chapter's file goes into place whole, as the chapter threads of a run put theirs: a reader may open it as
    // soon as it has its name (its row is there already), and a failed write leaves no file. One that replaces a
    // file is replaced atomically.
    error_.clear();
    why_.clear();
    switch (core::CreateNewFile(bytes, path, &why_, ctx_.theDir + QStringLiteral("temp"))) {
    case core::NewFile::Written:
        return true;
    case core::NewFile::Failed:
        error_ = writeFailure(path, why_);
        return false;
    case core::NewFile::Exists:
        break;
    }
    return writeBytes(path, bytes);
}

QString ChapterPageWriter::chapterPage(const QString& chapterTemplate, const QString& html, const QString& title,
                                       const QString& charsetSetting, QString& charset)
{
    QString page;
    if (charsetSetting == QStringLiteral("big5") && charset.isEmpty()) {
        charset = QStringLiteral("big5");
        // What a reader reads turns traditional, the template's own words with the text; its markup (its marker,
        // its navigation) stays.
        page = core::ConvertPageScript(isWholePage(html) ? html : wrapChapter(chapterTemplate, html, title), true);
    } else {
        page = wrapChapter(chapterTemplate, html, title);
    }
    const QString lower = charset.toLower();
    if (lower == QStringLiteral("big5"))
        page.replace(QStringLiteral("charset=gb2312"), QStringLiteral("charset=") + charset);
    else if (lower == QStringLiteral("gb2312"))
        page.replace(QStringLiteral("charset=big5"), QStringLiteral("charset=") + charset);
    return page;
}

ChapterPageWriter::RemadePage ChapterPageWriter::remadePage(const QString& chapterTemplate, const QString& html,
                                                            const QString& title, const QString& charsetSetting,
                                                            QString& charset, core::PageForm stored)
{
    RemadePage page;
    page.text = chapterPage(chapterTemplate, html, title, charsetSetting, charset);
    const QString lower = charset.toLower();
    page.form = lower == QStringLiteral("big5")     ? core::PageForm::Utf16Le
                : lower == QStringLiteral("gb2312") ? core::PageFormFor(page.text, core::PageForm::Gbk)
                                                    : core::PageFormFor(page.text, stored);
    return page;
}

QByteArray ChapterPageWriter::chapterFileBytes(const QString& chapterTemplate, const QString& html,
                                               const QString& title, const QString& charsetSetting, QString& charset)
{
    const QString page = chapterPage(chapterTemplate, html, title, charsetSetting, charset);
    if (charset.toLower() == QStringLiteral("big5"))
        return core::EncodePage(page, core::PageForm::Utf16Le);
    // GBK, unless the page declares UTF-8 (a style's template, a whole page handed in): bytes follow the declaration.
    return core::EncodePage(page, core::PageFormFor(page, core::PageForm::Gbk));
}

namespace {

// A one-value query read as an integer (Null as 0); -1 when it failed (the failure has been shown).
qint64 queryInteger(core::ProgramContext& ctx, const QString& sql)
{
    core::Recordset rs;
    if (!core::OpenRecordset(rs, sql, ctx.DBConnection))
        return -1;
    if (rs.atEnd())
        return 0;
    return core::FieldInt(rs.field(0));
}

} // namespace

qint64 ChapterPageWriter::MaxContentId()
{
    return queryInteger(ctx_, QStringLiteral("select max(id) from book_novelcontent"));
}

qint64 ChapterPageWriter::NextContentId()
{
    // AUTOINCREMENT never hands out an id again, also after the highest rows were deleted: the sequence knows.
    const qint64 maxId = MaxContentId();
    if (maxId < 0)
        return -1;
    qint64 seq = 0;
    core::Recordset rs;
    if (rs.open(ctx_.DBConnection, QStringLiteral("select seq from sqlite_sequence where name=?"),
                {QStringLiteral("book_novelcontent")}) &&
        !rs.atEnd())
        seq = core::FieldInt(rs.field(0));
    return std::max(maxId, seq) + 1;
}

} // namespace download
