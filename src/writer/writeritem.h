// One note item of the writing workspace as the item dialog holds it, and a row of the notes tree.
#pragma once

#include <QString>

namespace writer {

struct WriterItem
{
    int id = 0;
    QString NovelID;
    int Topid = 0;
    QString Title;
    int Displayorder = 0;
    int iType = 0;
    QString Url;
    QString Remark;

    // A cleared record: empty texts and the kind "category"; id, novel and parent stay.
    void clear()
    {
        Title.clear();
        Url.clear();
        Remark.clear();
        iType = 0;
    }
};

// One row of a tree level: the item and how many rows name it as their parent.
struct WriterNodeRow
{
    int id = 0;
    QString title;
    int iType = 0;
    int childCount = 0;
};

} // namespace writer
