// What every download and update run works with: the program context, the update state, the engine and the seams
// to the window, the chapter list, the chapter store and the chapter-list editor. The window builds one; tests build
// one on fakes.
#pragma once

#include <QString>

namespace core {
class ProgramContext;
}

namespace update {

class ChapterListEditor;
class ChapterListPane;
class ChapterStore;
class MainWindowView;
class NovelUpdater;
struct UpdateState;

struct RunServices
{
    core::ProgramContext& ctx;
    UpdateState& state;
    NovelUpdater& updater;
    MainWindowView& view;
    ChapterListPane& list;
    ChapterStore& store;
    ChapterListEditor& editor;
};

// The whole-number value of a numeric setting ("5", " 5 ", "4.6" → 5); `fallback` when it is not a number.
int settingNumber(const QString& value, int fallback = 0);

} // namespace update
