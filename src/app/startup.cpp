/*
 * Takes the program from an unopened library to a main window showing its novels. openLibrary
 * repeats loadSettingsAndDatabase until the result is something other than damage or no restore is
 * made; loadLibrary then works on the opened database, filling the tree before reopenLastChapter
 * searches it. The steps share the ProgramContext, whose settings, filter lists and arrays are
 * filled along the way. addNewAddress stands apart and only reads command-line arguments.
 */
#include "app/startup.h"

#include "app/commandline.h"
#include "core/data/datafiles.h"
#include "core/storage/dbaccess.h"
#include "core/storage/fileroutines.h"
#include "core/storage/filesafety.h"
#include "core/library/jobjournal.h"
#include "core/system/paths.h"
#include "core/system/registry.h"
#include "core/programcontext.h"
#include "core/library/schemaupgrade.h"
#include "core/library/settingsstore.h"
#include "core/data/sitesigns.h"
#include "core/data/sitetable.h"
#include "core/library/storagestartup.h"
#include "download/pagetemplates.h"
#include "download/waitingrows.h"
#include "mainwindow/bookwindow.h"

#include <QTimer>

namespace app {

using mainwindow::BookWindow;

Startup::Result Startup::loadSettingsAndDatabase(core::ProgramContext& ctx, core::Registry& registry, QString* damage,
                                                 const std::shared_future<QString>& pages)
{
    if (!core::PrepareDataFolder(ctx))
        return Result::DatabaseFailed;
    core::MakePrivate(registry.filePath());
    core::CopyDatabaseTemplate(ctx, core::paths::shareFolder() + QStringLiteral("/pim.dat"));
    core::LoadOrCreateSettings(ctx, registry);
    ctx.FilterTitles = core::datafiles::readList(ctx.ProgramFolder + QStringLiteral("/filter1.txt"));
    ctx.FilterUrls = core::datafiles::readList(ctx.ProgramFolder + QStringLiteral("/filter2.txt"));
    QString problem;
    // Without damage no problem text can come back, so every failure ends as DatabaseFailed below;
    // damage is written through only when problem was filled, which needs a caller that passed it.
    if (!core::InitGlobalsAndOpenDatabase(ctx, damage ? &problem : nullptr, pages)) {
        if (problem.isEmpty())
            return Result::DatabaseFailed;
        *damage = problem;
        return Result::DatabaseDamaged;
    }
    core::EnsureDataSubfolder(ctx, QStringLiteral("temp"));
    core::EnsureDataSubfolder(ctx, QStringLiteral("usermodel"));
    return Result::Ok;
}

Startup::Result Startup::openLibrary(core::ProgramContext& ctx, core::Registry& registry,
                                     const std::function<bool(const QString&)>& offerRestore,
                                     const std::shared_future<QString>& pages)
{
    // Each round starts with an empty damage text. If the first round finds damage and
    // offerRestore returns true, the second runs with an empty future; if that gives Ok, it is
    // returned without asking again. Without an offerRestore the first result is final.
    for (bool first = true;; first = false) {
        QString damage;
        const Result result =
            loadSettingsAndDatabase(ctx, registry, &damage, first ? pages : std::shared_future<QString>());
        if (result != Result::DatabaseDamaged || !offerRestore || !offerRestore(damage))
            return result;
    }
}

QString Startup::chapterTemplateFor(core::ProgramContext& ctx, QString* refusal)
{
    // A style that has no template (any more) gives way to the first system style.
    if (download::PageTemplates::activeChapterTemplatePath(ctx).isEmpty() &&
        !download::PageTemplates::isBuiltInStyle(ctx.settings.ArticleStyle))
        ctx.settings.ArticleStyle = QStringLiteral("普通样式");
    const QString told = download::PageTemplates::LoadArticleTemplate(ctx);
    // Written even when there is nothing to tell, so a caller's earlier text does not survive.
    if (refusal)
        *refusal = told;
    return download::PageTemplates::chapterTemplate(ctx);
}

void Startup::loadLibrary(core::ProgramContext& ctx, BookWindow& window)
{
    QString refusal;
    chapterTemplateFor(ctx, &refusal);
    window.DownListModel = download::PageTemplates::ReadModelTemplate(QStringLiteral("vbdownload.htm"));
    core::EnsureDataSubfolder(ctx, QStringLiteral("chm"));
    download::PageTemplates::InstallPageFiles(ctx);
    core::UpgradeDatabase(ctx);
    // Jobs a kill cut short are finished or undone before the tree shows their novels; the user is told once the
    // window is up, and until then it is kept for the next start.
    const QStringList words = core::RecoverInterruptedJobs(ctx);
    // Pages a killed run had moved into place whole before it stored their rows: those rows are stored now.
    download::StoreWaitingRowsWithPages(ctx);
    if (!words.isEmpty())
        QTimer::singleShot(0, &window, [&ctx, words] {
            ctx.message(words.join(QLatin1Char('\n')), core::MessageIcon::Information);
            core::JobReportsTold(ctx);
        });
    // A template on disk the writers cannot read back is said once the window is up.
    if (!refusal.isEmpty())
        QTimer::singleShot(0, &window, [&ctx, refusal] { ctx.message(refusal, core::MessageIcon::Exclamation); });
    window.SetListColumns(0);
    window.FillNavTree();
    core::BuildDefaultSiteList(ctx.arrays, ctx.ProgramFolder, ctx.settings.DownSiteStr);
    // The site rule sets, before any update needs them (the novel information of a first update).
    QString siteSigns;
    core::LoadSiteSigns(ctx.arrays, ctx.ProgramFolder, siteSigns);
    reopenLastChapter(ctx, window);
}

bool Startup::reopenLastChapter(core::ProgramContext& ctx, BookWindow& window)
{
    if (ctx.settings.bIsStartLastArticle != QLatin1String("1") || ctx.settings.LastNovelID.isEmpty())
        return false;
    mainwindow::NavTreeModel& tree = window.tree();
    // 0 stands for not found, as the search begins at node 2. With LastNovelID 12 the key looked
    // for is 栏目12, and the first match ends the loop.
    int node = 0;
    for (int i = 2; i <= tree.count(); ++i) {
        if (tree.node(i).key == QStringLiteral("栏目") + ctx.settings.LastNovelID) {
            node = i;
            break;
        }
    }
    if (!node)
        return false;
    // Copied before the node is selected, so a change to LastArticleID during the selection cannot
    // alter which chapter is looked for.
    const QString articleId = ctx.settings.LastArticleID;
    window.selectAndShowNode(node);
    bool numeric = false;
    articleId.toLongLong(&numeric);
    // An empty or non-numeric id stops here, with the novel's node already selected and shown; the
    // same holds when the chapter is not in the list.
    if (!numeric)
        return false;
    const int position = window.list().positionOfKey(QStringLiteral("章节") + articleId);
    if (!position)
        return false;
    window.clearListSelection();
    window.selectRow(position, true);
    window.setCurrentRow(position);
    emit window.scrollToRow(position);
    // The view callback may be unset, so it is tested before the call; the result is true either
    // way.
    if (window.viewNovelContent)
        window.viewNovelContent(0, QString());
    return true;
}

QString Startup::addNewAddress(const QStringList& arguments)
{
    // Only a lone argument is tried as a web address. The test is for null, not empty, so null
    // passes the line on to the addnew forms, as do two or more arguments.
    if (arguments.size() == 1 && !CommandLine::webAddressOf(arguments.first()).isNull())
        return CommandLine::webAddressOf(arguments.first());
    return CommandLine::addNewText(arguments);
}

} // namespace app
