// One bookcase row of pri_mynovel, loaded, inserted, updated and deleted by its id.
#pragma once

#include <QString>

namespace core {
class ProgramContext;
}

namespace ebooks {

class clstblPri_mynovel
{
public:
    explicit clstblPri_mynovel(core::ProgramContext& ctx) : ctx_(ctx) {}

    qint64 id = 0;
    QString MC;
    QString LB;
    QString LBTitle; // shown only; never read from or written to the table
    QString ZZ;
    QString WJLJ;
    QString SM;

    // Loads the row `id`. False, with the fields unchanged, when there is no such row or the query failed.
    bool GetData();
    // Adds a row from the fields (an empty LB means no category) and sets `id` to the id the insert returned.
    bool Insert();
    // Writes the fields to the row `id`. False when the statement failed or the row no longer exists.
    bool UpDate();
    bool Delete();

private:
    core::ProgramContext& ctx_;
};

} // namespace ebooks
