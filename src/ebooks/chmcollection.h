// The compiled e-book of several novels: a cover page, a list page with one cover picture per novel leading to its
// contents page, and every chapter page of the novels linked to its neighbours.
#pragma once

#include "ebooks/chmbuild.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace core {
class ProgramContext;
}

namespace ebooks {

class ChmCollection
{
public:
    struct Novel
    {
        QString NovelID;
        QString NovelName;
        QString BookImg;
    };

    ChmCollection(core::ProgramContext& ctx, std::function<void(const QString&)> status,
                  std::function<bool()> stopRequested);

    // The message that refuses the name, "" when it can name a collection and its file.
    static QString CheckName(const QString& name);
    // The list page's table rows, four novels a row (the last row left open).
    static QString CoverRows(const QList<Novel>& novels);

    // Builds output from the novels (in the order given): stages them, starts the compiler and calls done with the
    // outcome once it ended (at once when the build ends before compiling). coverPicture fills the cover page,
    // which is the start page when withCover. Failures are reported; a stop ends it without a message. Chapters
    // without a page are left out, and the finished build says which.
    void Build(const QString& name, const QString& coverPicture, bool withCover, const QStringList& novelIds,
               const QString& output, std::function<void(ChmBuild::Outcome)> done);

    // Records the collection's file in the bookcase (no category, no author) unless a row has its path.
    bool AddToBookcase(const QString& name, const QString& output);

private:
    // Stages the collection in build and gives the project's text; Done when it is ready to compile.
    ChmBuild::Outcome stage(ChmBuild& build, const QString& name, const QString& coverPicture, bool withCover,
                            const QStringList& novelIds, QString& projectText);

    core::ProgramContext& ctx_;
    std::function<void(const QString&)> status_;
    std::function<bool()> stopRequested_;
    QStringList leftOut_; // "《novel》title" of the chapters the build leaves out
};

} // namespace ebooks
