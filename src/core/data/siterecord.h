// One novel site of the site table: what the multi-site search needs to query it and read its result pages.
#pragma once

#include <QString>

namespace core {

struct SiteRecord
{
    QString id; // four digits; set for the first eleven built-in sites only
    QString name;
    QString url;
    bool bIsSelect = false;   // ticked: searched
    bool bIsUserSite = false; // added by the user: written to book.dat, may be edited
    qint16 reserved = 0;
    qint16 iType = 0; // kind of search result page
    QString GetTitleLeftStr, GetTitleRightStr;
    QString GetUrlLeftStr, GetUrlRightStr;
    QString GetNewLeftStr, GetNewRightStr;
    QString FindStr, ReplaceStr;   // turns a result address into the contents address; may hold "[[id]]"
    QString FindStr2, ReplaceStr2; // a second such replacement
    QString SearchStr;             // search by title, "[[Name]]" for the escaped word
    QString SearchAuthorStr;       // search by author
    QString NameCode;              // "utf-8", or empty for GBK
    QString ContentStart, ContentEnd;
    QString OneUrlCode; // marks a result page that is the book's own page
    QString GetUrlLeftStr2, GetUrlRightStr2;
    QString GetNewLeftStr2, GetNewRightStr2;
    QString GetTitleLeftStr2, GetTitleRightStr2;
    QString Remark;                 // iType and the 21 texts joined by "||", as book.dat holds them
    QString VolumeStart, VolumeEnd; // default volume markers for novels of this site

    bool operator==(const SiteRecord&) const = default;
};

} // namespace core
