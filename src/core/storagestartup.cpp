/*
 * Brings the program's storage up in a fixed order, driven by OpenStorage: data folder, database
 * file, settings, connection, subfolders, schema upgrade. Each step relies on the ones before it,
 * and a failed folder, settings or connection step shows a message and stops the start.
 */
#include "core/storagestartup.h"

#include "core/dbaccess.h"
#include "core/fileroutines.h"
#include "core/messagesink.h"
#include "core/programcontext.h"
#include "core/schemaupgrade.h"
#include "core/settingsstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace core {

QString dataFolderWriteMessage(const QString& path)
{
    return QStringLiteral("无法写入数据文件夹，请检查：%1").arg(QDir::toNativeSeparators(path));
}

bool PrepareDataFolder(ProgramContext& ctx)
{
    const QFileInfo info(ctx.ProgramFolder);
    // A plain file standing at this path fails at once, since no folder can be made there.
    if (info.isDir() || (!info.exists() && QDir().mkpath(ctx.ProgramFolder)))
        return true;
    ctx.message(dataFolderWriteMessage(ctx.ProgramFolder));
    return false;
}

bool CopyDatabaseTemplate(ProgramContext& ctx, const QString& templatePath)
{
    // An empty file (a copy that failed before) holds nothing to lose.
    const QFileInfo existing(ctx.DBPath);
    // A database with any content is never overwritten; only a missing or zero-byte file is filled
    // from the template.
    if (existing.exists() && !(existing.isFile() && existing.size() == 0))
        return true;
    QFile source(templatePath);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    return WriteFileAtomically(source.readAll(), ctx.DBPath);
}

bool InitGlobalsAndOpenDatabase(ProgramContext& ctx)
{
    QString connStr;
    bool ok =
        ConnectDatabase(ctx.DBConnection, ctx.DBPath, ctx.DBType, ctx.DBUser, ctx.DBPassword, ctx.DBServer, connStr);
    if (ok) {
        // A database of some other program is refused as a damaged one would be, and left as it is.
        QStringList tables;
        GetTableNames(ctx.DBConnection, tables);
        for (const char* required : {"book_novel", "book_novelcontent", "dic_noveltype", "pri_mynovel"})
            ok &= tables.contains(QLatin1String(required), Qt::CaseInsensitive);
        if (!ok)
            ctx.DBConnection.close();
    }
    if (!ok) {
        ctx.message(kDbConnectFailed, MessageIcon::Exclamation);
        return false;
    }
    ctx.DBConnection.setMessageSink(ctx.messageSink);
    return EnsureDataSubfolder(ctx, QStringLiteral("temp"));
}

bool EnsureDataSubfolder(ProgramContext& ctx, const QString& name)
{
    // The name is appended without a separator, so theDir has to end with one.
    const QString path = ctx.theDir + name;
    if (EnsureFolder(path))
        return true;
    ctx.message(dataFolderWriteMessage(path));
    return false;
}

bool OpenStorage(ProgramContext& ctx, const Registry& registry, const QString& templatePath)
{
    if (!PrepareDataFolder(ctx))
        return false;
    // The result is not checked: without a usable database, the connection or its table check
    // below ends the start.
    CopyDatabaseTemplate(ctx, templatePath);
    if (!LoadOrCreateSettings(ctx, registry)) {
        ctx.message(dataFolderWriteMessage(ctx.IniFilePath));
        return false;
    }
    if (!InitGlobalsAndOpenDatabase(ctx))
        return false;
    if (!EnsureDataSubfolder(ctx, QStringLiteral("usermodel")) || !EnsureDataSubfolder(ctx, QStringLiteral("chm")))
        return false;
    // The upgrade comes last because it needs a connection whose tables have been recognised.
    UpgradeDatabase(ctx);
    return true;
}

} // namespace core
