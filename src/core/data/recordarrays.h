// The program-wide record arrays loaded from the data files, each with the flag its users test before they look
// into it.
#pragma once

#include "core/data/bookmarkrecord.h"
#include "core/data/bookmodelrecord.h"
#include "core/data/showtyperecord.h"
#include "core/data/siterecord.h"
#include "core/data/sitesignrecord.h"

#include <QList>
#include <QStringList>

namespace core {

struct RecordArrays
{
    QList<SiteRecord> Sites; // built-in sites, then the user's from book.dat
    bool SitesEmpty = false;

    QList<SiteSignRecord> SiteSigns; // sitesign.xml
    bool SiteSignsEmpty = false;

    QList<BookmarkRecord> Bookmarks; // bookmark.xml
    bool BookmarksEmpty = false;

    QList<BookModelRecord> BookModels; // subfolders of usermodel/
    bool BookModelsEmpty = false;

    QList<ShowTypeRecord> ShowTypes; // showtype.xml
    bool ShowTypesEmpty = false;

    QStringList MusicList; // musiclist.dat
    bool MusicListEmpty = true;
    int MusicIndex = 0;
};

} // namespace core
