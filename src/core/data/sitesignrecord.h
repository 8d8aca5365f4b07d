// One site rule set: how the pages of one novel site are cut up.
#pragma once

#include <QString>
#include <QStringList>

#include <array>

namespace core {

struct SiteSignRecord
{
    QString name;      // display name; a rule set without one is not saved
    QString url;       // the site's address, matched against novel addresses
    QString ListStart; // chapter list on a contents page
    QString ListEnd;
    QString ContentStart; // chapter text on a chapter page
    QString ContentEnd;
    QString NeedDelStr;  // texts to delete, joined by "||"
    QString VolumeStart; // volume titles in the chapter list
    QString VolumeEnd;
    QString BriefUrlStart; // address of the book's information page
    QString BriefUrlEnd;
    QString AuthorStart;
    QString AuthorEnd;
    QString BriefStart; // synopsis
    QString BriefEnd;
    QString BookImgUrlStart; // cover picture address
    QString BookImgUrlEnd;

    static constexpr int FieldCount = 17;
    // The field (and element) names in position order.
    static const QStringList& fieldNames()
    {
        static const QStringList names = {QStringLiteral("name"),         QStringLiteral("url"),
                                          QStringLiteral("ListStart"),    QStringLiteral("ListEnd"),
                                          QStringLiteral("ContentStart"), QStringLiteral("ContentEnd"),
                                          QStringLiteral("NeedDelStr"),   QStringLiteral("VolumeStart"),
                                          QStringLiteral("VolumeEnd"),    QStringLiteral("BriefUrlStart"),
                                          QStringLiteral("BriefUrlEnd"),  QStringLiteral("AuthorStart"),
                                          QStringLiteral("AuthorEnd"),    QStringLiteral("BriefStart"),
                                          QStringLiteral("BriefEnd"),     QStringLiteral("BookImgUrlStart"),
                                          QStringLiteral("BookImgUrlEnd")};
        return names;
    }
    // The field at a position (0 to 16).
    QString& field(int position) { return *fields()[position]; }
    const QString& field(int position) const { return *const_cast<SiteSignRecord*>(this)->fields()[position]; }

    bool operator==(const SiteSignRecord&) const = default;

private:
    std::array<QString*, FieldCount> fields()
    {
        return {&name,       &url,         &ListStart, &ListEnd,         &ContentStart, &ContentEnd,
                &NeedDelStr, &VolumeStart, &VolumeEnd, &BriefUrlStart,   &BriefUrlEnd,  &AuthorStart,
                &AuthorEnd,  &BriefStart,  &BriefEnd,  &BookImgUrlStart, &BookImgUrlEnd};
    }
};

} // namespace core
