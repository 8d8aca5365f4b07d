// Gives every harvested chapter link the title of the volume heading it stands under in the contents page.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace update {

class VolumeDetector
{
public:
    // DetectVolumes: finds the headings between the volume markers in the cut list text (guessing a start marker
    // when there is none, "<" as the end marker when there is none; the guesses are written back) and fills
    // linkVolumes (same size as linkUrls). yield runs before each link.
    static void DetectVolumes(const QString& cutText, const QStringList& linkUrls, QString& volumeStart,
                              QString& volumeEnd, QStringList& linkVolumes, const std::function<void()>& yield = {});
    // The same for links that follow others of the text: `from` is the position DetectVolumes found the last link
    // before them at (1-based; 0 for the text's first link), and each of these gets the volume the reading of the
    // whole list gives it. `positions`, where given, takes each link's position in the text (1-based; 0 where its
    // address was not found), whether or not the text has volumes.
    static void DetectVolumesFrom(const QString& cutText, const QStringList& linkUrls, qsizetype from,
                                  QString& volumeStart, QString& volumeEnd, QStringList& linkVolumes,
                                  QList<qsizetype>* positions, const std::function<void()>& yield = {});

    // Index of the volume a 1-based text position belongs to, or -1 before the first heading.
    static int FindVolumeIndex(qsizetype position, const QList<qsizetype>& positions);
    // The same answer by a binary search, for positions in ascending order (equal neighbours allowed).
    static int FindVolumeIndexOrdered(qsizetype position, const QList<qsizetype>& positions);

    // The plain title of one heading match.
    static QString CleanVolumeTitle(const QString& heading, const QString& volumeStart, const QString& volumeEnd);

    // Start markers tried, in this order, when a novel has none.
    static const QStringList& guessedStartMarkers();
};

} // namespace update
