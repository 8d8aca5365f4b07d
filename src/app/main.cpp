// The console start-up: opens the data folder, the library database and the settings exactly as the program does,
// and says where everything is. The windows are not part of this build yet.
#include "app/consolemessagesink.h"
#include "core/dbaccess.h"
#include "core/paths.h"
#include "core/platform/registry.h"
#include "core/programcontext.h"
#include "core/storagestartup.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

namespace {

qint64 count(core::ProgramContext& ctx, const char* table)
{
    core::Recordset rs;
    if (!core::OpenRecordset(rs, QStringLiteral("SELECT count(*) FROM ") + QLatin1String(table), ctx.DBConnection))
        return -1;
    return core::FieldInt(rs.field(0));
}

void line(const char* label, const QString& value)
{
    std::printf("  %-22s %s\n", label, QDir::toNativeSeparators(value).toLocal8Bit().constData());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pelvora"));

    app::ConsoleMessageSink sink;
    core::ProgramContext ctx(core::paths::dataFolder());
    ctx.setMessageSink(&sink);
    const core::Registry registry;
    const QString templatePath = core::paths::shareFolder() + QStringLiteral("/pim.dat");
    if (!core::OpenStorage(ctx, registry, templatePath))
        return 1;

    std::printf("%s %s\n", ctx.ProductName.toUtf8().constData(), ctx.ProductVersion.toUtf8().constData());
    line("Data folder:", ctx.ProgramFolder);
    line("Database:", ctx.DBPath);
    line("Settings:", ctx.IniFilePath);
    line("First-run registry:", registry.filePath());
    line("Database template:", templatePath);
    line("Chapter folder:", ctx.theDir + QStringLiteral("chm"));
    line("E-book folder:", ctx.settings.NovelChmPath);
    std::printf("  %-22s %lld\n", "Novels:", static_cast<long long>(count(ctx, "book_novel")));
    std::printf("  %-22s %lld\n", "Chapters:", static_cast<long long>(count(ctx, "book_novelcontent")));
    std::printf("  %-22s %lld\n", "Categories:", static_cast<long long>(count(ctx, "dic_noveltype")));
    std::printf("  %-22s %lld\n", "Bookcase books:", static_cast<long long>(count(ctx, "pri_mynovel")));
    std::printf("The windows are not part of this build yet: the library was opened, checked and closed.\n");
    return 0;
}
