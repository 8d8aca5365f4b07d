// Moving novels: into another category or to the root, before another novel of their own category, and several
// dragged novels onto a category. The bookcase entry of a novel always follows it into its category.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace core {
class ProgramContext;
}

namespace library {

struct NovelItem
{
    QString novelId;
    QString name;
};

class NovelMover
{
public:
    explicit NovelMover(core::ProgramContext& ctx) : ctx_(ctx) {}

    // The next place at the end of a category ("" for the root: after every novel, whatever its category).
    int nextPlace(const QString& code);
    // Puts the novel last into the category ("" for the root, stored as Null).
    bool moveToCategory(const QString& novelId, const QString& code);
    // Puts the novel just before `targetId` in their category `code` ("" for the uncategorised novels).
    bool moveBefore(const QString& novelId, const QString& targetId, const QString& code);
    // Appends the novels, in the given order, after the novels of the category; the ids that were moved.
    QStringList moveNovelsToCategory(const QStringList& novelIds, const QString& code);
    // The other novels of a category in their order, optionally only those whose name contains `nameLike`
    // ("%" and "_" act as wildcards).
    QList<NovelItem> otherNovels(const QString& novelId, const QString& code, const QString& nameLike = QString());

private:
    bool setCategory(const QString& novelId, const QString& code, int place);
    core::ProgramContext& ctx_;
};

} // namespace library
