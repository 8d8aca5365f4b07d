#include "writer/workspacetext.h"

#include "core/html/htmlcleanup.h"
#include "core/html/markupscan.h"
#include "core/text/webroutines.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace writer {

namespace {

// What a kept object is called in its mark.
const QString kPicture = QStringLiteral("图片");
const QString kTable = QStringLiteral("表格");
const QString kBookmark = QStringLiteral("书签");
const QString kObject = QStringLiteral("对象");

// Tags whose only effect the text box shows as line breaks: a save may write them as <br> without losing anything.
bool isLineStructure(const QString& name)
{
    static const QStringList names = {QStringLiteral("br"),  QStringLiteral("p"),   QStringLiteral("div"),
                                      QStringLiteral("pre"), QStringLiteral("wbr"), QStringLiteral("img")};
    return names.contains(name);
}

QString kindOfTag(const QString& name)
{
    const QString n = name.toLower();
    if (n == QLatin1String("table"))
        return kTable;
    if (n == QLatin1String("img") || n == QLatin1String("svg"))
        return kPicture;
    return kObject;
}

struct Piece
{
    QString kind;
    qsizetype first = 0; // its first and last token
    qsizetype last = 0;
};

// One token of the body as the parser's tokenizer reads it.
struct Token
{
    core::MarkupScan::Kind kind = core::MarkupScan::Kind::Text;
    qsizetype from = 0;
    qsizetype to = 0;
    QString name;       // a tag's, lower case
    bool space = false; // text of white space only
    bool blank = false; // text of white space and non-breaking spaces only
    bool bookmarkAnchor = false; // an anchor with a number for its name and nothing else
};

bool blankText(QStringView t, bool nbsp)
{
    qsizetype i = 0;
    while (i < t.size()) {
        if (t[i].isSpace()) {
            ++i;
        } else if (nbsp && t.sliced(i).startsWith(u"&nbsp;")) {
            i += 6;
        } else if (nbsp && t.sliced(i).startsWith(u"&#160;")) {
            i += 6;
        } else {
            return false;
        }
    }
    return true;
}

class Scanner
{
public:
    explicit Scanner(const QString& body) : b_(body)
    {
        // Two characters the body does not hold mark where an object stood while the body is read as text.
        char16_t c = 0xE000;
        while (b_.contains(QChar(c)) || b_.contains(QChar(char16_t(c + 1))))
            c = char16_t(c + 2);
        open_ = QChar(c);
        close_ = QChar(char16_t(c + 1));
        read();
    }

    QString placeholder(qsizetype i) const { return open_ + QString::number(i) + close_; }

    // The objects in body order: bookmarks, elements with content (outermost, one whose end tag is missing left as
    // it stands), single pictures and embeds.
    void keepObjects()
    {
        static const QStringList elements = {QStringLiteral("table"), QStringLiteral("object"),
                                             QStringLiteral("iframe"), QStringLiteral("video"),
                                             QStringLiteral("audio"),  QStringLiteral("svg"),
                                             QStringLiteral("math"),   QStringLiteral("canvas")};
        const qsizetype n = tokens_.size();
        for (qsizetype i = 0; i < n; ++i) {
            const Token& t = tokens_[i];
            if (t.kind != core::MarkupScan::Kind::StartTag)
                continue;
            // A bookmark's anchor and flag are one object: the bookmark keeps its place in the text.
            if (t.bookmarkAnchor) {
                const qsizetype close = nextSolid(i + 1, false);
                const qsizetype flag = nextSolid(close + 1, false);
                if (isTag(close, false, u"a") && isTag(flag, true, u"img") &&
                    b_.sliced(tokens_[flag].from, tokens_[flag].to - tokens_[flag].from)
                        .contains(QLatin1String("bookmark.gif"), Qt::CaseInsensitive)) {
                    const qsizetype first = i;
                    i = withImgEnd(flag);
                    pieces_.append({kBookmark, first, i});
                    continue;
                }
            }
            if (elements.contains(t.name)) {
                int depth = 1;
                qsizetype end = i + 1;
                for (; end < n; ++end) {
                    const Token& e = tokens_[end];
                    if (e.name == t.name && e.kind == core::MarkupScan::Kind::StartTag)
                        ++depth;
                    else if (e.name == t.name && e.kind == core::MarkupScan::Kind::EndTag && --depth == 0)
                        break;
                }
                if (end < n) {
                    pieces_.append({kindOfTag(t.name), i, end});
                    i = end;
                } else if (!exact_) {
                    // Where the parser's reading of the rest cannot be told, the rest is one object.
                    rest_ = i;
                    return;
                }
                continue;
            }
            if (t.name == QLatin1String("img") || t.name == QLatin1String("embed")) {
                const qsizetype last = t.name == QLatin1String("img") ? withImgEnd(i) : i;
                pieces_.append({kindOfTag(t.name), i, last});
                i = last;
            }
        }
        if (!exact_)
            rest_ = n;
    }

    // An element that holds nothing but one kept object (and blanks) goes along with it: a centred picture stays
    // centred, a linked one linked.
    void absorbWrappers()
    {
        for (Piece& p : pieces_) {
            for (;;) {
                const qsizetype before = previousSolid(p.first - 1);
                const qsizetype after = nextSolid(p.last + 1, true);
                if (before < 0 || after >= tokens_.size() || !isTag(before, true, tokens_[before].name) ||
                    !isTag(after, false, tokens_[before].name) || inPiece(before) || inPiece(after))
                    break;
                p.first = before;
                p.last = after;
            }
        }
    }

    // The body with each object replaced by its placeholder, and each object's markup.
    QString bodyWithPlaceholders(QStringList& markup) const
    {
        QString out;
        qsizetype from = 0;
        for (qsizetype i = 0; i < pieces_.size(); ++i) {
            const qsizetype start = tokens_[pieces_[i].first].from;
            const qsizetype end = tokens_[pieces_[i].last].to;
            out += QStringView(b_).sliced(from, start - from);
            out += placeholder(i);
            markup << b_.sliced(start, end - start);
            from = end;
        }
        if (rest_ >= 0) {
            const qsizetype start = rest_ < tokens_.size() ? tokens_[rest_].from : readTo_;
            if (start < b_.size()) {
                out += QStringView(b_).sliced(from, start - from);
                out += placeholder(pieces_.size());
                markup << b_.sliced(start);
                return out;
            }
        }
        out += QStringView(b_).sliced(from);
        return out;
    }

    // Names of the tags outside the objects whose formatting plain text cannot hold, each once.
    QStringList formatting() const
    {
        QStringList names;
        const qsizetype end = rest_ >= 0 ? rest_ : tokens_.size();
        for (qsizetype i = 0; i < end; ++i) {
            const Token& t = tokens_[i];
            if ((t.kind == core::MarkupScan::Kind::StartTag || t.kind == core::MarkupScan::Kind::EndTag) &&
                !inPiece(i) && !isLineStructure(t.name) && !names.contains(t.name))
                names << t.name;
        }
        return names;
    }

    const QList<Piece>& pieces() const { return pieces_; }

private:
    void read()
    {
        core::MarkupScan scan(b_);
        core::MarkupScan::Token t;
        while (scan.next(t)) {
            Token k;
            k.kind = t.kind;
            k.from = t.from;
            k.to = t.to;
            if (t.kind == core::MarkupScan::Kind::StartTag || t.kind == core::MarkupScan::Kind::EndTag) {
                k.name = t.name.toString().toLower();
                const auto& attributes = scan.attributes();
                k.bookmarkAnchor = t.kind == core::MarkupScan::Kind::StartTag && k.name == QLatin1String("a") &&
                                   attributes.size() == 1 &&
                                   core::MarkupScan::isNamed(attributes[0].name, QLatin1StringView("name")) &&
                                   !attributes[0].value.isEmpty() &&
                                   std::all_of(attributes[0].value.begin(), attributes[0].value.end(),
                                               [](QChar c) { return c >= u'0' && c <= u'9'; });
            } else if (t.kind == core::MarkupScan::Kind::Text) {
                const QStringView text = QStringView(b_).sliced(t.from, t.to - t.from);
                k.space = blankText(text, false);
                k.blank = blankText(text, true);
            }
            readTo_ = t.to;
            tokens_.append(std::move(k));
        }
        exact_ = scan.exact();
    }

    bool isTag(qsizetype i, bool start, QStringView name) const
    {
        return i >= 0 && i < tokens_.size() &&
               tokens_[i].kind == (start ? core::MarkupScan::Kind::StartTag : core::MarkupScan::Kind::EndTag) &&
               tokens_[i].name == name;
    }
    // The first token from i on that is not blank text (white space only, or with non-breaking spaces).
    qsizetype nextSolid(qsizetype i, bool nbsp) const
    {
        while (i < tokens_.size() && (nbsp ? tokens_[i].blank : tokens_[i].space))
            ++i;
        return i;
    }
    qsizetype previousSolid(qsizetype i) const
    {
        while (i >= 0 && tokens_[i].blank)
            --i;
        return i;
    }
    // A picture's tag with the "</img>" some pages close it with.
    qsizetype withImgEnd(qsizetype i) const
    {
        const qsizetype end = nextSolid(i + 1, false);
        return isTag(end, false, u"img") ? end : i;
    }
    bool inPiece(qsizetype i) const
    {
        return std::any_of(pieces_.cbegin(), pieces_.cend(), [i](const Piece& p) { return i >= p.first && i <= p.last; });
    }

    QString b_;
    QChar open_, close_;
    QList<Token> tokens_;
    bool exact_ = true;
    qsizetype readTo_ = 0; // where the scan stopped
    qsizetype rest_ = -1;  // the token from which on the body is kept whole, where the scan could not tell
    QList<Piece> pieces_;
};

} // namespace

WorkspaceText WorkspaceText::fromBody(const QString& body)
{
    WorkspaceText out;
    Scanner scan(body);
    scan.keepObjects();
    scan.absorbWrappers();
    out.formatting_ = scan.formatting();
    QStringList markup;
    const QString withPlaceholders = scan.bodyWithPlaceholders(markup);

    QString text = core::HtmlToText(withPlaceholders);
    // The page keeps spaces as non-breaking ones; the editor holds plain spaces.
    text.replace(QChar(0xA0), QLatin1Char(' '));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    // Marks in brackets the text does not use with these names, so no typed text is taken for a mark.
    const std::pair<const char16_t*, const char16_t*> brackets[] = {{u"【", u"】"}, {u"〖", u"〗"}, {u"〔", u"〕"}};
    auto usable = [&text](const QString& open) {
        for (const QString& kind : {kPicture, kTable, kBookmark, kObject})
            if (text.contains(open + kind))
                return false;
        return true;
    };
    QString open = QString::fromUtf16(brackets[0].first);
    QString close = QString::fromUtf16(brackets[0].second);
    for (const auto& [o, c] : brackets) {
        if (usable(QString::fromUtf16(o))) {
            open = QString::fromUtf16(o);
            close = QString::fromUtf16(c);
            break;
        }
    }
    QHash<QString, int> counts;
    for (qsizetype i = 0; i < markup.size(); ++i) {
        const QString kind = i < scan.pieces().size() ? scan.pieces()[i].kind : kObject;
        const QString mark = open + kind + QString::number(++counts[kind]) + close;
        text.replace(scan.placeholder(i), mark);
        out.kept_.append({mark, markup[i]});
    }
    out.text_ = text;
    return out;
}

QString WorkspaceText::plainToHtml(const QString& text)
{
    return core::PlainTextToHtml(text);
}

QString WorkspaceText::bodyFor(const QString& text) const
{
    const QString html = plainToHtml(text);
    if (kept_.isEmpty())
        return html;
    // One pass: a kept table may hold text that reads like a mark, and stays as it was.
    QStringList alternatives;
    QHash<QString, QString> markupOf;
    for (const auto& [mark, markup] : kept_) {
        alternatives << QRegularExpression::escape(mark);
        markupOf.insert(mark, markup);
    }
    const QRegularExpression marks(alternatives.join(QLatin1Char('|')));
    QString out;
    out.reserve(html.size());
    qsizetype from = 0;
    for (auto it = marks.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(html).mid(from, m.capturedStart() - from);
        out += markupOf.value(m.captured());
        from = m.capturedEnd();
    }
    out += QStringView(html).mid(from);
    return out;
}

QStringList WorkspaceText::missingMarks(const QString& text) const
{
    QStringList missing;
    for (const auto& kept : kept_)
        if (!text.contains(kept.first))
            missing << kept.first;
    return missing;
}

QString WorkspaceText::withoutMarks(const QString& text) const
{
    QString out = text;
    for (const auto& kept : kept_)
        out.remove(kept.first);
    return out;
}

} // namespace writer
