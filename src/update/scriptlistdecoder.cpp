/*
 * Recovers a contents page's chapters from script calls and script data. kindOf() recognises the
 * kind of page from the list address and the page text, and DecodeScriptLists() hands the page to
 * the matching decoder. The decoders size titles, urls and volumes together, so one index means
 * one chapter in all three. When a decoder finds nothing to read, the lists stay as the caller
 * passed them.
 */
#include "update/scriptlistdecoder.h"

#include "core/html/htmldocument.h"
#include "core/html/htmlelement.h"
#include "core/text/stringroutines.h"
#include "update/textutil.h"

namespace update {

namespace {

// The arrays made anew (all empty) or resized (entries within the size kept).
void recreate(QStringList& titles, QStringList& urls, QStringList& volumes, qsizetype size)
{
    titles = QStringList(size);
    urls = QStringList(size);
    volumes = QStringList(size);
}

void resizeAll(QStringList& titles, QStringList& urls, QStringList& volumes, qsizetype size)
{
    titles.resize(size);
    urls.resize(size);
    volumes.resize(size);
}

// An item less its call prefix and its closing characters; empty when it is too short.
QString inner(const QString& item, int head, int tail)
{
    return item.size() >= head + tail ? item.mid(head, item.size() - head - tail) : QString();
}

// Removes every such quote, also those inside the text, not just the outer pair.
QString unquoted(QString field, QChar quote = QLatin1Char('"'))
{
    field.remove(quote);
    return field;
}

bool isNumber(const QString& text)
{
    bool ok = false;
    text.trimmed().toDouble(&ok);
    return ok;
}

void decodeArrayTable(const ScriptPage& page, QStringList& titles, QStringList& urls, QStringList& volumes)
{
    // Only the first script is searched, and the lazy match ends an item at the first double quote
    // followed by a closing bracket.
    const QStringList items =
        matchItems(core::RegExpMatchList(page.scripts.value(0), QStringLiteral("new Array\\([\\s\\S]+?\"\\)")));
    if (items.isEmpty())
        return;
    recreate(titles, urls, volumes, items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        // The 10 and 2 cut off the call's opening and the final quote and bracket. With the fields
        // "1","x","22","33","Start","a","b","4" the title becomes 第4章：Start, the address gets
        // workid=33 and chapterid=22, and the volume is 第 1 卷.
        const QStringList f = inner(items[i], 10, 2).split(QLatin1Char(','));
        if (f.size() > 7)
            titles[i] = QStringLiteral("第") + unquoted(f[7]) + QStringLiteral("章：") + unquoted(f[4]);
        if (f.size() > 3)
            urls[i] = page.SiteRoot + QStringLiteral("cgi-bin/disp_chapter?workid=") + unquoted(f[3]) +
                      QStringLiteral("&chapterid=") + unquoted(f[2]);
        // split() returns at least one field even for an empty text, so f[0] needs no size check.
        volumes[i] = QStringLiteral("第 ") + unquoted(f[0]) + QStringLiteral(" 卷");
    }
}

void decodeOpenNew(const ScriptPage& page, QStringList& titles, QStringList& urls, QStringList& volumes)
{
    // The links that open their chapter through the page's opennew('…'), as the parser reads them (none in a
    // comment), titled by their text.
    QStringList found, names;
    const QString call = QStringLiteral("opennew('");
    for (const core::HtmlElement& a : core::HtmlDocument(page.pageText).anchors()) {
        // onclick is tried first and the break stops at one hit, so an anchor with the call in
        // both attributes gives one chapter.
        for (const QString& attribute : {QStringLiteral("onclick"), QStringLiteral("href")}) {
            const QString value = a.attribute(attribute);
            const qsizetype at = value.indexOf(call);
            if (at < 0)
                continue;
            const qsizetype from = at + call.size();
            const qsizetype end = value.indexOf(QLatin1Char('\''), from);
            // Without a closing quote the length is -1, which takes the rest of the value.
            found << value.mid(from, end < 0 ? -1 : end - from);
            names << a.innerText();
            break;
        }
    }
    if (found.isEmpty())
        return;
    recreate(titles, urls, volumes, found.size());
    urls = found;
    titles = names;
}

void decodeShowChapter(const ScriptPage& page, QStringList& titles, QStringList& urls, QStringList& volumes)
{
    QString chapterUrl = page.ListUrl;
    chapterUrl.replace(QStringLiteral("Directory."), QStringLiteral("Chapter."), Qt::CaseInsensitive);
    for (qsizetype j = 0; j < page.scripts.size(); ++j) {
        const QStringList items =
            matchItems(core::RegExpMatchList(page.scripts[j], QStringLiteral("showchapter\\([\\s\\S]+?\\);")));
        if (items.isEmpty())
            continue;
        // Script 0 fills the lists from the start and later ones append: 3 calls in script 0 and 2
        // in script 1 give base 3 and 5 entries.
        const qsizetype base = j == 0 ? 0 : titles.size();
        resizeAll(titles, urls, volumes, base + items.size());
        for (qsizetype i = 0; i < items.size(); ++i) {
            const QStringList f = inner(items[i], 12, 2).split(QLatin1Char(','));
            titles[base + i] = unquoted(f[0], QLatin1Char('\''));
            // Field 2 has to be numeric, else the address is empty while the title keeps its
            // place. A list address ending in Directory.asp?bid=7 and a field of 12 give
            // Chapter.asp?bid=7&chapterid=12.
            urls[base + i] =
                f.size() > 2 && isNumber(f[2]) ? chapterUrl + QStringLiteral("&chapterid=") + f[2] : QString();
            volumes[base + i].clear();
        }
    }
}

void decodeLeadBbs(const ScriptPage& page, QStringList& titles, QStringList& urls, QStringList& volumes)
{
    QString block;
    for (const QString& s : page.scripts) {
        // A script that contains the word function is passed over, since it may define leadbbs
        // rather than call it.
        if (s.contains(QLatin1String("leadbbs(")) && !s.contains(QLatin1String("function"))) {
            block = s;
            break;
        }
    }
    if (block.isEmpty())
        return;
    const QStringList items = matchItems(core::RegExpMatchList(block, QStringLiteral("leadbbs\\([\\s\\S]+?\\);")));
    if (items.isEmpty())
        return;
    resizeAll(titles, urls, volumes, items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        QString item = inner(items[i], 8, 2);
        const QString q = core::GetBetween(item, QStringLiteral("\""), QStringLiteral("\""));
        if (!q.isEmpty()) {
            QString wide = q;
            // A comma in the first quoted text would split it and shift the fields after it, so it
            // is made full-width first: "a,b" stays one field, as a，b.
            wide.replace(QLatin1Char(','), QStringLiteral("，"));
            item.replace(q, wide);
        }
        const QStringList f = item.split(QLatin1Char(','));
        if (f.size() > 3)
            titles[i] = unquoted(f[3]);
        // Field 14 is the highest one used, so an address needs at least 15 fields.
        if (f.size() > 14)
            urls[i] = page.BaseUrl + QStringLiteral("/../Announce/Announce.asp?BoardID=") + f[14] +
                      QStringLiteral("&ID=") + f[1];
        volumes[i].clear();
    }
}

void decodeDvBbs(const ScriptPage& page, QStringList& titles, QStringList& urls, QStringList& volumes)
{
    qsizetype count = -1;
    for (const QString& s : page.scripts) {
        const QString t = core::GetBetween(s, QStringLiteral("var myShowtitle="), QStringLiteral(");"));
        if (t.isEmpty())
            continue;
        const QStringList parts = t.split(QStringLiteral("document.write"));
        // count is the index of the latest entry and moves only for scripts that hold a title, so
        // the others leave no gap.
        ++count;
        resizeAll(titles, urls, volumes, count + 1);
        // Drops one character in front and three at the back, and unquoted() removes any quote
        // left over; the size check keeps the length from going negative.
        if (parts[0].size() >= 4)
            titles[count] = unquoted(parts[0].mid(1, parts[0].size() - 4), QLatin1Char('\''));
        if (parts.size() > 1) {
            const QStringList f = parts[1].split(QLatin1Char(','));
            if (f.size() > 2)
                urls[count] = page.BaseUrl + QStringLiteral("/dispbbs.asp?boardID=") +
                              unquoted(f[2], QLatin1Char('\'')) + QStringLiteral("&ID=") +
                              unquoted(f[1], QLatin1Char('\''));
        }
        volumes[count].clear();
    }
}

} // namespace

ScriptListDecoder::Kind ScriptListDecoder::kindOf(const ScriptPage& page) const
{
    // The configured hosts are tested before the marks in the page text, and the first match wins.
    // An empty setting has to switch its test off, because contains() is true for an empty text.
    const QString& listUrl = page.ListUrl;
    if (!hosts_.CgiListDomain.isEmpty() &&
        listUrl.contains(QLatin1Char('.') + hosts_.CgiListDomain + QStringLiteral("/cgi-bin/")) && page.hadScripts)
        return ArrayTable;
    const QString& channel = hosts_.OpenNewChannelHost;
    if (!channel.isEmpty() && listUrl.contains(channel, Qt::CaseInsensitive) &&
        (page.pageText.contains(QStringLiteral("opennew('http://") + channel) ||
         page.pageText.contains(QStringLiteral("opennew('https://") + channel)))
        return OpenNew;
    if (!hosts_.ShowChapterDomain.isEmpty() &&
        listUrl.contains(QLatin1Char('.') + hosts_.ShowChapterDomain, Qt::CaseInsensitive))
        return ShowChapter;
    if (page.pageText.contains(u"class=TBBGbody"))
        return LeadBbs;
    if (page.pageText.contains(u"content=\"dvbbs\""))
        return DvBbs;
    return None;
}

ScriptListDecoder::Kind ScriptListDecoder::DecodeScriptLists(const ScriptPage& page, QStringList& titles,
                                                             QStringList& urls, QStringList& volumes) const
{
    const Kind kind = kindOf(page);
    switch (kind) {
    case ArrayTable:
        decodeArrayTable(page, titles, urls, volumes);
        break;
    case OpenNew:
        decodeOpenNew(page, titles, urls, volumes);
        break;
    case ShowChapter:
        decodeShowChapter(page, titles, urls, volumes);
        break;
    case LeadBbs:
        decodeLeadBbs(page, titles, urls, volumes);
        break;
    case DvBbs:
        decodeDvBbs(page, titles, urls, volumes);
        break;
    case None:
        break;
    }
    // The kind is returned even when its decoder found no chapters, so it tells the page's type,
    // not success.
    return kind;
}

} // namespace update
