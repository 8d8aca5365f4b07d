/*
 * Reads an exported list of novels and inserts those whose names the library lacks.
 * ImportNovelList walks the loaded fields in order, SetNovelField puts each into the current
 * record, and insertIfNew stores that record once the number changes or the fields end. The fields
 * of one record must therefore stand together. Nothing here takes back novels already inserted
 * when a later record fails.
 */
#include "core/library/novellistimport.h"

#include "core/storage/dbaccess.h"
#include "core/library/novelqueries.h"
#include "core/programcontext.h"

namespace core {

namespace {

// The export wrote "<" as "&lt;", ">" as "&gt;" and CR as "<br>"; this takes exactly that back.
QString unescapeExported(QString text)
{
    // The line break goes first: an exported "&lt;br&gt;" does not match yet and comes back as the
    // text "<br>"; replaced last, it would turn into a CR.
    text.replace(QLatin1String("<br>"), QLatin1String("\r"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    return text;
}

// A name already in the library is not imported again. False in *failed when the query did not run.
bool nameKnown(ProgramContext& ctx, const QString& name, bool* failed)
{
    *failed = !OpenRecordset(ctx.SharedRecordset2, QStringLiteral("select novelname from book_novel where novelname=?"),
                             ctx.DBConnection, {name});
    const bool known = !*failed && !ctx.SharedRecordset2.atEnd();
    ctx.SharedRecordset2.close();
    return known;
}

bool insertIfNew(ProgramContext& ctx, NovelRecord& novel)
{
    bool failed = false;
    // A known name counts as success: the record is passed over and the import goes on.
    if (nameKnown(ctx, novel.NovelName, &failed))
        return true;
    if (failed)
        return false;
    // A record that had no NovelID field gets its id here.
    if (novel.NovelID.isEmpty()) {
        novel.NovelID = NewNovelID(ctx);
        if (novel.NovelID.isEmpty())
            return false;
    }
    return InsertNovel(ctx, novel, QString());
}

} // namespace

bool SetNovelField(ProgramContext& ctx, NovelRecord& novel, const MessageFieldRecord& field)
{
    const QString name = field.fieldName.trimmed();
    if (name == QLatin1String("NovelID")) {
        // The exported id is not taken over: the field only prompts a new one, and an empty result
        // stops the import.
        novel.NovelID = NewNovelID(ctx);
        return !novel.NovelID.isEmpty();
    }
    if (name == QLatin1String("bIsEnd")) {
        const QString t = field.text.trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
            novel.bIsEnd = true;
            return true;
        }
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
            novel.bIsEnd = false;
            return true;
        }
        bool ok = false;
        // Other text must be a number: "-1" gives true, "0" gives false, and "yes" fails with
        // bIsEnd left as it was.
        const double v = t.toDouble(&ok);
        if (ok)
            novel.bIsEnd = v != 0;
        return ok;
    }
    QString NovelRecord::*target = nullptr;
    if (name == QLatin1String("NovelName"))
        target = &NovelRecord::NovelName;
    else if (name == QLatin1String("Author"))
        target = &NovelRecord::Author;
    else if (name == QLatin1String("ListUrl"))
        target = &NovelRecord::ListUrl;
    else if (name == QLatin1String("ListStart"))
        target = &NovelRecord::ListStart;
    else if (name == QLatin1String("ListEnd"))
        target = &NovelRecord::ListEnd;
    else if (name == QLatin1String("ContentStart"))
        target = &NovelRecord::ContentStart;
    else if (name == QLatin1String("ContentEnd"))
        target = &NovelRecord::ContentEnd;
    // A field name that matched no branch leaves target null and is passed over without an error.
    if (target)
        novel.*target = unescapeExported(field.text);
    return true;
}

bool ImportNovelList(ProgramContext& ctx, const QString& path)
{
    QList<MessageFieldRecord> fields;
    if (!LoadMessageFile(path, fields))
        return false;
    if (fields.first().recordName.isEmpty())
        return true;
    NovelRecord novel;
    int current = fields.first().recordNumber;
    for (const MessageFieldRecord& field : fields) {
        if (field.recordNumber != current) {
            // The record is complete: it is tested and inserted before the next one takes a new id.
            if (!insertIfNew(ctx, novel))
                return false;
            novel = NovelRecord();
            current = field.recordNumber;
        }
        if (!SetNovelField(ctx, novel, field))
            return false;
    }
    // No change of number follows the last record, so it is inserted here.
    return insertIfNew(ctx, novel);
}

} // namespace core
