#include "update/volumedetector.h"

#include "core/html/markuptext.h"
#include "core/text/regex.h"
#include "core/text/stringroutines.h"

#include <algorithm>
#include <optional>

namespace update {

const QStringList& VolumeDetector::guessedStartMarkers()
{
    static const QStringList markers{QStringLiteral("vcss"), QStringLiteral("style3"), QStringLiteral("style6"),
                                     QStringLiteral("class=td_title"), QStringLiteral("id=mlm0")};
    return markers;
}

int VolumeDetector::FindVolumeIndex(qsizetype position, const QList<qsizetype>& positions)
{
    const qsizetype last = positions.size() - 1;
    if (last < 1)
        return 0;
    if (position < positions[0])
        return -1;
    if (positions[0] < position && position < positions[1])
        return 0;
    if (position > positions[last])
        return int(last);
    for (qsizetype i = 1; i <= last - 1; ++i)
        if (positions[i] < position && position < positions[i + 1])
            return int(i);
    return 0;
}

int VolumeDetector::FindVolumeIndexOrdered(qsizetype position, const QList<qsizetype>& positions)
{
    const qsizetype last = positions.size() - 1;
    if (last < 1 || position < positions[0] || position > positions[last])
        return FindVolumeIndex(position, positions); // answered before any search
    // The one gap that holds the position strictly inside; a position on a heading lies in none.
    const auto after = std::upper_bound(positions.cbegin(), positions.cend(), position);
    const qsizetype i = (after - positions.cbegin()) - 1;
    return positions[i] < position ? int(i) : 0;
}

namespace {

// A heading's text as a reader sees it (read by the parser: markup and its references gone) made a volume's name:
// icon-font characters (private use) dropped, blanks collapsed, and the brackets and quotes the program never keeps
// in a volume's name removed.
QString volumeName(QString t)
{
    t.removeIf([](QChar c) { return c.unicode() >= 0xE000 && c.unicode() <= 0xF8FF; });
    t = core::CollapseBlanks(t);
    for (QChar c : {QLatin1Char('['), QLatin1Char(']'), QLatin1Char('<'), QLatin1Char('>'), QLatin1Char('"')})
        t.remove(c);
    return t.trimmed();
}

// A link inside a heading ("分卷阅读", "展开") is no part of the volume's name, unless it is all the heading holds.
QString volumeName(const QString& withoutLinks, const std::function<QString()>& withLinks)
{
    const QString name = volumeName(withoutLinks);
    return name.isEmpty() ? volumeName(withLinks()) : name;
}

} // namespace

QString VolumeDetector::CleanVolumeTitle(const QString& heading, const QString& volumeStart, const QString& volumeEnd)
{
    QString t = heading.mid(volumeStart.size());
    t.chop(qMin(volumeEnd.size(), t.size()));
    core::MarkupTextOptions noLinks;
    noLinks.leaveOutLinks = true;
    return volumeName(core::MarkupText(t, noLinks), [&t] { return core::MarkupText(t); });
}

void VolumeDetector::DetectVolumes(const QString& cutText, const QStringList& linkUrls, QString& volumeStart,
                                   QString& volumeEnd, QStringList& linkVolumes, const std::function<void()>& yield)
{
    DetectVolumesFrom(cutText, linkUrls, 0, volumeStart, volumeEnd, linkVolumes, nullptr, yield);
}

namespace {

// Where each link's address stands in the text, each looked for after the one before (1-based; 0: not found).
QList<qsizetype> linkPositions(const QString& cutText, const QStringList& linkUrls, qsizetype from,
                               const std::function<void()>& yield)
{
    QList<qsizetype> positions(linkUrls.size(), 0);
    qsizetype prev = from;
    for (qsizetype i = 0; i < linkUrls.size(); ++i) {
        if (yield)
            yield();
        qsizetype at = cutText.indexOf(linkUrls[i], prev, Qt::CaseSensitive);
        // The text's first link is only looked for as it stands.
        if (at < 0 && (i > 0 || from > 0)) {
            QString amp = linkUrls[i];
            amp.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
            at = cutText.indexOf(amp, prev, Qt::CaseSensitive);
        }
        positions[i] = at < 0 ? 0 : at + 1;
        prev = positions[i];
    }
    return positions;
}

} // namespace

void VolumeDetector::DetectVolumesFrom(const QString& cutText, const QStringList& linkUrls, qsizetype from,
                                       QString& volumeStart, QString& volumeEnd, QStringList& linkVolumes,
                                       QList<qsizetype>* positions, const std::function<void()>& yield)
{
    if (linkVolumes.size() != linkUrls.size()) {
        linkVolumes.clear();
        linkVolumes.resize(linkUrls.size());
    }
    std::optional<QList<qsizetype>> found;
    if (positions) {
        found = linkPositions(cutText, linkUrls, from, yield);
        *positions = *found;
    }
    if (volumeStart.isEmpty()) {
        for (const QString& m : guessedStartMarkers()) {
            if (cutText.contains(m, Qt::CaseSensitive)) {
                volumeStart = m;
                break;
            }
        }
    }
    if (volumeStart.isEmpty())
        return;
    if (volumeEnd.isEmpty())
        volumeEnd = QStringLiteral("<");

    const core::Regex pattern(core::RegExpEscape(volumeStart) + QStringLiteral("[\\s\\S]+?") +
                              core::RegExpEscape(volumeEnd));
    const QList<core::Regex::Match> headings = pattern.matchAll(cutText);
    if (headings.isEmpty())
        return;

    // Each heading stands where it matched: its name may hold markup, so the name itself need not occur in the text.
    // A name is made once some link stands under its heading.
    QList<qsizetype> volumePositions;
    volumePositions.reserve(headings.size());
    for (const core::Regex::Match& h : headings)
        volumePositions.append(h.start() + 1);
    QList<std::optional<QString>> titles(headings.size());

    if (!found)
        found = linkPositions(cutText, linkUrls, from, yield);
    for (qsizetype i = 0; i < linkUrls.size(); ++i) {
        if (yield)
            yield();
        const int v = FindVolumeIndexOrdered(found->at(i), volumePositions);
        if (v < 0 || v >= titles.size())
            continue;
        if (!titles[v])
            titles[v] = CleanVolumeTitle(headings[v].captured(), volumeStart, volumeEnd);
        linkVolumes[i] = *titles[v];
    }
}

} // namespace update
