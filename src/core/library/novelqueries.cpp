/*
 * Reads and writes the library's novel, chapter, category and bookcase rows through
 * ctx.DBConnection. The single-value lookups pass through firstInt or firstText to firstValue,
 * which turns a missing row and a failed query into the same default; the "next order" functions
 * add 1 to such a value. firstValue and LoadNovelRecord share ctx.SharedRecordset2, so each such
 * call replaces what the one before left there. A new novel needs its id in the record before
 * InsertNovel runs, which sets only the display order; AddToBookcase writes a separate row, found
 * by the path that BookcasePath builds.
 */
#include "core/library/novelqueries.h"

#include "core/storage/dbaccess.h"
#include "core/storage/fileroutines.h"
#include "core/programcontext.h"

#include <QDateTime>

namespace core {

namespace {

// Field 0 of the first row through SharedRecordset2, as the type name says; `none` when there is no row.
QVariant firstValue(ProgramContext& ctx, const QString& sql, const QVariantList& params, const QVariant& none)
{
    // Reopens the shared recordset, not a private one, so a caller must be done with the rows in
    // SharedRecordset2 before it calls anything built on firstInt or firstText.
    Recordset& rs = ctx.SharedRecordset2;
    if (!OpenRecordset(rs, sql, ctx.DBConnection, params) || rs.atEnd())
        return none;
    // A NULL field comes back as that NULL, not as `none`. MAX over no rows is such a case, since
    // SQL still returns one row for it.
    return rs.field(0);
}

qint64 firstInt(ProgramContext& ctx, const QString& sql, const QVariantList& params)
{
    // 0 stands for no row and for a failed query alike; callers cannot tell the two apart.
    return FieldInt(firstValue(ctx, sql, params, QVariant(qlonglong(0))));
}

QString firstText(ProgramContext& ctx, const QString& sql, const QVariantList& params)
{
    return FieldText(firstValue(ctx, sql, params, QVariant(QString())));
}

// An empty optional text is stored as NULL.
QVariant textOrNull(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QString padNovelId(qint64 number)
{
    // Six is a minimum width: 42 gives "000042", while 1234567 keeps its seven digits.
    return QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0'));
}

// The scheme the address names first ("https://" kept as it is), "http://" when it names none.
QString schemeOf(const QString& address, qsizetype* at)
{
    const qsizetype http = address.indexOf(QLatin1String("http://"), 0, Qt::CaseInsensitive);
    const qsizetype https = address.indexOf(QLatin1String("https://"), 0, Qt::CaseInsensitive);
    if (https >= 0 && (http < 0 || https < http)) {
        *at = https;
        return QStringLiteral("https://");
    }
    *at = http;
    return QStringLiteral("http://");
}

} // namespace

QString NovelBaseUrl(const QString& listUrl)
{
    if (listUrl.endsWith(QLatin1Char('/')))
        return listUrl.left(listUrl.size() - 1);
    // The lower-case copy serves the comparison only; the parent is taken again for the result,
    // which so keeps the address's own letter case.
    const QString parent = ParentFolderName(listUrl).toLower();
    // "http://host" has no folder part: the address is its own base.
    if (parent == QLatin1String("http:") || parent == QLatin1String("https:"))
        return listUrl;
    return ParentFolderName(listUrl);
}

QString NovelSiteRoot(const QString& listUrl)
{
    qsizetype at = -1;
    const QString scheme = schemeOf(listUrl, &at);
    QString host;
    if (at >= 0) {
        const qsizetype start = at + scheme.size();
        const qsizetype slash = listUrl.indexOf(QLatin1Char('/'), start);
        if (slash >= 0) {
            host = listUrl.mid(start, slash - start);
        } else {
            host = listUrl.mid(start);
            while (host.startsWith(QLatin1Char(' ')))
                host.remove(0, 1);
            while (host.endsWith(QLatin1Char(' ')))
                host.chop(1);
        }
    }
    QString root = scheme + host;
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    return root;
}

bool LoadNovelRecord(ProgramContext& ctx, const QString& novelId, NovelRecord& record)
{
    record.NovelID = novelId;
    Recordset& rs = ctx.SharedRecordset2;
    if (!OpenRecordset(rs, QStringLiteral("SELECT * FROM book_novel WHERE NovelID=?"), ctx.DBConnection, {novelId}) ||
        rs.atEnd())
        return false;
    // Reads from the shared recordset by reference, so the columns must all be fetched before
    // anything reopens SharedRecordset2.
    const auto text = [&](const char* column) { return FieldText(rs.field(QLatin1String(column))); };
    record.NovelName = text("NovelName");
    record.Author = text("Author");
    record.bIsEnd = text("bIsEnd") == QLatin1String("1");
    record.ListUrl = text("ListUrl");
    record.ListStart = text("ListStart");
    record.ListEnd = text("ListEnd");
    record.VolumeStart = text("VolumeStart");
    record.VolumeEnd = text("VolumeEnd");
    record.ContentStart = text("ContentStart");
    record.ContentEnd = text("ContentEnd");
    record.NeedDelStr = text("NeedDelStr");
    record.Brief = text("Brief");
    record.BookImg = text("BookImg");
    // Both are derived from ListUrl, not stored, so they must follow its assignment and do not
    // change when a caller later edits ListUrl.
    record.BaseUrl = NovelBaseUrl(record.ListUrl);
    record.SiteRoot = NovelSiteRoot(record.ListUrl);
    return true;
}

QString GetNovelName(ProgramContext& ctx, const QString& novelId)
{
    return firstText(ctx, QStringLiteral("SELECT NovelName FROM book_novel WHERE NovelID=?"), {novelId});
}

bool LibraryHasNovels(ProgramContext& ctx)
{
    // A private recordset leaves the rows a caller may be reading in the shared ones untouched.
    Recordset rs;
    if (!OpenRecordset(rs, QStringLiteral("SELECT 1 FROM book_novel LIMIT 1"), ctx.DBConnection, {}))
        return true;
    return !rs.atEnd();
}

QString GetTypeCode(ProgramContext& ctx, const QString& categoryName)
{
    return firstText(ctx, QStringLiteral("SELECT DM FROM dic_noveltype WHERE MC=?"), {categoryName});
}

QString GetNeedDelUrl(ProgramContext& ctx, const QString& novelId)
{
    return firstText(ctx, QStringLiteral("SELECT NeedDelUrl FROM book_novel WHERE NovelID=?"), {novelId});
}

// Nothing is reserved here: the id counts as taken only once a row, folder or file uses it, so two
// calls with no insert between them can return the same id.
QString NewNovelID(ProgramContext& ctx)
{
    // The numeric maximum: a text maximum would stop at "999999" and hand it out again.
    Recordset rs;
    // CAST gives 0 for text without leading digits, so an odd id does not upset the maximum. With
    // "000041" as the highest, the search starts at 42.
    if (!OpenRecordset(rs, QStringLiteral("SELECT MAX(CAST(NovelID AS INTEGER)) FROM book_novel"), ctx.DBConnection))
        return QString();
    qint64 number = rs.atEnd() ? 1 : FieldInt(rs.field(0)) + 1;
    // Each candidate must be free on disk and in both tables: if chm/000042 exists, the next turn
    // tries 43. Only a free id or a failed query ends the loop.
    for (;; ++number) {
        const QString id = padNovelId(number);
        // A novel deleted without its files would give its folder and bookcase entry to a new one.
        if (FolderExists(ctx.theDir + QStringLiteral("chm/") + id) ||
            FileExists(ctx.theDir + QStringLiteral("chm/") + id))
            continue;
        Recordset taken;
        if (!OpenRecordset(taken,
                           QStringLiteral("SELECT 1 FROM pri_mynovel WHERE WJLJ=? UNION ALL "
                                          "SELECT 1 FROM book_novel WHERE NovelID=? LIMIT 1"),
                           ctx.DBConnection, {BookcasePath(ctx, id), id}))
            return QString();
        if (taken.atEnd())
            return id;
    }
}

qint64 NextNovelDisplayOrder(ProgramContext& ctx, const QString& code)
{
    // InsertNovel stores an empty code as NULL, which LB=? never matches, so a novel without a
    // category is numbered over the whole table.
    if (code.isEmpty())
        return firstInt(ctx, QStringLiteral("SELECT MAX(Displayorder) FROM book_novel"), {}) + 1;
    return NextNovelDisplayOrderInType(ctx, code);
}

qint64 NextNovelDisplayOrderInType(ProgramContext& ctx, const QString& code)
{
    return firstInt(ctx, QStringLiteral("SELECT MAX(Displayorder) FROM book_novel WHERE LB=?"), {code}) + 1;
}

qint64 NextChapterDisplayOrder(ProgramContext& ctx, const QString& novelId)
{
    return MaxChapterDisplayOrder(ctx, novelId) + 1;
}

qint64 MaxChapterDisplayOrder(ProgramContext& ctx, const QString& novelId)
{
    return firstInt(ctx, QStringLiteral("SELECT MAX(displayorder) FROM book_novelcontent WHERE NovelID=?"), {novelId});
}

qint64 MaxVolumeDisplayOrder(ProgramContext& ctx, const QString& novelId, const QString& volume)
{
    return firstInt(ctx, QStringLiteral("SELECT MAX(displayorder) FROM book_novelcontent WHERE Volume=? AND NovelID=?"),
                    {volume, novelId});
}

qint64 ChapterOrderById(ProgramContext& ctx, qint64 chapterId)
{
    return firstInt(ctx, QStringLiteral("SELECT displayorder FROM book_novelcontent WHERE id=?"), {chapterId});
}

QString ChapterTitleById(ProgramContext& ctx, qint64 chapterId)
{
    return firstText(ctx, QStringLiteral("SELECT Title FROM book_novelcontent WHERE id=?"), {chapterId});
}

qint64 ChapterOrderByComeFrom(ProgramContext& ctx, const QString& address, const QString& novelId)
{
    // Should several chapters of the novel carry the same address, the ordering makes the one with
    // the lowest id answer.
    return firstInt(ctx,
                    QStringLiteral("SELECT displayorder FROM book_novelcontent WHERE ComeFrom=? AND NovelID=? "
                                   "ORDER BY id LIMIT 1"),
                    {address, novelId});
}

bool InsertNovel(ProgramContext& ctx, NovelRecord& record, const QString& code)
{
    // Set before the insert runs, so the record keeps the new value even when false is returned.
    // If 7 is the highest order in the category, the novel gets 8.
    record.Displayorder = NextNovelDisplayOrder(ctx, code);
    return bool(
        ExecuteSQL(ctx.DBConnection,
                   QStringLiteral("INSERT INTO book_novel (NovelID, NovelName, ListUrl, Author, ListStart, "
                                  "ListEnd, VolumeStart, VolumeEnd, ContentStart, ContentEnd, NeedDelStr, "
                                  "Brief, BookImg, bIsEnd, Displayorder, LB) "
                                  "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                   {record.NovelID, record.NovelName, record.ListUrl, textOrNull(record.Author),
                    textOrNull(record.ListStart), textOrNull(record.ListEnd), textOrNull(record.VolumeStart),
                    textOrNull(record.VolumeEnd), textOrNull(record.ContentStart), textOrNull(record.ContentEnd),
                    textOrNull(record.NeedDelStr), textOrNull(record.Brief), textOrNull(record.BookImg),
                    record.bIsEnd ? QStringLiteral("1") : QStringLiteral("0"), record.Displayorder, textOrNull(code)}));
}

qint64 InsertChapter(ProgramContext& ctx, const ChapterRecord& record)
{
    // One reading of the clock serves both columns; two readings around midnight could pair the
    // old date with the new time.
    const QDateTime now = QDateTime::currentDateTime();
    const SqlStatus st = ExecuteSQL(
        ctx.DBConnection,
        QStringLiteral("INSERT INTO book_novelcontent (NovelID, Title, ComeFrom, displayorder, WordNums, DownDate, "
                       "DownTime, bIsRead) VALUES (?,?,?,?,?,?,?,'0')"),
        {record.NovelID, record.Title, record.ComeFrom, record.Displayorder,
         record.WordNums ? QVariant(qlonglong(*record.WordNums)) : QVariant(),
         now.date().toString(QStringLiteral("yyyy-MM-dd")), now.time().toString(QStringLiteral("HH:mm:ss"))});
    return st ? st.insertId : 0;
}

bool IsWellFormedNovelID(const QString& novelId)
{
    if (novelId.size() < 6 || novelId.size() > 18)
        return false;
    for (QChar c : novelId) {
        // Compares with the ASCII digits, because QChar::isDigit also accepts those of other
        // scripts. "000042" passes, "42" is already too short, and "../abc" fails on its first
        // character.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QString NovelFolderPath(const ProgramContext& ctx, const QString& novelId)
{
    if (!IsWellFormedNovelID(novelId))
        return QString();
    return ctx.theDir + QStringLiteral("chm/") + novelId;
}

// The result is also a lookup key: AddToBookcase and NewNovelID search WJLJ for this text, so
// building it differently would cut existing bookcase rows off from their novels.
QString BookcasePath(const ProgramContext& ctx, const QString& novelId)
{
    // The file the download writes; rows stored with another letter case still match (the column ignores case).
    return ctx.theDir + QStringLiteral("chm/") + novelId + QStringLiteral("/List.htm");
}

bool AddToBookcase(ProgramContext& ctx, const QString& code, const NovelRecord& record)
{
    const QString path = BookcasePath(ctx, record.NovelID);
    Recordset& rs = ctx.SharedRecordset1;
    if (!OpenRecordset(rs, QStringLiteral("SELECT id FROM pri_mynovel WHERE WJLJ=?"), ctx.DBConnection, {path}))
        return false;
    // Looking first keeps a repeated call from adding a second entry for the same path; it takes
    // the update instead.
    if (rs.atEnd()) {
        return bool(ExecuteSQL(ctx.DBConnection,
                               QStringLiteral("INSERT INTO pri_mynovel (MC, LB, ZZ, WJLJ) VALUES (?,?,?,?)"),
                               {record.NovelName, textOrNull(code), record.Author, path}));
    }
    return bool(ExecuteSQL(ctx.DBConnection, QStringLiteral("UPDATE pri_mynovel SET MC=?, ZZ=? WHERE WJLJ=?"),
                           {record.NovelName, record.Author, path}));
}

bool SwapTypeCodes(ProgramContext& ctx, const QString& a, const QString& b)
{
    static const char* const steps[][2] = {
        // table and column, from -> to: a -> ZZ, b -> a, ZZ -> b
        {"dic_noveltype", "DM"},
        {"pri_mynovel", "LB"},
        {"book_novel", "LB"},
    };
    // Without a parking code the two groups would merge: with a "01" and b "02", turning 01 into
    // 02 first leaves nothing to tell them apart. So 01 becomes ZZ, 02 becomes 01, then ZZ becomes
    // 02, and the moves must run in that order.
    const QString temp = QStringLiteral("ZZ");
    const QString moves[3][2] = {{a, temp}, {b, a}, {temp, b}};
    Database& db = ctx.DBConnection;
    return InTransaction(db, [&] {
        for (const auto& move : moves) {
            for (const auto& step : steps) {
                // SQL cannot bind table and column names, so these come from the fixed list above,
                // while the codes themselves are bound.
                const QString sql =
                    QStringLiteral("UPDATE %1 SET %2=? WHERE %2=?").arg(QLatin1String(step[0]), QLatin1String(step[1]));
                if (!ExecuteSQL(db, sql, {move[1], move[0]}))
                    return false;
            }
        }
        return true;
    });
}

} // namespace core
