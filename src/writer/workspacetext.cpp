#include "writer/workspacetext.h"

#include "core/html/htmlcleanup.h"
#include "core/text/webroutines.h"

#include <QHash>
#include <QRegularExpression>

#include <functional>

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
    QString markup;
};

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
    }

    QString placeholder(qsizetype i) const { return open_ + QString::number(i) + close_; }

    // Replaces b_[from, to) by a placeholder for a new piece.
    qsizetype keep(qsizetype from, qsizetype to, const QString& kind)
    {
        pieces_.append({kind, b_.mid(from, to - from)});
        const QString stand = placeholder(pieces_.size() - 1);
        b_.replace(from, to - from, stand);
        return from + stand.size();
    }

    void keepMatches(const QRegularExpression& re, const std::function<QString(const QRegularExpressionMatch&)>& kind)
    {
        qsizetype at = 0;
        for (;;) {
            const QRegularExpressionMatch m = re.match(b_, at);
            if (!m.hasMatch())
                return;
            at = keep(m.capturedStart(), m.capturedEnd(), kind(m));
        }
    }

    // Elements with content, outermost first; one whose end tag is missing is left as it stands.
    void keepElements()
    {
        static const QRegularExpression start(
            QStringLiteral("<(table|object|iframe|video|audio|svg|canvas)(?=[\\s>/])"),
            QRegularExpression::CaseInsensitiveOption);
        qsizetype at = 0;
        for (;;) {
            const QRegularExpressionMatch m = start.match(b_, at);
            if (!m.hasMatch())
                return;
            const QString name = m.captured(1);
            const QRegularExpression tag(QStringLiteral("<(/?)") + name + QStringLiteral("(?=[\\s>/])"),
                                         QRegularExpression::CaseInsensitiveOption);
            int depth = 1;
            qsizetype end = -1;
            for (auto it = tag.globalMatch(b_, m.capturedEnd()); it.hasNext() && end < 0;) {
                const QRegularExpressionMatch t = it.next();
                depth += t.captured(1).isEmpty() ? 1 : -1;
                if (depth == 0) {
                    const qsizetype gt = b_.indexOf(QLatin1Char('>'), t.capturedEnd());
                    end = gt < 0 ? b_.size() : gt + 1;
                }
            }
            at = end < 0 ? m.capturedEnd() : keep(m.capturedStart(), end, kindOfTag(name));
        }
    }

    // An element that holds nothing but one kept object (and blanks) goes along with it: a centred picture stays
    // centred, a linked one linked.
    void absorbWrappers()
    {
        const QString blanks = QStringLiteral("((?:\\s|&nbsp;|&#160;)*)");
        const QRegularExpression wrapper(QStringLiteral("<([A-Za-z][A-Za-z0-9]*)\\b[^<>]*>") + blanks +
                                             QRegularExpression::escape(QString(open_)) + QStringLiteral("(\\d+)") +
                                             QRegularExpression::escape(QString(close_)) + blanks +
                                             QStringLiteral("</\\1\\s*>"),
                                         QRegularExpression::CaseInsensitiveOption);
        for (;;) {
            const QRegularExpressionMatch m = wrapper.match(b_);
            if (!m.hasMatch())
                return;
            const qsizetype i = m.captured(3).toLongLong();
            const qsizetype innerStart = m.capturedStart(2) - m.capturedStart();
            const QString whole = m.captured();
            const QString stand = placeholder(i);
            const qsizetype standAt = whole.indexOf(stand, innerStart);
            pieces_[i].markup = whole.left(standAt) + pieces_[i].markup + whole.mid(standAt + stand.size());
            b_.replace(m.capturedStart(), m.capturedLength(), stand);
        }
    }

    QStringList formatting() const
    {
        static const QRegularExpression tag(QStringLiteral("<!--[\\s\\S]*?-->|<(/?)([A-Za-z][A-Za-z0-9]*)"));
        QStringList names;
        for (auto it = tag.globalMatch(b_); it.hasNext();) {
            const QString name = it.next().captured(2).toLower();
            if (!name.isEmpty() && !isLineStructure(name) && !names.contains(name))
                names << name;
        }
        return names;
    }

    QString& body() { return b_; }
    const QList<Piece>& pieces() const { return pieces_; }

private:
    QString b_;
    QChar open_, close_;
    QList<Piece> pieces_;
};

} // namespace

WorkspaceText WorkspaceText::fromBody(const QString& body)
{
    WorkspaceText out;
    Scanner scan(body);
    // A bookmark's anchor and flag are one object: the bookmark keeps its place in the text.
    static const QRegularExpression bookmark(
        QStringLiteral("<a\\s+name=[\"']?\\d+[\"']?\\s*>\\s*</a>\\s*<img[^>]*bookmark\\.gif[^>]*>(?:\\s*</img\\s*>)?"),
        QRegularExpression::CaseInsensitiveOption);
    scan.keepMatches(bookmark, [](const QRegularExpressionMatch&) { return kBookmark; });
    scan.keepElements();
    static const QRegularExpression single(QStringLiteral("<(img|embed)(?=[\\s>/])[^>]*>(?:\\s*</img\\s*>)?"),
                                           QRegularExpression::CaseInsensitiveOption);
    scan.keepMatches(single, [](const QRegularExpressionMatch& m) { return kindOfTag(m.captured(1)); });
    scan.absorbWrappers();
    out.formatting_ = scan.formatting();

    QString text = core::HtmlToText(scan.body());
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
    for (qsizetype i = 0; i < scan.pieces().size(); ++i) {
        const Piece& p = scan.pieces()[i];
        const QString mark = open + p.kind + QString::number(++counts[p.kind]) + close;
        text.replace(scan.placeholder(i), mark);
        out.kept_.append({mark, p.markup});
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
