/*
 * Turns chosen search results into stored novels, one at a time. Run first resolves the selected
 * tree node to a category name, then for each choice cleans and shortens the name, passes over
 * names already stored, has ApplyRuleMarkers complete the record, and stores it before adding its
 * tree node. A choice that cannot be added is skipped and the rest go on.
 */
#include "sites/directdownload.h"

#include "core/text/charactercount.h"
#include "core/data/sitesigns.h"

#include "core/storage/dbaccess.h"
#include "core/storage/novelrecord.h"
#include "core/programcontext.h"
#include "core/text/stringroutines.h"
#include "library/libraryview.h"
#include "library/novelstore.h"

namespace sites {

QString DirectDownload::CategoryCode() const
{
    const QString key = view_.selectedNodeKey();
    if (key.size() <= 2)
        return QString();
    // A category key such as 组别12 gives 12. Any other key is taken as a novel's, so its parent's
    // key is cut instead.
    if (key.startsWith(QStringLiteral("组别")))
        return key.mid(2);
    return view_.parentKey(key).mid(2);
}

void DirectDownload::ApplyRuleMarkers(core::NovelRecord& record) const
{
    core::ApplySiteSignToNovel(ctx_.arrays, record);
}

int DirectDownload::Run(const QList<Choice>& chosen)
{
    const QString code = CategoryCode();
    QString categoryName;
    if (!code.isEmpty()) {
        core::Recordset rs;
        if (core::OpenRecordset(rs, QStringLiteral("select MC from dic_noveltype where DM=?"), ctx_.DBConnection,
                                {code}) &&
            !rs.atEnd())
            categoryName = core::FieldText(rs.field(0));
    }
    int added = 0;
    for (const Choice& choice : chosen) {
        core::NovelRecord record;
        const QString name = core::SafeFileName(choice.name);
        record.NovelName = name.left(core::WholeCut(name, 50));
        core::Recordset rs;
        // A query that fails counts like a name already present, so a database error cannot lead
        // to a duplicate.
        if (!core::OpenRecordset(rs, QStringLiteral("select novelname from book_novel where novelname=?"),
                                 ctx_.DBConnection, {record.NovelName}) ||
            !rs.atEnd())
            continue;
        record.ListUrl = choice.address.left(core::WholeCut(choice.address, 250));
        ApplyRuleMarkers(record);
        QString storedCode;
        if (!library::NovelStore(ctx_).add(record, categoryName, &storedCode))
            continue; // nothing of this novel was kept
        // The last argument is true only for the first novel added, and only while no download
        // runs.
        view_.addNovelNode(record.NovelID, storedCode, record.NovelName, added == 0 && !view_.isDownloading());
        ++added;
    }
    return added;
}

} // namespace sites
