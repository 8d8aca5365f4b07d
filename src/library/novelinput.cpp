/*
 * Checks what is typed for a novel and derives names and addresses from it. check() settles the
 * empty cases first, then the name through nameProblem(), then the address, and at the end numbers
 * a nameless novel. Only nameProblem() and newNovelName() query the database, and nothing here
 * writes to it, so saving is left to the caller. The static functions work on their arguments
 * alone.
 */
#include "library/novelinput.h"
#include "core/data/siterecord.h"

#include "core/storage/recordset.h"
#include "core/programcontext.h"
#include "library/sql.h"

#include <QUrl>

namespace library {

NovelInput::Check NovelInput::check(bool isAdd, const QString& typedName, const QString& typedUrl,
                                    const QString& editedId)
{
    Check c;
    c.name = typedName.trimmed();
    const QString url = typedUrl.trimmed();
    auto refuse = [&c](const QString& message, Field focus) {
        c.outcome = Outcome::Refused;
        c.message = message;
        c.focus = focus;
        return c;
    };
    if (isAdd && c.name.isEmpty() && url.isEmpty())
        return refuse(bothEmptyMessage(), Field::Name);
    if (!isAdd && c.name.isEmpty())
        return refuse(emptyNameMessage(), Field::Name);
    if (!c.name.isEmpty()) {
        // This comes before nameProblem(), so a name meant for a search may hold special
        // characters or match a stored novel.
        if (url.isEmpty()) {
            c.outcome = Outcome::SearchByName;
            return c;
        }
        // An edited novel is left out of the duplicate search, or saving it with its name
        // unchanged would be refused.
        const QString problem = nameProblem(c.name, isAdd ? QString() : editedId);
        if (!problem.isEmpty())
            return refuse(problem, Field::Name);
    }
    // isLocalPath() gets the untrimmed text: " /books/a" with its leading blank is no local path,
    // and no web address either, so it is refused.
    if (!isLocalPath(typedUrl) && !isWebAddress(url))
        return refuse(badAddressMessage(), Field::Address);
    // A local path is named like a web address, so no novel is saved without a name.
    if (c.name.isEmpty())
        c.name = newNovelName();
    return c;
}

QString NovelInput::nameProblem(const QString& name, const QString& editedId)
{
    if (!isUsableName(name))
        return badNameMessage();
    if (isTooLong(name))
        return longNameMessage();
    QString sql = QStringLiteral("select NovelName from book_novel where NovelName=?");
    QVariantList params{name};
    if (!editedId.isEmpty()) {
        sql += QStringLiteral(" and NovelID<>?");
        params << editedId;
    }
    core::Recordset rs;
    if (Sql(ctx_).query(rs, sql, params) && !rs.atEnd())
        return duplicateNameMessage();
    return QString();
}

QString NovelInput::newNovelName(const QString& prefix)
{
    // With 新小说2, 新小说7 and 新小说abc stored, the rests are 2, 7 and abc; abc does not convert, so the
    // largest is 7 and the result 新小说8. No match gives 新小说1.
    qint64 largest = 0;
    core::Recordset rs;
    // substr compares the prefix literally, where like would treat "%" and "_" in it as wildcards.
    if (Sql(ctx_).query(rs, QStringLiteral("select NovelName from book_novel where substr(NovelName,1,?)=?"),
                        {int(prefix.size()), prefix})) {
        for (; !rs.atEnd(); rs.MoveNext()) {
            const QString rest = rs.text(QStringLiteral("NovelName")).remove(prefix).trimmed();
            bool ok = false;
            const qint64 n = rest.toLongLong(&ok);
            if (ok && n > largest)
                largest = n;
        }
    }
    return prefix + QString::number(largest + 1);
}

bool NovelInput::isUsableName(const QString& name)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|#%");
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..") ||
        name.endsWith(QLatin1Char('.')))
        return false;
    for (QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || forbidden.contains(c))
            return false;
    }
    return true;
}

// The limit counts UTF-8 bytes, not characters: 83 Chinese characters of 3 bytes make 249 + 4 =
// 253 and pass, while 84 make 256 and are too long.
bool NovelInput::isTooLong(const QString& name)
{
    // Files are named after the novel (e-books, exports): the name and an extension must fit a file name.
    return name.toUtf8().size() + 4 > 255;
}

bool NovelInput::isLocalPath(const QString& typedUrl)
{
    return typedUrl.startsWith(QLatin1Char('/')) || typedUrl.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive);
}

bool NovelInput::isWebAddress(const QString& url)
{
    if (!url.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) &&
        !url.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive))
        return false;
    const QUrl u(url, QUrl::TolerantMode);
    return u.isValid() && !u.host().isEmpty();
}

QString NovelInput::cleanPageTitle(const QString& title)
{
    // Blanks around a title would make the first part empty, since a blank separates.
    QString t = title.trimmed();
    if (t.isEmpty())
        return QString();
    // Longer marks are replaced first: 榕树下-->书名 becomes 榕树下-书名, so parts[1] is 书名. Split on its
    // bare "-" signs it would have an empty second part.
    for (const char16_t* sep : {u"-->", u"---", u"/", u"|", u"_", u"、", u"·", u"－", u" "})
        t.replace(QString::fromUtf16(sep), QStringLiteral("-"));
    const QStringList parts = t.split(QLatin1Char('-'));
    static const QStringList siteNames{QStringLiteral("龙的天空"), QStringLiteral("文化频道"),
                                       QStringLiteral("榕树下")};
    // A leading site name is passed over for the part after it; otherwise the first part is the
    // title, as 书名_作者 gives 书名.
    if (parts.size() > 1 && siteNames.contains(parts[0]))
        return parts[1].trimmed();
    return parts[0].trimmed().remove(QLatin1Char('>'));
}

void NovelInput::parseHandOff(const QString& text, QString& address, QString& name)
{
    address.clear();
    name.clear();
    const QString t = text.trimmed();
    if (!t.startsWith(QStringLiteral("http:"), Qt::CaseInsensitive) &&
        !t.startsWith(QStringLiteral("https:"), Qt::CaseInsensitive))
        return;
    const qsizetype bar = text.indexOf(QStringLiteral("||"));
    if (bar < 0) {
        address = text;
        return;
    }
    address = text.left(bar);
    name = cleanPageTitle(text.mid(bar + 2));
}

QString NovelInput::siteAddressOf(const QString& typedUrl)
{
    const QString url = typedUrl.trimmed();
    const qsizetype plain = url.indexOf(QStringLiteral("http://"), 0, Qt::CaseInsensitive);
    const qsizetype secure = url.indexOf(QStringLiteral("https://"), 0, Qt::CaseInsensitive);
    if (plain < 0 && secure < 0)
        return QString();
    const bool isSecure = secure >= 0 && (plain < 0 || secure < plain);
    const qsizetype hostStart = isSecure ? secure + 8 : plain + 7;
    const qsizetype slash = url.indexOf(QLatin1Char('/'), hostStart);
    const QString host = url.mid(hostStart, slash < 0 ? -1 : slash - hostStart);
    if (host.isEmpty())
        return QString();
    return (isSecure ? QStringLiteral("https://") : QStringLiteral("http://")) + host + QLatin1Char('/');
}

QString NovelInput::ruleNameFor(const QString& site, const QList<core::SiteRecord>& sites)
{
    // A host as a reader names it: without "www." and letter case, its port kept.
    const auto hostOf = [](const QString& address) {
        const QUrl url(address.trimmed());
        QString host = url.host().toLower();
        if (host.startsWith(QLatin1String("www.")))
            host.remove(0, 4);
        if (!host.isEmpty() && url.port() > 0)
            host += QLatin1Char(':') + QString::number(url.port());
        return host;
    };
    const QString host = hostOf(site);
    for (const core::SiteRecord& known : sites) {
        // Entries without a name are passed over, so a later entry for the same host can still
        // supply one. An empty host must not match, or two addresses without a host would count as
        // the same site.
        if (!known.name.trimmed().isEmpty() && !host.isEmpty() && hostOf(known.url) == host)
            return known.name.trimmed();
    }
    return host.isEmpty() ? site : host;
}

} // namespace library
