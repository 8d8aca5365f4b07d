// Importing an exported novel list (a MESSAGE document of book_Novel records, file extension .lst).
#pragma once

#include "core/data/messagexml.h"
#include "core/storage/novelrecord.h"

namespace core {

class ProgramContext;

// Inserts the novels of the list whose names the library does not hold yet, in document order, each with a new id
// and no category. False when the file cannot be read, a field cannot be converted or a statement failed; the
// novels inserted before stay inserted.
bool ImportNovelList(ProgramContext& ctx, const QString& path);

// Stores one field of a novel-list document into the record: NovelID takes a new id, the names, address, author
// and markers undo the export's escaping, bIsEnd is read as a Boolean; other fields are ignored. False for a bIsEnd
// that is neither "True"/"False" nor a number, or when no new id could be had.
bool SetNovelField(ProgramContext& ctx, NovelRecord& novel, const MessageFieldRecord& field);

} // namespace core
