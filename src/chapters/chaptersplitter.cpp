#include "chapters/chaptersplitter.h"

#include "chapters/chapterpages.h"
#include "core/dbaccess.h"
#include "core/fileroutines.h"
#include "core/novelqueries.h"
#include "core/programcontext.h"
#include "core/stringroutines.h"
#include "core/webroutines.h"

#include <QDateTime>

namespace chapters {

QString ChapterSplitter::GetPlainText(const QString& html)
{
    QString text = core::RegExpReplace(QStringLiteral("<[\\s\\S]+?>"), html, QString());
    text = core::HtmlDecode(text);
    text.remove(QStringLiteral("\r\n"));
    for (const char* c : {"\r", "\n", "\t", "<", ">"})
        text.remove(QLatin1String(c));
    text = text.trimmed();
    if (text.isEmpty())
        return html;
    const qsizetype blanks = text.indexOf(QStringLiteral("    "));
    if (blanks >= 3)
        text = text.left(blanks);
    return text;
}

QString ChapterSplitter::GetPartTitle(const QString& piece)
{
    qsizetype pos = 60; // counted from 1
    for (QChar c : QStringLiteral("<，：！。？…?!:~─")) {
        const qsizetype i = piece.indexOf(c, 1);
        if (i >= 0 && i + 1 < pos)
            pos = i + 1;
    }
    return GetPlainText(piece.left(pos - 1));
}

QList<ChapterSplitter::Piece> ChapterSplitter::piecesByPattern(const QString& body, const QString& pattern, int& count)
{
    QList<Piece> pieces;
    count = 0;
    QString matches = core::RegExpMatchList(body, pattern);
    if (matches.isEmpty())
        return pieces;
    matches.chop(2);
    const QStringList entries = matches.split(QStringLiteral("||"));
    const qsizetype k = entries.size();
    QString rest = body;
    for (qsizetype j = 0; j <= k; ++j) {
        QString piece;
        if (j == k) {
            piece = rest;
        } else {
            const qsizetype from = j == 0 ? 0 : qMax<qsizetype>(1, entries[j - 1].size());
            const qsizetype p = entries[j].isEmpty() ? -1 : rest.indexOf(entries[j], j == 0 ? 0 : from);
            if (p < 0)
                continue;
            piece = rest.left(p);
            rest = rest.mid(p);
        }
        if (!piece.isEmpty())
            pieces.append({GetPartTitle(piece), piece});
    }
    count = int(pieces.size());
    return pieces;
}

QList<ChapterSplitter::Piece> ChapterSplitter::piecesByLength(const QString& body, int n, const QString& title)
{
    QList<Piece> pieces;
    if (n <= 0)
        return pieces;
    qsizetype start = 0;
    while (start < body.size()) {
        qsizetype end = qMin(start + n, body.size());
        if (end < body.size()) {
            // Inside a tag: after its ">". Inside an entity: after its ";".
            const qsizetype open = body.lastIndexOf(QLatin1Char('<'), end - 1);
            if (open >= start && body.lastIndexOf(QLatin1Char('>'), end - 1) < open) {
                const qsizetype close = body.indexOf(QLatin1Char('>'), end);
                end = close < 0 ? body.size() : close + 1;
            } else {
                const qsizetype amp = body.lastIndexOf(QLatin1Char('&'), end - 1);
                if (amp >= start && end - amp < 10) {
                    const qsizetype semi = body.indexOf(QLatin1Char(';'), amp);
                    bool entity = semi >= end && semi - amp <= 10;
                    for (qsizetype i = amp + 1; entity && i < semi; ++i)
                        entity = body.at(i).isLetterOrNumber() || body.at(i) == u'#';
                    if (entity)
                        end = semi + 1;
                }
            }
        }
        pieces.append({title + QLatin1Char('-') + QString::number(pieces.size() + 1), body.mid(start, end - start)});
        start = end;
    }
    return pieces;
}

bool ChapterSplitter::readSource(const QString& novelId, qint64 chapterId, core::StoredPage& page, QString& body)
{
    if (!ChapterPages::read(ctx_, ChapterPages::pagePath(ctx_, novelId, chapterId), page))
        return false;
    body = ChapterPages::body(page.text);
    return true;
}

QList<qint64> ChapterSplitter::store(const QString& novelId, qint64 chapterId, const QString& comeFrom,
                                     const QList<Piece>& pieces, const core::StoredPage& source)
{
    QList<qint64> ids;
    if (pieces.isEmpty() || ChapterPages::folder(ctx_, novelId).isEmpty())
        return ids;
    QStringList written;
    QString error;
    const bool committed = core::InTransaction(ctx_.DBConnection, [&] {
        const qint64 order = core::ChapterOrderById(ctx_, chapterId);
        if (!core::ExecuteSQL(ctx_.DBConnection,
                              QStringLiteral("update book_novelcontent set Displayorder=Displayorder+? where "
                                             "NovelID=? and Displayorder>?"),
                              {qint64(pieces.size()), novelId, order}))
            return false;
        const QDateTime now = QDateTime::currentDateTime();
        for (qsizetype m = 0; m < pieces.size(); ++m) {
            const Piece& piece = pieces[m];
            const core::SqlStatus st = core::ExecuteSQL(
                ctx_.DBConnection,
                QStringLiteral("insert into book_novelcontent(NovelID,Title,Displayorder,ComeFrom,DownDate,DownTime,"
                               "BIsRead,WordNums) values(?,?,?,?,?,?,'0',?)"),
                {novelId, piece.title, order + m + 1, comeFrom, now.toString(QStringLiteral("yyyy-MM-dd")),
                 now.toString(QStringLiteral("HH:mm:ss")), qint64(piece.text.size())});
            if (!st)
                return false;
            ids.append(st.insertId);
            const QString path = ChapterPages::pagePath(ctx_, novelId, st.insertId);
            written << path;
            if (!ChapterPages::writePage(ctx_, path,
                                         ChapterPages::pageFrom(ctx_, source, piece.text, piece.title, true),
                                         source.form, &error)) {
                ctx_.message(QStringLiteral("章节文件写入失败：") + error, core::MessageIcon::Exclamation);
                return false;
            }
        }
        return true;
    });
    if (!committed) {
        for (const QString& path : std::as_const(written))
            core::DeleteFileIfExists(path);
        ids.clear();
    }
    return ids;
}

} // namespace chapters
