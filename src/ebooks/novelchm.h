// The compiled e-book of one novel: its chapters (all, or the unread ones) as pages linked to their neighbours, a
// contents tree by volume, an index of chapter titles, the novel's contents page and, when asked for, its cover.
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

struct ChmChapter
{
    qint64 id = 0;
    QString title;
    QString volume;
};

class NovelChm
{
public:
    NovelChm(core::ProgramContext& ctx, std::function<void(const QString&)> status,
             std::function<bool()> stopRequested);

    // The chapters an e-book takes, in display order: every chapter, or the unread ones. ok is false when the query
    // failed (reported).
    static QList<ChmChapter> Chapters(core::ProgramContext& ctx, const QString& NovelID, bool unreadOnly,
                                      bool* ok = nullptr);

    // The chapters whose page is stored (a file with content), in their order, each with the volume it is in (a
    // chapter without a volume name has the one before it). The others (a failed or waiting download, a workspace
    // chapter never saved) are no part of an e-book: they go to leftOut.
    static QList<ChmChapter> WithPages(core::ProgramContext& ctx, const QString& NovelID,
                                       const QList<ChmChapter>& chapters, QList<ChmChapter>* leftOut);
    // A contents page without the links to the chapters left out (the link and its title go, the cell stays).
    static QString WithoutLinks(const QString& html, const QList<ChmChapter>& leftOut);
    // Takes those links off a staged contents page (relative to the build's folder), when there is one. False when
    // it could not be written (reported).
    static bool UnlinkLeftOut(ChmBuild& build, const QString& relative, const QList<ChmChapter>& leftOut);
    // What the finished build says of the chapters it left out (their titles, the first ten of them); `lead`, with
    // %1 for their number, names what left them out (empty: the e-book).
    static QString LeftOutMessage(const QStringList& titles, const QString& lead = QString());
    // done, preceded by that message once the build is done, when chapters were left out (the viewer done opens
    // comes after it, never over it).
    static std::function<void(ChmBuild::Outcome)> TellLeftOut(core::ProgramContext& ctx, const QStringList& titles,
                                                              std::function<void(ChmBuild::Outcome)> done);

    // The contents entries (a heading per volume, "正文" for chapters before the first volume, each chapter below
    // its heading) and the index entries (one per chapter) for pages under prefix.
    static void ContentsAndIndex(const QList<ChmChapter>& chapters, const QString& prefix, QString& hhc, QString& hhk,
                                 const QString& contentsPage = QStringLiteral("ListChm.htm"));

    // Writes chm/<NovelID>/List.htm into the build: the chapters by volume, from the shipped contents template.
    bool StageListPage(ChmBuild& build, const QString& NovelID, const QList<ChmChapter>& chapters, const QString& name,
                       const QString& author, const QString& brief);
    // The e-book holds every page its contents page links to: the volume pages that the staged List.htm links
    // ("[分卷阅读]") are made in the build from `chapters`, and a link whose page could not be made is left out.
    // False when stopped or a page could not be written (reported).
    bool StageVolumePages(ChmBuild& build, const QString& NovelID, const QList<ChmChapter>& chapters);

    // Builds output from the novel's stored pages: stages them and starts the compiler, and calls done with the
    // outcome once it ended (at once when the build ends before compiling). Failures are reported; the stored pages
    // stay as they are. A finished build then says which chapters it left out for want of a page.
    void BuildChm(const QString& NovelID, const QString& name, const QString& author, const QString& brief,
                  const QString& output, const QString& coverPicture, std::function<void(ChmBuild::Outcome)> done);

private:
    // Stages the e-book in build and gives the project's text; Done when it is ready to compile.
    ChmBuild::Outcome stage(ChmBuild& build, const QString& NovelID, const QString& name, const QString& author,
                            const QString& brief, const QString& coverPicture, QString& projectText);

    core::ProgramContext& ctx_;
    std::function<void(const QString&)> status_;
    std::function<bool()> stopRequested_;
    QStringList leftOut_; // titles of the chapters the build leaves out
};

} // namespace ebooks
