// The bookmark anchors of a stored page across a rewrite of its text (a re-download): each anchor of the old page is
// put back before the same passage of the new text; an anchor whose passage the new text no longer holds is lost,
// and the caller tells which.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace core {

class BookmarkAnchors
{
public:
    // The anchor as pages store it, put just before the bookmarked text.
    static QString markup(const QString& number);

    // Where an anchor stood: the text that followed it and the text that went before it (blanks left out), and its
    // place in the body's text from 0 to 1 (which of two equal passages is meant).
    struct Place
    {
        QString number;
        QString after;
        QString before;
        double at = 0;
    };
    // The anchors of a page, in page order; none when it holds no bookmark flag.
    static QList<Place> placesIn(const QString& page);

    // The page with each anchor put before its passage (after the text before it when the passage is gone);
    // `lost` gets the numbers of those whose text is gone from the page. Nothing changes within the page's
    // markup: an anchor goes only where text begins or ends.
    static QString placeInto(const QString& page, const QList<Place>& places, QStringList* lost = nullptr);

    // Whether the page holds the anchor numbered `number` (as any serialiser wrote it).
    static bool holds(const QString& page, const QString& number);
    // The page without that anchor; *removed tells whether there was one.
    static QString without(const QString& page, const QString& number, bool* removed = nullptr);
};

} // namespace core
