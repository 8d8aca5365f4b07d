// Recovery of earlier downloads: chapter folders chm/<six digits> left behind by novels deleted without their
// files are found, named from their contents page List.htm, restored as novels again or deleted.
#pragma once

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

    // The links of a contents page in document order: text (cut to 250 characters, trimmed) and address (without
    // "about:" forms, trimmed). Repeated addresses are kept. False when there is none.
    static bool GetLinks(const QString& html, QStringList& urls, QStringList& titles);

    // Makes chm/<folder> a novel again from its List.htm: a row per chapter link ("分卷阅读" links make none but keep
    // their place in the order), chapter files renamed to the new ids in two phases, the page relinked. False when
    // the folder is not restorable (not six digits, owned, no page) or the novel row could not be added.
    bool RestoreNovel(const QString& folder, const QString& title);

    // Deletes chm/<folder> (six digits and no novel row only).
    bool DeleteFolder(const QString& folder);

    static bool isRecoverableName(const QString& folder);

private:
    bool owned(const QString& folder) const;
    QString folderPath(const QString& folder) const;

    core::ProgramContext& ctx_;
};

} // namespace ebooks
