// The child program of the kill tests: runs one job of the program on a data folder and kills itself with SIGKILL
// (what kill -9 does) at the point its last two arguments name, the Nth call of one of the job's hooks.
//
//   pelvora_jobchild import  <data> <chm>           rows|turns <N>   rows: chapter rows stored; turns: waits
//   pelvora_jobchild folder  <data> <folder>        rows <N>         chapter files stored
//   pelvora_jobchild move    <data> <from> <to>     batches|turns <N>  batches: batches committed
//   pelvora_jobchild delete  <data> <novel>         files <N>        chapters whose files were removed
//   pelvora_jobchild compile <data> <novel>                          builds the novel's e-book and waits
//   pelvora_jobchild recover <data>                                  a start: recovers the jobs left, killed before
//                                                                    it tells the user
//   pelvora_jobchild rollback <data>                                 rewrites every chapter row in one transaction
//                                                                    in rollback-journal mode, killed before commit
//   pelvora_jobchild commits <data>                 commits <N>      a run (a task of the event loop) commits a row
//                                                                    at a time, alone or in a transaction; killed as
//                                                                    its Nth commit returns
//
// Exit status 0: the job ended before the kill point; 2: the library could not be opened.
#include "chapters/chapterdeleter.h"
#include "chapters/chaptermover.h"
#include "core/storage/dbaccess.h"
#include "core/library/jobjournal.h"
#include "core/messagesink.h"
#include "core/storage/recordset.h"
#include "core/programcontext.h"
#include "core/tasks/task.h"
#include "ebooks/novelchm.h"
#include "ebooks/novelimporter.h"

#include <QCoreApplication>
#include <QFile>
#include <QList>

#include <csignal>

#include <sqlite3.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    const QString job = a.value(1);
    core::ProgramContext ctx(a.value(2));
    core::RecordingMessageSink sink;
    ctx.setMessageSink(&sink);
    if (job == QLatin1String("rollback")) {
        // A writer of the library with a rollback journal: its pages go into the file before the commit (a cache of a
        // few pages), so the journal it leaves is hot.
        sqlite3* db = nullptr;
        if (sqlite3_open(QFile::encodeName(ctx.DBPath).constData(), &db) != SQLITE_OK)
            return 2;
        for (const char* sql :
             {"PRAGMA journal_mode=DELETE", "PRAGMA cache_size=5", "BEGIN",
              "UPDATE book_novelcontent SET Title=Title||' rewritten, a long title now', bIsRead='1'"})
            if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
                return 2;
        std::raise(SIGKILL);
    }
    if (!ctx.DBConnection.open(ctx.DBPath) || !ctx.DBConnection.useWriteAheadLog())
        return 2;

    const QString hook = a.value(a.size() - 2);
    const int killAt = a.last().toInt();
    int calls = 0;
    const auto point = [&](const char* name) {
        if (hook == QLatin1String(name) && ++calls >= killAt)
            std::raise(SIGKILL);
    };

    if (job == QLatin1String("commits")) {
        // Rows of a page or so each: the log is copied into the file and begun again several times over.
        if (!ctx.DBConnection.exec(QStringLiteral("create table if not exists runrows(n integer, body blob)")))
            return 2;
        const QByteArray body(3000, 'x');
        core::startTask([&] {
            for (int n = 1;; ++n) {
                const bool committed =
                    n % 2 ? bool(core::ExecuteSQL(ctx.DBConnection, QStringLiteral("insert into runrows values(?, ?)"),
                                                  {n, body}))
                          : core::InTransaction(ctx.DBConnection, [&] {
                                return bool(core::ExecuteSQL(ctx.DBConnection,
                                                             QStringLiteral("insert into runrows values(?, ?)"),
                                                             {n, body}));
                            });
                if (!committed)
                    break;
                point("commits");
            }
            app.quit();
        });
        return app.exec();
    }
    if (job == QLatin1String("recover")) {
        core::RecoverInterruptedJobs(ctx);
        std::raise(SIGKILL); // before the window is up to tell the user
    }
    if (job == QLatin1String("import")) {
        ebooks::NovelImporter::Hooks hooks;
        hooks.status = [&](const QString& text) {
            if (text.startsWith(QStringLiteral("正在导入文件中")))
                point("rows");
        };
        hooks.yield = [&] { point("turns"); };
        ebooks::NovelImporter(ctx, hooks).ImportChm(a.value(3), QString());
    } else if (job == QLatin1String("folder")) {
        ebooks::NovelImporter::Hooks hooks;
        hooks.status = [&](const QString& text) {
            if (text.startsWith(QStringLiteral("正在导入文件夹中文件")))
                point("rows");
        };
        ebooks::NovelImporter(ctx, hooks).ImportFolder(a.value(3), QString());
    } else if (job == QLatin1String("move")) {
        core::Recordset rs;
        rs.open(ctx.DBConnection, QStringLiteral("select ID from book_novelcontent where NovelID=? order by Displayorder"),
                {a.value(3)});
        QList<qint64> ids;
        for (const auto& row : rs.rows())
            ids << row[0].toLongLong();
        chapters::ChapterMover::RunHooks hooks;
        hooks.progress = [&](int, int) { point("batches"); };
        hooks.yield = [&] { point("turns"); };
        chapters::ChapterMover(ctx).moveToNovel(a.value(3), a.value(4), ids, hooks);
    } else if (job == QLatin1String("delete")) {
        core::Recordset rs;
        rs.open(ctx.DBConnection, QStringLiteral("select ID from book_novelcontent where NovelID=?"), {a.value(3)});
        QList<qint64> ids;
        for (const auto& row : rs.rows())
            ids << row[0].toLongLong();
        chapters::ChapterDeleter::deleteChapters(ctx, a.value(3), ids, QStringLiteral("||http://a/1.htm(一)"),
                                                 [&](qint64) { point("files"); });
    } else if (job == QLatin1String("compile")) {
        ebooks::NovelChm maker(ctx, {}, {});
        bool ended = false;
        maker.BuildChm(a.value(3), QStringLiteral("书"), QString(), QString(), ctx.theDir + QStringLiteral("书.chm"),
                       QString(), [&](ebooks::ChmBuild::Outcome) {
                           ended = true;
                           app.quit();
                       });
        return ended ? 0 : app.exec();
    }
    return 0;
}
