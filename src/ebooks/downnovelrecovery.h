// Recovery of earlier downloads: chapter folders chm/<six digits> left behind by novels deleted without their
// files are found, named from their contents page List.htm, restored as novels again or deleted.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace core {
class ProgramContext;
}

namespace ebooks {

class DownNovelRecovery
{
public:
    explicit DownNovelRecovery(core::ProgramContext& ctx);

    // The names of chm/'s subfolders named by six digits that no novel row owns, sorted. *queryFailed is set when
    // the novel table could not be read (nothing is listed then).
    QStringList OrphanFolders(bool* queryFailed = nullptr) const;

    // The novel's name on chm/<folder>/List.htm (its <title>, or <CENTER> of the older form); "" when the page is
    // missing or names none.
    QString GetListPageTitle(const QString& folder) const;
    // The name the folder is offered under: its contents page's, else, when the folder holds chapter pages,
    // "未命名小说" and the folder's name (the novel is then rebuilt from its pages); "" when there is nothing to
    // restore.
    QString OfferedName(const QString& folder) const;
    // The ids of the chapter pages "<id>.htm" in the folder, in id order (the order they were downloaded in).
    QList<qint64> ChapterPages(const QString& folder) const;
    // What the command says when orphan folders were found but none can be offered.
    static QString NothingToOfferText(const QStringList& folders);

    // The links of a contents page in document order: text (cut to 250 characters, trimmed) and address (without
    // "about:" forms, trimmed). Repeated addresses are kept. False when there is none.
    static bool GetLinks(const QString& html, QStringList& urls, QStringList& titles);

    // Makes chm/<folder> a novel again from its List.htm: a row per chapter link ("分卷阅读" links make none but keep
    // their place in the order), chapter files renamed to the new ids in two phases, the page relinked. A folder
    // whose List.htm is missing or links nothing is rebuilt from its chapter pages: a row per page in id order,
    // titled as the page is, and a new contents page. False when the folder is not restorable (not six digits,
    // owned, neither contents page nor chapter pages) or the novel row could not be added.
    bool RestoreNovel(const QString& folder, const QString& title);

    // Deletes chm/<folder> (six digits and no novel row only).
    bool DeleteFolder(const QString& folder);

    static bool isRecoverableName(const QString& folder);

private:
    bool owned(const QString& folder) const;
    // The rows and files of a folder without a usable contents page, from its chapter pages.
    void restoreFromPages(const QString& folder);
    QString folderPath(const QString& folder) const;

    core::ProgramContext& ctx_;
};

} // namespace ebooks
