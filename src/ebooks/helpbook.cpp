#include "ebooks/helpbook.h"

#include "core/text/charsetdecision.h"
#include "core/storage/fileroutines.h"
#include "core/system/paths.h"
#include "core/text/charset.h"
#include "core/programcontext.h"
#include "core/library/settingsstore.h"
#include "ebooks/chmstructure.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace ebooks {

namespace {

// The five named entities and numeric ones: sitemap values are written by help compilers and by our own builder.
QString decodeEntities(const QString& text)
{
    static const QRegularExpression entity(QStringLiteral("&(#x[0-9a-f]+|#[0-9]+|amp|lt|gt|quot|apos);"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype last = 0;
    for (auto it = entity.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        const QString name = m.captured(1).toLower();
        if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const uint code =
                name.startsWith(QLatin1String("#x")) ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok);
            if (ok && code > 0 && code <= 0x10FFFF) {
                const char32_t c = code;
                out += core::charset::codePointText(c);
            }
        } else {
            out += name == QLatin1String("amp")    ? QStringLiteral("&")
                   : name == QLatin1String("lt")   ? QStringLiteral("<")
                   : name == QLatin1String("gt")   ? QStringLiteral(">")
                   : name == QLatin1String("quot") ? QStringLiteral("\"")
                                                   : QStringLiteral("'");
        }
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

QString attribute(const QString& tag, const QString& name)
{
    const QRegularExpression re(QStringLiteral("\\b%1\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))").arg(name),
                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(tag);
    if (!m.hasMatch())
        return QString();
    for (int i = 1; i <= 3; ++i) {
        if (m.capturedStart(i) >= 0)
            return decodeEntities(m.captured(i));
    }
    return QString();
}

// "ms-its:book.chm::/a/b.htm#x", "\a\b.htm", "/a/b.htm" → "a/b.htm" and "x".
void splitLocal(QString local, QString& page, QString& fragment)
{
    local = local.trimmed();
    if (const qsizetype sep = local.indexOf(QLatin1String("::")); sep >= 0)
        local = local.mid(sep + 2);
    local.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (const qsizetype hash = local.indexOf(QLatin1Char('#')); hash >= 0) {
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
    static const QRegularExpression tag(QStringLiteral("<(/?)(ul|object|param)\\b([^>]*)>"),
                                        QRegularExpression::CaseInsensitiveOption);
    QList<Topic> topics;
    int depth = 0;
    bool inEntry = false;
    Topic current;
    QString local;
    for (auto it = tag.globalMatch(hhc); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const bool closing = !m.captured(1).isEmpty();
        const QString name = m.captured(2).toLower();
        const QString attrs = m.captured(3);
        if (name == QLatin1String("ul")) {
            depth = closing ? std::max(0, depth - 1) : depth + 1;
        } else if (name == QLatin1String("object")) {
            if (!closing) {
                inEntry = attribute(attrs, QStringLiteral("type"))
                              .compare(QLatin1String("text/sitemap"), Qt::CaseInsensitive) == 0;
                current = Topic();
                current.level = std::max(0, depth - 1);
                local.clear();
            } else if (inEntry) {
                inEntry = false;
                if (current.title.isEmpty())
                    continue;
                splitLocal(local, current.page, current.fragment);
                topics << current;
            }
        } else if (inEntry && !closing) {
            const QString param = attribute(attrs, QStringLiteral("name")).toLower();
            if (param == QLatin1String("name") && current.title.isEmpty())
                current.title = attribute(attrs, QStringLiteral("value")).simplified();
            else if (param == QLatin1String("local") && local.isEmpty())
                local = attribute(attrs, QStringLiteral("value"));
        }
    }
    return topics;
}

bool HelpBook::open(const QString& path)
{
    contents_.clear();
    contentsProblem_.clear();
    if (!reader_.open(path))
        return false;
    for (const QString& name : reader_.entries()) {
        if (name.endsWith(QLatin1String(".hhc"), Qt::CaseInsensitive)) {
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
