// The user's page styles (usermodel/), reading-style schemes (showtype.xml) and music play list (musiclist.dat).
#pragma once

#include "core/data/recordarrays.h"

namespace core {

// Replaces BookModels by the subfolders of programFolder's usermodel folder, sorted by name. No subfolder (or no
// folder) sets BookModelsEmpty and keeps the array.
void LoadUserModels(RecordArrays& arrays, const QString& programFolder);

// Loads ShowTypes from showtype.xml; a missing, empty or unreadable file sets ShowTypesEmpty (false).
bool LoadShowTypes(RecordArrays& arrays, const QString& programFolder);
// Writes ShowTypes to showtype.xml, or deletes the file when there is no scheme. False when that failed.
bool SaveShowTypes(const RecordArrays& arrays, const QString& programFolder);

// Loads MusicList from musiclist.dat: its lines that are not blank, in file order and untrimmed. A missing file, or
// one without such a line, sets MusicListEmpty and keeps the array.
void LoadMusicList(RecordArrays& arrays, const QString& programFolder);

} // namespace core
