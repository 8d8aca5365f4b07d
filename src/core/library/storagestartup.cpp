#include "core/library/storagestartup.h"

#include "core/storage/dbaccess.h"
#include "core/storage/fileroutines.h"
#include "core/storage/filesafety.h"
#include "core/library/libraryfile.h"
#include "core/messagesink.h"
#include "core/system/registry.h"
#include "core/programcontext.h"
#include "core/library/schemaupgrade.h"
#include "core/library/settingsstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace core {

QString dataFolderWriteMessage(const QString& path)
{
    return QStringLiteral("无法写入数据文件夹，请检查：%1").arg(QDir::toNativeSeparators(path));
}

QString DatabaseConnectFailedMessage(const QString& path, const QString& engineError)
{
    const QFileInfo file(path);
    QString why;
    if (file.isSymLink() && !file.exists())
        why = QStringLiteral("该文件是一个符号链接，它指向的文件不存在：%1")
                  .arg(QDir::toNativeSeparators(file.symLinkTarget()));
    else if (!file.exists())
        why = QStringLiteral("文件不存在");
    else if (file.isDir())
        why = QStringLiteral("这是一个文件夹，不是数据库文件");
    else if (!file.isReadable())
        why = QStringLiteral("没有读取该文件的权限");
    else if (!file.isWritable())
        why = QStringLiteral("没有写入该文件的权限");
    else if (!engineError.isEmpty())
        why = engineError;
    else
        why = QStringLiteral("该文件不是本程序的数据库（缺少本程序的数据表）");
    return kDbConnectFailed + QStringLiteral("\n数据库文件：") + QDir::toNativeSeparators(path) +
           QStringLiteral("\n原因：") + why;
}

bool PrepareDataFolder(ProgramContext& ctx)
{
    const QFileInfo info(ctx.ProgramFolder);
    if (!info.isDir() && (info.exists() || !QDir().mkpath(ctx.ProgramFolder))) {
        ctx.message(dataFolderWriteMessage(ctx.ProgramFolder));
        return false;
    }
    // The library is the user's own: no other local user reads the folder, the database or the settings, whatever
    // the umask was when they were made. New journal files take the database's mode.
    MakePrivate(ctx.ProgramFolder);
    for (const QString& file : {ctx.DBPath, ctx.DBPath + QStringLiteral("-wal"), ctx.DBPath + QStringLiteral("-shm"),
                                ctx.DBPath + QStringLiteral("-journal"), ctx.IniFilePath})
        MakePrivate(file);
    return true;
}

bool CopyDatabaseTemplate(ProgramContext& ctx, const QString& templatePath)
{
    // Only a missing database is made: an empty or damaged file is a library that lost its index, kept for the user
    // to restore (the copy below is atomic, so no failed copy leaves an empty file behind).
    if (QFileInfo::exists(ctx.DBPath) || QFileInfo(ctx.DBPath).isSymLink())
        return true;
    QFile source(templatePath);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    return WritePrivateFileAtomically(source.readAll(), ctx.DBPath);
}

bool InitGlobalsAndOpenDatabase(ProgramContext& ctx, QString* damage, const std::shared_future<QString>& pages)
{
    // Every page is read before the first write (the connection below turns the journal mode): a file with damaged
    // pages is offered for restore like an empty or foreign one, never opened with what it still shows.
    const QString problem = pages.valid() ? pages.get() : DatabaseFileProblem(ctx.DBPath, true);
    // A file the program may not read or write, or a folder in its place, is no damaged library: no restore would
    // mend it. What stands in the way is said instead (below).
    const QFileInfo file(ctx.DBPath);
    const bool unreachable = file.exists() && (!file.isFile() || !file.isReadable() || !file.isWritable());
    if (!problem.isEmpty() && file.exists() && !unreachable) {
        if (damage)
            *damage = problem;
        else
            ctx.message(DamagedDatabaseMessage(ctx.DBPath, problem, LatestBackup(ctx.ProgramFolder)),
                        MessageIcon::Exclamation);
        return false;
    }
    QString connStr;
    bool ok = !unreachable && ConnectDatabase(ctx.DBConnection, ctx.DBPath, ctx.DBType, ctx.DBUser, ctx.DBPassword,
                                              ctx.DBServer, connStr);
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
        ctx.message(DatabaseConnectFailedMessage(ctx.DBPath, ctx.DBConnection.error()), MessageIcon::Exclamation);
        return false;
    }
    ctx.DBConnection.setMessageSink(ctx.messageSink);
    return EnsureDataSubfolder(ctx, QStringLiteral("temp"));
}

bool EnsureDataSubfolder(ProgramContext& ctx, const QString& name)
{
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
    MakePrivate(registry.filePath());
    CopyDatabaseTemplate(ctx, templatePath);
    if (!LoadOrCreateSettings(ctx, registry)) {
        ctx.message(dataFolderWriteMessage(ctx.IniFilePath));
        return false;
    }
    if (!InitGlobalsAndOpenDatabase(ctx))
        return false;
    if (!EnsureDataSubfolder(ctx, QStringLiteral("usermodel")) || !EnsureDataSubfolder(ctx, QStringLiteral("chm")))
        return false;
    UpgradeDatabase(ctx);
    return true;
}

} // namespace core
