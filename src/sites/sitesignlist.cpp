/*
 * Holds a working list of site rule sets that can be searched, sorted, edited and merged before it
 * replaces the program-wide ones. load copies the records into rows, the editing methods change
 * rows and their selected flags, and SaveListToSiteSigns hands the result to ctx.arrays and
 * sitesign.xml. An import takes bytes through DecodeRuleFile, the text through ReadRuleText and
 * the records through merge. ReapplyToNovels works from ctx.arrays, not from rows, so it sees
 * edits once the list has been saved.
 */
#include "sites/sitesignlist.h"

#include "core/text/charsetdecision.h"
#include "core/data/datafiles.h"
#include "core/data/datatablexml.h"
#include "core/storage/dbaccess.h"
#include "core/storage/fileroutines.h"
#include "core/data/messagexml.h"
#include "core/text/charset.h"
#include "core/programcontext.h"
#include "core/data/sitesigns.h"
#include "core/text/stringroutines.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>

namespace sites {

namespace {

const QString kKeyPrefix = QStringLiteral("网站");

// Positions in the record of the sixteen compared values, in the comparison's row order.
constexpr std::array<int, 16> kComparedFields = {0, 2, 3, 7, 8, 4, 5, 6, 9, 10, 11, 12, 13, 14, 15, 16};

// Reads the number behind the prefix, 12 for "网站12". A key without a number there gives 0, which
// leaves the maximum in newKey unchanged.
int keyNumber(const QString& key)
{
    return key.mid(kKeyPrefix.size()).toInt();
}

QString withFinalSlash(QString url)
{
    if (!url.endsWith(QLatin1Char('/')))
        url += QLatin1Char('/');
    return url;
}

} // namespace

void SiteSignList::load(const QList<core::SiteSignRecord>& signs, bool empty)
{
    rows.clear();
    if (empty)
        return;
    for (int i = 0; i < signs.size(); ++i)
        rows.append({kKeyPrefix + QString::number(i + 1), signs.at(i), false});
}

QString SiteSignList::countText() const
{
    return QStringLiteral("共计：") + QString::number(rows.size());
}

int SiteSignList::preselect(const QString& address)
{
    const QString a = address.trimmed().toLower();
    if (a.isEmpty())
        return -1;
    for (int i = 0; i < rows.size(); ++i) {
        const QString url = rows.at(i).rule.url.toLower();
        // An empty address is skipped because contains is true for an empty string, so such a row
        // would match any address.
        if (!url.isEmpty() && a.contains(url)) {
            for (SiteSignRow& r : rows)
                r.selected = false;
            rows[i].selected = true;
            return i;
        }
    }
    return -1;
}

int SiteSignList::deleteSelected()
{
    if (rows.isEmpty())
        return -1;
    int p = 0; // 1-based position of the topmost removed row
    // Running from the bottom keeps the indexes still to visit valid after a removal, and leaves p
    // at the topmost removed row.
    for (int i = int(rows.size()) - 1; i >= 0; --i) {
        if (rows.at(i).selected) {
            rows.removeAt(i);
            p = i + 1;
        }
    }
    if (rows.isEmpty())
        return -1;
    // Picks the row above the topmost removed one. With rows 2 and 3 of five removed (0-based), p
    // ends at 3 and row 1 is selected. If nothing was selected, p stays 0 and row 0 is taken.
    const int select = p <= 1 ? 0 : p - 2;
    for (SiteSignRow& r : rows)
        r.selected = false;
    rows[select].selected = true;
    return select;
}

int SiteSignList::find(const QString& text)
{
    const QString t = text.trimmed();
    int top = -1;
    // The upward scan overwrites top at each match, so its last value is the topmost one. Blank
    // text matches nothing: it clears the selection and returns -1.
    for (int i = int(rows.size()) - 1; i >= 0; --i) {
        SiteSignRow& r = rows[i];
        r.selected = !t.isEmpty() && (r.rule.name.contains(t) || r.rule.url.contains(t));
        if (r.selected)
            top = i;
    }
    return top;
}

void SiteSignList::sort(int column, bool descending)
{
    auto text = [column](const SiteSignRow& r) {
        if (column <= 0)
            return QString();
        // Columns are one ahead of the record's fields, so column 1 reads field 0; a column past
        // the end falls back to the last field. Column 0 gives equal texts above, and the stable
        // sort then keeps the order.
        return r.rule.field(std::min(column - 1, core::SiteSignRecord::FieldCount - 1));
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const SiteSignRow& a, const SiteSignRow& b) {
        const int c = QString::localeAwareCompare(text(a), text(b));
        // Descending turns the test round instead of reversing the result, so rows with equal text
        // keep their relative order both ways.
        return descending ? c > 0 : c < 0;
    });
}

QString SiteSignList::newKey() const
{
    // Counting on from the highest number, not from the row count, keeps keys unique after
    // deletions: with 1 and 3 left, the count would give 3 again, while this gives 4.
    int highest = 0;
    for (const SiteSignRow& r : rows)
        highest = std::max(highest, keyNumber(r.key));
    return kKeyPrefix + QString::number(highest + 1);
}

CompareValues SiteSignList::compareValues(const core::SiteSignRecord& r)
{
    CompareValues v;
    // v[i] belongs to record position kComparedFields[i], so v[3] is field 7. setCompareValues
    // uses the same table in reverse; position 1, the address, is not in it, so a replaced row
    // keeps its own.
    for (size_t i = 0; i < kComparedFields.size(); ++i)
        v[i] = r.field(kComparedFields[i]);
    return v;
}

void SiteSignList::setCompareValues(core::SiteSignRecord& r, const CompareValues& v)
{
    for (size_t i = 0; i < kComparedFields.size(); ++i)
        r.field(kComparedFields[i]) = v[i];
}

void SiteSignList::merge(const QList<core::SiteSignRecord>& imported, const CompareHook& compare)
{
    bool applyAll = false;
    int compareResult = 0;
    for (core::SiteSignRecord rule : imported) {
        rule.url = withFinalSlash(rule.url);
        int match = -1;
        for (int i = 0; i < rows.size(); ++i) {
            // Rows get their final slash as the scan passes them, so merge can change stored
            // addresses even where no rule is taken over.
            rows[i].rule.url = withFinalSlash(rows[i].rule.url);
            if (rows.at(i).rule.url.toLower() == rule.url.toLower()) {
                match = i;
                break;
            }
        }
        if (match < 0) {
            rows.append({newKey(), rule, false});
            continue;
        }
        // This reference stays in use across the compare call, so the hook must not add or remove
        // rows.
        SiteSignRow& row = rows[match];
        const CompareValues oldValues = compareValues(row.rule);
        const CompareValues newValues = compareValues(rule);
        if (oldValues == newValues)
            continue;
        if (!applyAll) {
            // Without a hook the answer is 2 and the row stays. Once the hook sets applyAll it is
            // not called again in this merge, and the last non-zero answer settles the remaining
            // differences: 1 replaces, otherwise the row stays.
            const int answer = compare ? compare(match, oldValues, newValues, applyAll) : 2;
            if (answer != 0)
                compareResult = answer;
            if (answer == 1)
                setCompareValues(row.rule, newValues);
        } else if (compareResult == 1) {
            setCompareValues(row.rule, newValues);
        }
    }
}

bool SiteSignList::ReadRuleText(const QString& text, QList<core::SiteSignRecord>& out)
{
    if (text.isEmpty())
        return false;
    core::MessageTable table;
    if (!core::ParseMessageXml(text, QStringLiteral("SiteSign"), table) || table.records() == 0)
        return false;
    const int fields = table.columns() - 1; // the first record's children
    if (fields < 6)
        return false;
    // A later record with more fields than the first would land in the table's spare column.
    for (int r = 0; r < table.records(); ++r)
        if (!table.name(r, fields).isEmpty())
            return false;
    // Field counts between the known sizes are rounded down: 12 fields per record fill the first 9
    // positions, 20 fill 17, and the positions beyond keep their default.
    int filled = 6;
    if (fields >= 17)
        filled = 17;
    else if (fields >= 9)
        filled = 9;
    else if (fields >= 7)
        filled = 7;
    QList<core::SiteSignRecord> signs(table.records());
    for (int r = 0; r < table.records(); ++r)
        for (int pos = 0; pos < filled; ++pos)
            signs[r].field(pos) = table.text(r, pos);
    out = signs;
    return true;
}

QString SiteSignList::DecodeRuleFile(const QByteArray& bytes, const QString& headerCharset, bool* notText)
{
    if (notText)
        *notText = false;
    // Read as every document is: our own files are GBK under a gb2312 declaration; another tool's may declare UTF-8
    // or Big5, carry a byte-order mark, or declare nothing (UTF-8, XML's own default, when it reads so).
    // A file that does not read cleanly is refused whole: a misread marker would reach every novel of its site. So is
    // one that declares an encoding unknown here, whatever its bytes look like.
    const QString declared = core::CharsetDecision::declaredCharset(bytes);
    if (!declared.isEmpty() && !core::charset::isKnown(declared))
        return QString();
    core::CharsetReading read = core::CharsetDecision::readDocument(bytes, headerCharset);
    if (notText)
        *notText = !read.isText;
    return read.readable && read.broken == 0 ? std::move(read.text) : QString();
}

QString SiteSignList::ReadRuleFile(const QString& path, bool* notText)
{
    if (notText)
        *notText = false;
    QFile file(path);
    // The size is tested before any bytes are read. An empty result can mean too large, not opened
    // or refused by DecodeRuleFile; notText singles out bytes that are no text.
    if (file.size() > core::datafiles::MaxDataFileSize || !file.open(QIODevice::ReadOnly))
        return QString();
    return DecodeRuleFile(file.readAll(), QString(), notText);
}

bool SiteSignList::hasSelection() const
{
    return std::any_of(rows.begin(), rows.end(), [](const SiteSignRow& r) { return r.selected; });
}

QString SiteSignList::exportText(bool onlySelected) const
{
    QList<core::SiteSignRecord> signs;
    for (const SiteSignRow& r : rows)
        if (!onlySelected || r.selected)
            signs.append(r.rule);
    return core::GetSiteSignDataTableXML(signs);
}

SiteSignList::Check SiteSignList::checkInput(const QString& name, QString& url, bool isAdd, int editRow) const
{
    Check c;
    if (name.trimmed().isEmpty()) {
        c.message = QStringLiteral("请输入网站名称");
        return c;
    }
    c.focusUrl = true;
    if (url.trimmed().isEmpty()) {
        c.message = QStringLiteral("请输入网站网址");
        return c;
    }
    if (!url.endsWith(QLatin1Char('/')))
        url += QLatin1Char('/');
    const QString wanted = url.trimmed().toLower();
    for (int i = 0; i < rows.size(); ++i) {
        // Without this an edited row would be reported as a duplicate of itself.
        if (!isAdd && i == editRow)
            continue;
        if (rows.at(i).rule.url.toLower() == wanted) {
            c.message = QStringLiteral("该网站网址已存在列表中");
            return c;
        }
    }
    // A syntactic test in place of a request sent to the address: nothing leaves the machine.
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        parsed.host().isEmpty()) {
        c.message = QStringLiteral("无效的网站网址");
        return c;
    }
    c.ok = true;
    return c;
}

void SiteSignList::writeRow(bool isAdd, int editRow, core::SiteSignRecord rule)
{
    rule.name = rule.name.trimmed();
    rule.url = rule.url.trimmed();
    if (isAdd) {
        rows.append({newKey(), rule, false});
    } else if (editRow >= 0 && editRow < rows.size()) {
        // The rule alone is replaced, so the row's key and selection survive an edit; an editRow
        // outside the list changes nothing.
        rows[editRow].rule = rule;
    }
}

bool SiteSignList::SaveListToSiteSigns(core::ProgramContext& ctx) const
{
    const QString path = ctx.ProgramFolder + QStringLiteral("/sitesign.xml");
    // Asked before memory or disk is touched, so a refusal leaves both as they were. Without a
    // message sink nobody can confirm, and the save is refused too.
    if (!unreadableFile.isEmpty() && QFileInfo::exists(unreadableFile) &&
        (!ctx.messageSink ||
         !ctx.messageSink->ask(QStringLiteral("正文标志文件“") + unreadableFile +
                                   QStringLiteral("”无法读取，保存将用当前列表替换它，原文件的内容将丢失。是否继续?"),
                               core::MessageIcon::Question)))
        return false;
    if (rows.isEmpty()) {
        // An empty list is marked by this flag alone: the former records stay in
        // ctx.arrays.SiteSigns, so a reader must test the flag first, as load does with its empty
        // argument.
        ctx.arrays.SiteSignsEmpty = true;
        core::DeleteFileIfExists(path);
        return true;
    }
    ctx.arrays.SiteSignsEmpty = false;
    // Memory is replaced before the file is written, so after a failed write the new rules are in
    // ctx.arrays although false is returned.
    ctx.arrays.SiteSigns.clear();
    for (const SiteSignRow& r : rows)
        ctx.arrays.SiteSigns.append(r.rule);
    QString error;
    if (!core::WriteTextFile(core::GetSiteSignDataTableXML(ctx.arrays.SiteSigns), path,
                             core::charset::Unencodable::NumericEntity, &error)) {
        ctx.message(QStringLiteral("正文标志文件保存失败：") + error, core::MessageIcon::Exclamation);
        return false;
    }
    return true;
}

void SiteSignList::ReapplyToNovels(core::ProgramContext& ctx)
{
    core::Recordset rs;
    if (!core::OpenRecordset(rs, QStringLiteral("Select NovelID,ListUrl from book_novel order by NovelID"),
                             ctx.DBConnection))
        return;
    for (; !rs.atEnd(); rs.MoveNext()) {
        const QString id = core::FieldText(rs.field(0));
        const QString address = core::FieldText(rs.field(1));
        // A secure address is looked up like a plain one.
        for (const QString& scheme : {QStringLiteral("http://"), QStringLiteral("https://")}) {
            // The lookup address is rebuilt as scheme, host and "/", because rule addresses end in
            // a slash after merge or checkInput. The loop stops at the first scheme that yields a
            // host; a novel with neither is left as it is.
            const QString host = core::GetBetween(address, scheme, QStringLiteral("/"));
            if (!host.isEmpty()) {
                core::ApplySiteSign(ctx.arrays, ctx.DBConnection, scheme + host + QLatin1Char('/'), id);
                break;
            }
        }
    }
}

} // namespace sites
