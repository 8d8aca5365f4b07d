// The chapter choice used while no chapter-choice dialog is installed: every new chapter is taken, in list order,
// and the status bar says so. Deleting chapters is left to the chapter list's own editor.
#pragma once

#include "update/services.h"

namespace update {

class ChooseEveryChapter : public ChapterListEditor
{
public:
    explicit ChooseEveryChapter(MainWindowView& view) : view_(view) {}

    void DeleteSelectedChapters() override {}
    bool ChooseChapters(QVector<ContentSelRecord>& sels, const QString& novelId) override;

    // The status text shown when the choice is made this way.
    static QString statusText(qsizetype chosen);

private:
    MainWindowView& view_;
};

} // namespace update
