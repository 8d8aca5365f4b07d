// A data folder for the window benchmarks, built once per benchmark program (once per name, where a program opens
// several): settings and a fresh database, then what `fill` adds through a context on it.
#pragma once

#include "testpaths.h"
#include "app/startup.h"
#include "core/system/registry.h"
#include "core/programcontext.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>

inline QString BenchLibrary(const std::function<void(core::ProgramContext&)>& fill, const QString& name = {})
{
    static std::map<QString, std::unique_ptr<QTemporaryDir>> made;
    std::unique_ptr<QTemporaryDir>& dir = made[name];
    if (dir)
        return dir->path();
    dir = std::make_unique<QTemporaryDir>();
    core::ProgramContext ctx(dir->path());
    core::Registry registry(dir->path() + QStringLiteral("/registry.ini"));
    if (app::Startup::loadSettingsAndDatabase(ctx, registry) == app::Startup::Result::Ok)
        fill(ctx);
    return dir->path();
}

// The shipped schema, for a library made from scratch.
inline QString BenchSchema()
{
    QFile f(QStringLiteral(PELVORA_FIXTURES_DIR "/../../model/schema.sql"));
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

// A novel of `size` chapters in the library: its rows, one file per chapter and, when `withContentsPage`, its
// contents page List.htm.
inline void AddBenchNovel(core::ProgramContext& ctx, const QString& id, int size, bool withContentsPage = true)
{
    core::Database& db = ctx.DBConnection;
    const QByteArray page = "<html><head><title>t</title></head><body><!--BookContent Start-->text"
                            "<!--BookContent End--></body></html>";
    db.beginTransaction();
    db.exec(QStringLiteral("insert into book_novel (NovelID, NovelName, Displayorder, bIsEnd) values (?, ?, ?, '0')"),
            {id, QStringLiteral("长篇%1").arg(size), size});
    const QString folder = ctx.ProgramFolder + QStringLiteral("/chm/") + id;
    QDir().mkpath(folder);
    for (int k = 1; k <= size; ++k) {
        const qint64 chapter =
            db.exec(QStringLiteral("insert into book_novelcontent (NovelID, Title, ComeFrom, DownDate, DownTime, "
                                   "bIsRead, displayorder, Volume, WordNums) values (?, ?, ?, '2026-12-01', "
                                   "'08:00:00', ?, ?, '第一卷', 3000)"),
                    {id, QStringLiteral("第%1章 标题").arg(k), QStringLiteral("https://example.com/b/%1.html").arg(k),
                     k % 3 ? QStringLiteral("1") : QStringLiteral("0"), k})
                .insertId;
        QFile f(folder + QLatin1Char('/') + QString::number(chapter) + QStringLiteral(".htm"));
        if (f.open(QIODevice::WriteOnly))
            f.write(page);
    }
    QFile list(folder + QStringLiteral("/List.htm"));
    if (withContentsPage && list.open(QIODevice::WriteOnly))
        list.write("<html><head><title>目录</title></head><body></body></html>");
    db.commit();
}
