// The partial updates of stored novels: the volume names of their chapters, and their author, synopsis and cover,
// for the selected novel (with a confirmation) or for the novels chosen in the novel list.
#pragma once

#include "update/runservices.h"

#include <QStringList>

namespace update {

class UpdateRunner;

class PartialUpdates
{
public:
    PartialUpdates(RunServices& s, UpdateRunner& runner) : s_(s), runner_(runner) {}

    void mnuVolumeReNew_Click();
    void mnuOtherInfoReNew_Click();
    // The ids of the selected novel rows, in list order; an empty list starts nothing.
    void mnuVolumeBatchReNew_Click(const QStringList& NovelIDs);
    void mnuOtherInfoBatchReNew_Click(const QStringList& NovelIDs);

private:
    RunServices& s_;
    UpdateRunner& runner_;
};

} // namespace update
