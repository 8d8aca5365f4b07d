/*
 * Builds, purely as strings, the input texts of an HTML Help project: the project text, contents
 * and index skeletons, their entries, and small page edits around them. The two project builders
 * assemble the options and window head, one window line made from the settings, and the file list,
 * all ended with CRLF. Double-bracket placeholders such as [[Title]] and [[hhcContent]] remain in
 * the returned text, so they have to be filled in before it is compiled. Entries are produced one
 * at a time, for the places the skeletons mark. Nothing here keeps state between calls or touches
 * the disk.
 */
#include "ebooks/chmproject.h"

#include "core/html/markupscan.h"
#include "core/settings.h"

namespace ebooks::chmproject {

using namespace Qt::StringLiterals;

namespace {
const QString kCrLf = QStringLiteral("\r\n");

// Only the exact text "1" counts as on; an empty value, "0" or "true" is off.
bool on(const QString& value)
{
    return value == QLatin1String("1");
}

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Every line gets its CRLF, the last one too, so texts built this way can be appended to each
// other; an empty list gives an empty string.
QString lines(const QStringList& list)
{
    QString out;
    for (const QString& line : list)
        out += line + kCrLf;
    return out;
}

// Returns two window fields in one string, address and title. The comma is there even when the
// jump is off, because the fields are positional and those after it would otherwise shift.
QString jumpFields(const QString& flag, const QString& url, const QString& title)
{
    return on(flag) ? quoted(url) + QLatin1Char(',') + quoted(title) : QStringLiteral(",");
}

// Empty strings become blank lines between the sections; the alias and information type sections
// are written without entries.
QStringList tail(const QStringList& files)
{
    QStringList out{QStringLiteral("[Files]")};
    out += files;
    out << QString() << QStringLiteral("[Alias]") << QString() << QStringLiteral("[INFOTYPES]") << QString();
    return out;
}

const QString kSitemapHead =
    QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\r\n"
                   "<HTML>\r\n<HEAD>\r\n"
                   "<meta name=\"GENERATOR\" content=\"Microsoft&reg; HTML Help Workshop 4.1\">\r\n"
                   "<!-- Sitemap 1.0 -->\r\n</HEAD><BODY>\r\n");
} // namespace

// Escapes the ampersand, angle brackets and the double quote but not the apostrophe, so the result
// belongs inside double quotes. For example, a&b becomes a&amp;b.
QString AttributeValue(const QString& text)
{
    return text.toHtmlEscaped();
}

// With a picture, each placeholder is replaced by its escaped path. Without one, the page is
// tokenised and copied piecewise, leaving out the picture tags that hold the placeholder;
// everything else keeps its exact text.
QString FillPicture(const QString& page, const QString& picture)
{
    const QString placeholder = QStringLiteral("[[BookImg]]");
    if (!picture.isEmpty())
        return QString(page).replace(placeholder, AttributeValue(picture));
    // Without a picture its tag goes, with a link that holds nothing else: each picture tag the parser reads that
    // names the placeholder.
    struct Token
    {
        core::MarkupScan::Kind kind;
        qsizetype from, to;
        QString name;
        // True for text of whitespace only, which may stand between a link and its picture without
        // counting as content.
        bool blank;
    };
    QList<Token> tokens;
    core::MarkupScan scan(page, false);
    core::MarkupScan::Token t;
    while (scan.next(t))
        tokens.append({t.kind, t.from, t.to, t.name.toString().toLower(),
                       t.kind == core::MarkupScan::Kind::Text &&
                           QStringView(page).sliced(t.from, t.to - t.from).trimmed().isEmpty()});
    // Positions outside the list give false, so the neighbour searches below may run off either
    // end, to -1 or to the list size.
    const auto isTag = [&](qsizetype i, core::MarkupScan::Kind kind, QLatin1StringView name) {
        return i >= 0 && i < tokens.size() && tokens[i].kind == kind && tokens[i].name == name;
    };
    QString out;
    // End of the last part left out: what lies before it has been copied or dropped, and the next
    // copy starts here.
    qsizetype from = 0;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token& img = tokens[i];
        if (img.kind != core::MarkupScan::Kind::StartTag || img.name != QLatin1String("img") ||
            !QStringView(page).sliced(img.from, img.to - img.from).contains(placeholder, Qt::CaseInsensitive))
            continue;
        // The range to drop starts as the picture alone and widens to the link's tags when only
        // blanks separate them. A link that also holds a word keeps its tags and loses just the
        // picture.
        qsizetype first = i, last = i;
        qsizetype before = i - 1, after = i + 1;
        while (before >= 0 && tokens[before].blank)
            --before;
        while (after < tokens.size() && tokens[after].blank)
            ++after;
        // The last condition keeps the copy below from getting a negative length, which a link
        // starting before the copied position would cause.
        if (isTag(before, core::MarkupScan::Kind::StartTag, "a"_L1) &&
            isTag(after, core::MarkupScan::Kind::EndTag, "a"_L1) && tokens[before].from >= from) {
            first = before;
            last = after;
        }
        out += QStringView(page).sliced(from, tokens[first].from - from);
        from = tokens[last].to;
        // Continues behind the dropped range, so a closing link tag already removed is not looked
        // at again.
        i = last;
    }
    out += QStringView(page).sliced(from);
    // Placeholders outside picture tags, in plain text for instance, are removed here.
    return out.remove(placeholder);
}

// The fields are told apart by position alone, so a feature that is off leaves an empty field
// rather than none. Each jump adds two fields in one list item, which makes the list shorter than
// the field count.
QString WindowLine(const core::Settings& s)
{
    const QString topic = quoted(QStringLiteral("[[TopicFileName]]"));
    QStringList f;
    f << quoted(QString());
    f << (on(s.chmList) ? quoted(QStringLiteral("temp.hhc")) : QString());
    f << (on(s.chmIndex) ? quoted(QStringLiteral("temp.hhk")) : QString());
    f << topic;
    // The home address needs both the button switched on and a non-empty address; otherwise home
    // leads to the start topic.
    f << (on(s.chmHome) && !s.chmHomeUrl.isEmpty() ? quoted(s.chmHomeUrl) : topic);
    f << jumpFields(s.chmJump1, s.chmJump1Url, s.chmJump1Title);
    f << jumpFields(s.chmJump2, s.chmJump2Url, s.chmJump2Title);
    // Bits are added to a fixed base and written in hex: with bookmarks and saved position both
    // on, 0x120 becomes 0x41120.
    int style = 0x120;
    if (on(s.chmBookmark))
        style |= 0x1000;
    if (on(s.chmSavePos))
        style |= 0x40000;
    f << QStringLiteral("0x") + QString::number(style, 16);
    f << QStringLiteral("240");
    // Pairs each setting with its toolbar bit. The jump settings also decide the address and title
    // fields above, so button and target switch together.
    const std::pair<const QString*, int> buttons[] = {
        {&s.chmHide, 0x2},      {&s.chmBack, 0x4},      {&s.chmForward, 0x8},   {&s.chmStop, 0x10},
        {&s.chmRefresh, 0x20},  {&s.chmHome, 0x40},     {&s.chmLocate, 0x800},  {&s.chmOption, 0x1000},
        {&s.chmPrint, 0x2000},  {&s.chmJump1, 0x40000}, {&s.chmJump2, 0x80000}, {&s.chmFont, 0x100000},
        {&s.chmNext, 0x200000}, {&s.chmPrev, 0x400000},
    };
    int mask = 0;
    for (const auto& [value, flag] : buttons) {
        if (on(*value))
            mask |= flag;
    }
    // Unlike the style, the button mask is written in decimal: back and forward alone give 4 + 8 =
    // 12.
    f << QString::number(mask);
    f << QStringLiteral("[80,60,720,540]") << QStringLiteral("0x0") << QStringLiteral("0x0") << QString();
    // Field 17 tests for "0" where the tabs test for "1": an empty value shows no tab yet keeps the pane open.
    f << (s.chmList == QLatin1String("0") && s.chmIndex == QLatin1String("0") ? QStringLiteral("1")
                                                                              : QStringLiteral("0"));
    f << QStringLiteral("0") << QStringLiteral("0") << QStringLiteral("0");
    return QStringLiteral("Main=") + f.join(QLatin1Char(','));
}

// Must keep the same field order and count as WindowLine. Contents, index and the start topic as
// home are fixed here, whatever the settings say; jumps, saved position, print and font still
// follow them.
QString CollectionWindowLine(const core::Settings& s)
{
    const QString topic = quoted(QStringLiteral("[[TopicFileName]]"));
    // The collection's tree and index hold its novels, their volumes and chapters.
    QString line =
        QStringLiteral("Main=\"\",\"temp.hhc\",\"temp.hhk\",") + topic + QLatin1Char(',') + topic + QLatin1Char(',');
    line += jumpFields(s.chmJump1, s.chmJump1Url, s.chmJump1Title) + QLatin1Char(',');
    line += jumpFields(s.chmJump2, s.chmJump2Url, s.chmJump2Title) + QLatin1Char(',');
    line += on(s.chmSavePos) ? QStringLiteral("0x40120,240,") : QStringLiteral("0x120,240,");
    // These five buttons are in every collection, giving 124; with print added the mask is 124 +
    // 8192 = 8316.
    int mask = 0x4 | 0x8 | 0x10 | 0x20 | 0x40;
    if (on(s.chmPrint))
        mask |= 0x2000;
    if (on(s.chmJump1))
        mask |= 0x40000;
    if (on(s.chmJump2))
        mask |= 0x80000;
    if (on(s.chmFont))
        mask |= 0x100000;
    line += QString::number(mask) + QStringLiteral(",[80,60,720,540],0x0,0x0,,0,0,0,0");
    return line;
}

namespace {
// The [Options] and [WINDOWS] sections; a novel's project names its contents and index files.
QStringList head(const QString& compiledFile, bool contents, const QString& windowLine)
{
    QStringList l{QStringLiteral("[Options]"), QStringLiteral("Compatibility =1.1 Or later"),
                  QStringLiteral("Compiled File =") + compiledFile};
    if (contents)
        l << QStringLiteral("Contents File =temp.hhc");
    l << QStringLiteral("Default topic =[[TopicFileName]]") << QStringLiteral("Display compile progress=No");
    if (contents)
        l << QStringLiteral("Index File =temp.hhk");
    l << QStringLiteral("Default Window=Main") << QStringLiteral("Language=0x804 中文(中国)")
      << QStringLiteral("Title =[[Title]]") << QString() << QStringLiteral("[WINDOWS]") << QString() << windowLine
      << QString();
    return l;
}
} // namespace

// The contents and index files are named in the options even when the settings leave them out of
// the window line.
QString BuildHhpText(const core::Settings& s, const QStringList& files)
{
    return lines(head(QStringLiteral("[[chmFileName]]"), true, WindowLine(s)) + tail(files));
}

QString BuildCollectionHhpText(const core::Settings& s, const QStringList& files)
{
    return lines(head(QStringLiteral("temp.chm"), true, CollectionWindowLine(s)) + tail(files));
}

QString BuildHhcText()
{
    return kSitemapHead +
           lines({QStringLiteral("<OBJECT type=\"text/site properties\">"),
                  QStringLiteral("    <param name=\"ImageType\" value=\"Folder\">"), QStringLiteral("</OBJECT>"),
                  QStringLiteral("<UL>"), QStringLiteral("   [[hhcContent]]"), QStringLiteral("</UL>"),
                  QStringLiteral("</BODY></HTML>")});
}

QString BuildHhkText()
{
    // The entries stand directly in the list: an outer item without a keyword makes the compiler crash.
    return kSitemapHead + lines({QStringLiteral("<UL>"), QStringLiteral("        [[hhkContent]]"),
                                 QStringLiteral("</UL>"), QStringLiteral("</BODY></HTML>")});
}

namespace {
// Opens an entry's object without closing it, so that callers can add parameters first. Any
// non-zero noLocal leaves out the page address, giving an entry that leads nowhere.
QString entryHead(const QString& name, const QString& local, int noLocal, const QString& prefix)
{
    QString clean = name;
    // Quotes go before escaping; afterwards they would already be &quot; and stay in the name.
    clean.remove(QLatin1Char('"'));
    clean.remove(kCrLf);
    QString out = QStringLiteral("<LI> <OBJECT type=\"text/sitemap\">") + kCrLf +
                  QStringLiteral("<param name=\"Name\" value=\"") + AttributeValue(clean) + QStringLiteral("\">") +
                  kCrLf;
    if (noLocal == 0)
        out += QStringLiteral("<param name=\"Local\" value=\"") + AttributeValue(prefix + local) +
               QStringLiteral("\">") + kCrLf;
    return out;
}
const QString kImage = QStringLiteral("<param name=\"ImageNumber\" value=\"1\">\r\n");
} // namespace

QString HhcEntry(const QString& name, const QString& local, int noLocal, const QString& prefix)
{
    return entryHead(name, local, noLocal, prefix) + kImage + QStringLiteral("</OBJECT>") + kCrLf;
}

// Starts a nested list with its first entry. Kind 0 closes the list at once; any other kind leaves
// it open, so the caller has to add the closing tag after the entries that belong inside. Only
// kind 1 gets the image number.
QString HhcFolderEntry(const QString& name, const QString& local, int kind, int noLocal, const QString& prefix)
{
    QString out = QStringLiteral("<UL>") + kCrLf + entryHead(name, local, noLocal, prefix);
    if (kind == 1)
        out += kImage;
    out += QStringLiteral("</OBJECT>") + kCrLf;
    if (kind == 0)
        out += QStringLiteral("</UL>") + kCrLf;
    return out;
}

QString HhkEntry(const QString& keyword, const QString& local, const QString& prefix)
{
    return QStringLiteral("<LI> <OBJECT type=\"text/sitemap\">") + kCrLf +
           QStringLiteral("<param name=\"Keyword\" value=\"") + AttributeValue(keyword) + QStringLiteral("\">") +
           kCrLf + QStringLiteral("<param name=\"Local\" value=\"") + AttributeValue(prefix + local) +
           QStringLiteral("\">") + kCrLf + QStringLiteral("</OBJECT>") + kCrLf;
}

// The index must be a valid position in pageNames. The first page's previous link and the last
// page's next link lead to List.htm; of three pages, index 1 gets the names at 0 and 2. The
// replacement is plain, case-sensitive text, so it also applies outside links.
QString FixNavLinks(int index, const QStringList& pageNames, const QString& html)
{
    const QString list = QStringLiteral("List.htm");
    const QString previous = index == 0 ? list : pageNames.at(index - 1);
    const QString next = index == pageNames.size() - 1 ? list : pageNames.at(index + 1);
    QString out = html;
    out.replace(QStringLiteral("Prior.htm"), previous, Qt::CaseSensitive);
    out.replace(QStringLiteral("Next.htm"), next, Qt::CaseSensitive);
    return out;
}

// The target is inserted twice as given, so it must already be fit for a double-quoted attribute.
// The link inside the frame is a fallback for viewers that do not show inline frames.
QString RedirectPageText(const QString& target)
{
    return QStringLiteral("<html><head><title></title></head>"
                          "<BODY leftMargin=0 topMargin=0 marginheight=0 marginwidth=0 style=\"overflow:hidden\">"
                          "<iframe frameborder=0 style=\"width:100%;height:100%\" src=\"") +
           target + QStringLiteral("\"><a href=\"") + target + QStringLiteral("\">点此进入</a></iframe></body></html>");
}

} // namespace ebooks::chmproject
