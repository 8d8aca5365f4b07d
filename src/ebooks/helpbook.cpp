/*
 * Reads a compiled help file through reader_ and offers its topics, pages and other entries by
 * name. open picks the contents file and parses it once into contents_; the lookups after that go
 * through entryName, which maps a link's spelling to the stored entry. A missing entry and one
 * that does not decode both come back empty, and unreadable tells them apart. The static functions
 * at the end choose the program's help file and keep the viewer preference.
 */
#include "ebooks/helpbook.h"

#include "core/html/markupscan.h"
#include "core/html/markuptext.h"
#include "core/text/charsetdecision.h"
#include "core/storage/fileroutines.h"
#include "core/system/paths.h"
#include "core/text/charset.h"
#include "core/programcontext.h"
#include "core/library/settingsstore.h"
#include "ebooks/chmstructure.h"

#include <QFileInfo>

namespace ebooks {

using namespace Qt::StringLiterals;

namespace {

// "ms-its:book.chm::/a/b.htm#x", "\a\b.htm", "/a/b.htm" → "a/b.htm" and "x".
void splitLocal(QString local, QString& page, QString& fragment)
{
    local = local.trimmed();
    if (const qsizetype sep = local.indexOf(QLatin1String("::")); sep >= 0)
        local = local.mid(sep + 2);
    local.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (const qsizetype hash = local.indexOf(QLatin1Char('#')); hash >= 0) {
        // Written only when there is a "#", so the caller passes an empty fragment in. A link of
        // "#x" alone gives an empty page and the fragment "x".
        fragment = local.mid(hash + 1);
        local.truncate(hash);
    }
    while (local.startsWith(QLatin1Char('/')))
        local.remove(0, 1);
    page = local;
}

const QString kPreferenceKey = QStringLiteral("HelpInDesktopViewer");

} // namespace

QList<HelpBook::Topic> HelpBook::ParseContents(const QString& hhc)
{
    // The sitemap's tags as the parser reads them: an entry in a comment is none, a ">" in a quoted title ends no
    // tag, values are decoded as a browser decodes them.
    QList<Topic> topics;
    int depth = 0;
    bool inEntry = false;
    Topic current;
    QString local;
    int objects = 0;
    core::MarkupScan scan(hhc);
    core::MarkupScan::Token t;
    // Looks at the attributes of the tag the scan stands on and takes the first with this name; a
    // missing one reads as empty.
    const auto attribute = [&scan](QLatin1StringView name) {
        for (const core::MarkupScan::Attribute& a : scan.attributes())
            if (core::MarkupScan::isNamed(a.name, name))
                return core::DecodeAttributeValue(a.value);
        return QString();
    };
    while (scan.next(t)) {
        if (t.kind != core::MarkupScan::Kind::StartTag && t.kind != core::MarkupScan::Kind::EndTag)
            continue;
        const bool closing = t.kind == core::MarkupScan::Kind::EndTag;
        if (core::MarkupScan::isNamed(t.name, "ul"_L1)) {
            // A surplus closing tag stops at 0 and so cannot make the levels of later entries
            // negative.
            depth = closing ? std::max(0, depth - 1) : depth + 1;
        } else if (core::MarkupScan::isNamed(t.name, "object"_L1)) {
            if (!closing) {
                inEntry = attribute("type"_L1).compare(QLatin1String("text/sitemap"), Qt::CaseInsensitive) == 0;
                current = Topic();
                // An entry inside one list has level 0, inside two lists level 1; one outside any
                // list also gets 0.
                current.level = std::max(0, depth - 1);
                // Counted for objects of other types too: if one precedes the first sitemap entry,
                // that entry has number 2.
                current.object = ++objects;
                local.clear();
            } else if (inEntry) {
                inEntry = false;
                // An entry joins the list at its closing tag and only with a title; a dropped one
                // has still used up its number.
                if (current.title.isEmpty())
                    continue;
                splitLocal(local, current.page, current.fragment);
                topics << current;
            }
        } else if (inEntry && !closing && core::MarkupScan::isNamed(t.name, "param"_L1)) {
            const QString param = attribute("name"_L1).toLower();
            // The first title and the first address that are not empty win; later params of the
            // same name are ignored.
            if (param == QLatin1String("name") && current.title.isEmpty())
                current.title = attribute("value"_L1).simplified();
            else if (param == QLatin1String("local") && local.isEmpty())
                local = attribute("value"_L1);
        }
    }
    return topics;
}

bool HelpBook::open(const QString& path)
{
    // Cleared before the reader is tried, so a failed open leaves no topics of the book opened
    // before.
    contents_.clear();
    contentsProblem_.clear();
    if (!reader_.open(path))
        return false;
    for (const QString& name : reader_.entries()) {
        if (name.endsWith(QLatin1String(".hhc"), Qt::CaseInsensitive)) {
            // A contents file that does not decode gives empty text and so no topics; the next
            // line keeps the reason. Just the first .hhc is used.
            contents_ = ParseContents(pageText(name));
            contentsProblem_ = unreadable(name);
            break;
        }
    }
    return true;
}

QString HelpBook::entryName(const QString& page) const
{
    QString name = page;
    while (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    name.prepend(QLatin1Char('/'));
    // The exact spelling is tried first, so that of two entries differing in case alone each can
    // be reached by its own name.
    if (reader_.entries().contains(name))
        return name;
    // Help compilers keep names as written; links may differ in letter case.
    for (const QString& entry : reader_.entries()) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return QString();
}

bool HelpBook::hasPage(const QString& page) const
{
    return !entryName(page).isEmpty();
}

QString HelpBook::startPage() const
{
    for (const Topic& t : contents_) {
        // Topics that are headings or name a page the file lacks are passed over.
        if (!t.page.isEmpty() && hasPage(t.page))
            return t.page;
    }
    if (hasPage(QStringLiteral("index.htm")))
        return QStringLiteral("index.htm");
    for (const QString& entry : reader_.entries()) {
        if (entry.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive) ||
            entry.endsWith(QLatin1String(".html"), Qt::CaseInsensitive))
            return entry.mid(1);
    }
    return QString();
}

QByteArray HelpBook::resource(const QString& page) const
{
    const QString name = entryName(page);
    QByteArray bytes;
    if (name.isEmpty() || !reader_.read(name, bytes))
        return QByteArray();
    return bytes;
}

QString HelpBook::unreadable(const QString& page) const
{
    const QString name = entryName(page);
    QByteArray bytes;
    // Finds out by reading the whole entry again, so it is best asked after resource or pageText
    // came back empty.
    if (name.isEmpty() || reader_.read(name, bytes))
        return QString();
    return ChmStructure::unreadableMessage(reader_.path(), name);
}

QString HelpBook::pageText(const QString& page) const
{
    return core::CharsetDecision::readDocument(resource(page)).text;
}

QString HelpBook::FilePath(const core::ProgramContext& ctx)
{
    const QString shipped = core::paths::shareFolder() + QLatin1Char('/') + ctx.HelpFile;
    const QString own = ctx.ProgramFolder + QLatin1Char('/') + ctx.HelpFile;
    // The copy in the data folder counts only while the shipped file is missing. With neither
    // there, the shipped path is returned and names no file.
    return !QFileInfo(shipped).isFile() && QFileInfo(own).isFile() ? own : shipped;
}

bool HelpBook::PrefersDesktopViewer(const core::ProgramContext& ctx)
{
    return core::GetIniString(ctx, QStringLiteral("Main"), kPreferenceKey).trimmed() == QLatin1String("1");
}

bool HelpBook::SetPrefersDesktopViewer(const core::ProgramContext& ctx, bool on)
{
    return core::WriteIniString(ctx, QStringLiteral("Main"), kPreferenceKey,
                                on ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace ebooks
