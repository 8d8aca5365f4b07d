#include "editor/editcarrier.h"

#include "core/html/markupedit.h"
#include "core/html/markuptext.h"

#include <QStringView>

#include <algorithm>
#include <vector>

namespace editor {

namespace {

constexpr int kNone = -1;

// The span that differs between two texts: [start, firstEnd) of the first stands where [start, secondEnd) of the
// second stands.
struct Span
{
    qsizetype start = 0;
    qsizetype firstEnd = 0;
    qsizetype secondEnd = 0;
};

Span changedSpan(QStringView first, QStringView second)
{
    const qsizetype limit = std::min(first.size(), second.size());
    qsizetype p = 0;
    while (p < limit && first[p] == second[p])
        ++p;
    qsizetype s = 0;
    while (s < limit - p && first[first.size() - 1 - s] == second[second.size() - 1 - s])
        ++s;
    return {p, first.size() - s, second.size() - s};
}

// The position in `original` of position `pos` of its unified line ends.
qsizetype originalPosition(const QString& original, qsizetype pos)
{
    const qsizetype n = original.size();
    qsizetype i = 0;
    for (qsizetype j = 0; j < pos && i < n; ++j)
        i += original[i] == QLatin1Char('\r') && i + 1 < n && original[i + 1] == QLatin1Char('\n') ? 2 : 1;
    return i;
}

// For each character of b, the character of a it stands for in a shortest edit script from a to b (Myers'
// difference algorithm), kNone for one that b adds; nullopt beyond maxD differences.
std::optional<std::vector<int>> align(QStringView a, QStringView b, int maxD)
{
    const int n = int(a.size());
    const int m = int(b.size());
    std::vector<int> match(size_t(m), kNone);
    if (n == 0 || m == 0)
        return match;
    // trace[d][k + d]: the furthest x reached on diagonal k (x - y) with d differences, kNone when none is.
    std::vector<std::vector<int>> trace;
    auto from = [&](int d, int k, bool* down) {
        const std::vector<int>& prev = trace[size_t(d - 1)];
        int viaDown = k + 1 <= d - 1 ? prev[size_t(k + 1 + d - 1)] : kNone;
        if (viaDown != kNone && viaDown - k > m)
            viaDown = kNone;
        int viaRight = k - 1 >= -(d - 1) ? prev[size_t(k - 1 + d - 1)] : kNone;
        if (viaRight != kNone && ++viaRight > n)
            viaRight = kNone;
        *down = viaDown != kNone && viaDown >= viaRight;
        return std::max(viaDown, viaRight);
    };
    const int limit = std::min(maxD, n + m);
    for (int d = 0; d <= limit; ++d) {
        std::vector<int> v(size_t(2 * d + 1), kNone);
        for (int k = -d; k <= d; k += 2) {
            bool down = false;
            int x = d == 0 ? 0 : from(d, k, &down);
            if (x == kNone)
                continue;
            int y = x - k;
            while (x < n && y < m && a[x] == b[y]) {
                ++x;
                ++y;
            }
            v[size_t(k + d)] = x;
            if (x != n || y != m)
                continue;
            trace.push_back(std::move(v));
            // Back from the end: each step's diagonal run of equal characters is a run of matches.
            for (int dd = d, kk = k;; --dd) {
                const int endX = trace[size_t(dd)][size_t(kk + dd)];
                int startX = 0;
                int nextK = kk;
                if (dd > 0) {
                    bool cameDown = false;
                    from(dd, kk, &cameDown);
                    nextK = cameDown ? kk + 1 : kk - 1;
                    const int prevX = trace[size_t(dd - 1)][size_t(nextK + dd - 1)];
                    startX = cameDown ? prevX : prevX + 1;
                }
                for (int sx = startX; sx < endX; ++sx)
                    match[size_t(sx - kk)] = sx;
                if (dd == 0)
                    break;
                kk = nextK;
            }
            return match;
        }
        trace.push_back(std::move(v));
    }
    return std::nullopt;
}

QString reversed(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = text[text.size() - 1 - i];
    return out;
}

// Where the body stands: after the first start marker up to the end marker that follows it; false without them.
bool bodySpan(const QString& page, qsizetype& from, qsizetype& to)
{
    const std::optional<core::TextSpan> body = core::MarkedBody(page);
    from = body ? body->from : -1;
    to = body ? body->to : -1;
    return body.has_value();
}

QString withoutBlanks(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!c.isSpace())
            out.append(c);
    return out;
}

// The original's part when the carried one differs from it in blanks and line ends only.
QString keptPart(QStringView original, QStringView carried)
{
    return original == carried || withoutBlanks(original) == withoutBlanks(carried) ? original.toString()
                                                                                    : carried.toString();
}

} // namespace

QString EditCarrier::keepOutsideBody(const QString& original, const QString& carried)
{
    qsizetype from = 0;
    qsizetype to = 0;
    qsizetype carriedFrom = 0;
    qsizetype carriedTo = 0;
    if (!bodySpan(original, from, to) || !bodySpan(carried, carriedFrom, carriedTo))
        return carried;
    return keptPart(QStringView(original).left(from), QStringView(carried).left(carriedFrom)) +
           carried.mid(carriedFrom, carriedTo - carriedFrom) +
           keptPart(QStringView(original).mid(to), QStringView(carried).mid(carriedTo));
}

QString EditCarrier::unifiedLineEnds(const QString& text)
{
    if (!text.contains(QLatin1Char('\r')))
        return text;
    QString out = text;
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

std::optional<QString> EditCarrier::carry(const QString& original, const QString& shown, const QString& edited)
{
    // The edit is found and spliced on the parsed trees, at node boundaries; inside one changed text node the
    // characters are matched up, so the page's own entities and line ends around a typed word stay.
    return core::CarryMarkupEdit(original, shown, edited, &EditCarrier::carryText);
}

std::optional<QString> EditCarrier::carryText(const QString& original, const QString& shown, const QString& edited)
{
    if (shown == edited)
        return original;
    const QString unified = unifiedLineEnds(original);
    const Span edit = changedSpan(shown, edited);

    // The view's form and the original agree but for a few places: match them up around those places only.
    const Span differ = changedSpan(unified, shown);
    const qsizetype lead = differ.start;
    const qsizetype shownTail = shown.size() - differ.secondEnd;
    const QStringView originalMiddle = QStringView(unified).mid(lead, differ.firstEnd - lead);
    const QStringView shownMiddle = QStringView(shown).mid(lead, differ.secondEnd - lead);
    // Where a view's form admits two matchings (a closing tag the view adds before an opening one the page has),
    // the characters next to the edit should be the ones matched: the start is placed by a matching made from the
    // end backwards, the end by one made from the start.
    const std::optional<std::vector<int>> forward = align(originalMiddle, shownMiddle, kMaxDifferences);
    const std::optional<std::vector<int>> backward =
        forward ? align(reversed(originalMiddle), reversed(shownMiddle), kMaxDifferences) : std::nullopt;
    if (!forward || !backward)
        return std::nullopt;
    // The character of the original a character of the view stands for, kNone for one the view added.
    auto matchOf = [&](qsizetype i, bool fromEnd) -> qsizetype {
        if (i < lead)
            return i;
        if (i >= shown.size() - shownTail)
            return i + (unified.size() - shown.size());
        const qsizetype j = i - lead;
        if (!fromEnd) {
            const int m = (*forward)[size_t(j)];
            return m == kNone ? kNone : lead + m;
        }
        const int m = (*backward)[size_t(shownMiddle.size() - 1 - j)];
        return m == kNone ? kNone : lead + (originalMiddle.size() - 1 - m);
    };

    // A changed span that borders on characters only the view has takes them in, so its ends are characters
    // both share.
    qsizetype start = edit.start;
    qsizetype end = edit.firstEnd;
    qsizetype editedEnd = edit.secondEnd;
    while (start > 0 && matchOf(start - 1, true) == kNone)
        --start;
    while (end < shown.size() && matchOf(end, false) == kNone) {
        ++end;
        ++editedEnd;
    }
    const qsizetype from = start > 0 ? matchOf(start - 1, true) + 1 : 0;
    // Text only added keeps what only the original has at that place (it follows the addition).
    const qsizetype to =
        start == end ? from : std::max(from, end < shown.size() ? matchOf(end, false) : unified.size());

    const qsizetype originalFrom = originalPosition(original, from);
    const qsizetype originalTo = originalPosition(original, to);
    QString piece = edited.mid(start, editedEnd - start);
    if (piece.contains(QLatin1Char('\n'))) {
        const QString lineEnd = core::LineEndAround(original, originalFrom);
        if (lineEnd != QLatin1String("\n"))
            piece.replace(QLatin1Char('\n'), lineEnd);
    }
    return original.left(originalFrom) + piece + original.mid(originalTo);
}

std::optional<QString> EditCarrier::carryTextBox(const QString& original, const QString& shown, const QString& edited,
                                                 const QString& lineEnd)
{
    if (shown == edited)
        return original;
    if (shown.size() != unifiedLineEnds(original).size())
        return std::nullopt;
    const Span edit = changedSpan(shown, edited);
    QString piece = edited.mid(edit.start, edit.secondEnd - edit.start);
    if (lineEnd != QLatin1String("\n"))
        piece.replace(QLatin1Char('\n'), lineEnd);
    return original.left(originalPosition(original, edit.start)) + piece +
           original.mid(originalPosition(original, edit.firstEnd));
}

} // namespace editor
