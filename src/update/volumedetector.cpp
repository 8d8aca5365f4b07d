#include "update/volumedetector.h"

#include "core/stringroutines.h"
#include "core/webroutines.h"
#include "update/textutil.h"

#include <algorithm>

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

QString VolumeDetector::CleanVolumeTitle(const QString& heading, const QString& volumeStart, const QString& volumeEnd)
{
    QString t = heading.mid(volumeStart.size());
    t.chop(qMin(volumeEnd.size(), t.size()));
    static const QString tag = QStringLiteral("<[\\s\\S]+?>");
    t = core::RegExpRemove(tag, t);
    if (t.contains(QLatin1Char('>')))
        t = core::AfterLast(t, QStringLiteral(">"));
    t = core::RegExpRemove(tag, t);
    t = core::HtmlDecode(t);
    t.remove(QStringLiteral("\r\n"));
    t.remove(QLatin1Char('\r'));
    t.remove(QLatin1Char('\n'));
    if (t.size() > 1) {
        if (t.startsWith(QLatin1Char('\t')))
            t.remove(0, 1);
        else if (t.endsWith(QLatin1Char('\t')))
            t.chop(1);
    }
    for (QChar c : {QLatin1Char('['), QLatin1Char(']'), QLatin1Char('<'), QLatin1Char('>'), QLatin1Char('"')})
        t.remove(c);
    return trimSpaces(t);
}

void VolumeDetector::DetectVolumes(const QString& cutText, const QStringList& linkUrls, QString& volumeStart,
                                   QString& volumeEnd, QStringList& linkVolumes, const std::function<void()>& yield)
{
    if (linkVolumes.size() != linkUrls.size()) {
        linkVolumes.clear();
        linkVolumes.resize(linkUrls.size());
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

    const QString pattern =
        core::RegExpEscape(volumeStart) + QStringLiteral("[\\s\\S]+?") + core::RegExpEscape(volumeEnd);
    const QStringList headings = matchItems(core::RegExpMatchList(cutText, pattern));
    if (headings.isEmpty())
        return;

    QStringList titles;
    titles.reserve(headings.size());
    for (const QString& h : headings)
        titles.append(CleanVolumeTitle(h, volumeStart, volumeEnd));

    QList<qsizetype> volumePositions(titles.size(), 0);
    qsizetype prev = 0;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        const qsizetype at = cutText.indexOf(titles[i], prev, Qt::CaseSensitive);
        volumePositions[i] = at < 0 ? 0 : at + 1;
        prev = volumePositions[i];
    }
    for (QString& t : titles)
        t.remove(QLatin1Char('\t'));

    QList<qsizetype> linkPositions(linkUrls.size(), 0);
    prev = 0;
    for (qsizetype i = 0; i < linkUrls.size(); ++i) {
        if (yield)
            yield();
        qsizetype at = cutText.indexOf(linkUrls[i], prev, Qt::CaseSensitive);
        if (at < 0 && i > 0) {
            QString amp = linkUrls[i];
            amp.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
            at = cutText.indexOf(amp, prev, Qt::CaseSensitive);
        }
        linkPositions[i] = at < 0 ? 0 : at + 1;
        prev = linkPositions[i];
    }

    // Headings not found on the page sit at 0 and break the order; then each link takes the linear search.
    const bool ordered = std::is_sorted(volumePositions.cbegin(), volumePositions.cend());
    for (qsizetype i = 0; i < linkUrls.size(); ++i) {
        if (yield)
            yield();
        const int v = ordered ? FindVolumeIndexOrdered(linkPositions[i], volumePositions)
                              : FindVolumeIndex(linkPositions[i], volumePositions);
        if (v >= 0 && v < titles.size())
            linkVolumes[i] = titles[v];
    }
}

} // namespace update
