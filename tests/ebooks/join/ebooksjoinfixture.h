// A main window's state with one category and one novel, the e-book commands joined to it, and each command
// reachable by its name and by the toolbar keys that run it.
#pragma once

#include "ebooks/join/ebooksjoin.h"

#include "core/commands/commandset.h"
#include "mainwindow/bookwindow.h"

#include "../core/ebooksdb.h"

#include <QDir>
#include <QMap>
#include <QWidget>

class EbooksJoinFixture : public EbooksDb
{
protected:
    // The novel '000001' ("书", category '01') with the chapter "一"; returns the chapter's id.
    qint64 addNovelWithOneChapter()
    {
        category("01", "玄幻");
        exec("insert into book_novel(NovelID,NovelName,LB,Displayorder,bIsEnd) values('000001','书','01',1,'0')");
        const qint64 id = ctx->DBConnection
                              .exec("insert into book_novelcontent(NovelID,Title,Displayorder,bIsRead) "
                                    "values('000001','一',1,'0')")
                              .insertId;
        QDir().mkpath(home.file("chm/000001"));
        return id;
    }
    // Builds the window state and joins the commands; opened files land in `opened`.
    void joinCommands()
    {
        ctx->urlOpener = [this](const QUrl& url) {
            opened << url.toLocalFile();
            return true;
        };
        book = std::make_unique<mainwindow::BookWindow>(*ctx);
        ASSERT_TRUE(book->FillNavTree());
        join = std::make_unique<ebooks::EbooksJoin>(*ctx, *book, &window, set);
        for (const core::CommandDecl& d : set.declarations()) {
            if (!d.run)
                continue;
            handlers.insert(d.name, d.run);
            for (const QString& button : d.buttons)
                handlers.insert(button, d.run);
        }
    }

    // Runs a declared command as its menu entry or button would.
    void run(core::CommandName command)
    {
        ASSERT_TRUE(handlers.contains(command.toString())) << command.view();
        handlers.value(command.toString())();
    }

    QWidget window;
    std::unique_ptr<mainwindow::BookWindow> book;
    std::unique_ptr<ebooks::EbooksJoin> join;
    core::CommandSet set;
    QMap<QString, std::function<void()>> handlers;
    QStringList opened;
};
