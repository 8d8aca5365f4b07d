// The fonts installed here, as the window's font database knows them: what a reading style sheet needs to ask for
// bold in a weight the browser pane draws bold.
#pragma once

#include "reading/readingstyle.h"

namespace reading {

// The weights of the family's faces (none when it is not installed) and whether it draws Chinese.
FontFaces InstalledFaces(const QString& family);

} // namespace reading
