// The new-chapter notice (MessageTitle and MessageText, the page of the chapter it names) against the library as it
// now stands: a notice whose chapter left its novel (deleted with its novel or alone, merged away, moved to another
// novel, taken by a synchronisation) announces nothing of it any more.
#pragma once

namespace core {
class ProgramContext;
}

namespace mainwindow {

class ChapterNotice
{
public:
    // When the chapter the notice names is no longer a chapter of its novel, the notice's texts are emptied and true
    // is returned; a notice of a chapter still there, an empty one, or a library that cannot be read stays.
    static bool withdrawIfGone(core::ProgramContext& ctx);
};

} // namespace mainwindow
