// The real program (a child process) on a data folder of its own: a library with one followed novel whose contents
// and chapters a fixture site on 127.0.0.1 serves, settings that update every novel as the program starts, and what
// a test then looks at: the chapter rows, the chapter pages as a reader opens them, the lock and the socket.
#pragma once

#include "core/storage/chapterfiles.h"
#include "core/storage/database.h"
#include "core/storage/fileroutines.h"
#include "core/storage/recordset.h"
#include "core/text/charset.h"
#include "support/fixtureserver.h"
#include "support/tempdatadir.h"
#include "support/testfolders.h"
#include "support/waitfor.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <csignal>
#include <functional>

#include <gtest/gtest.h>

namespace wholetest {

inline const QString kNovel = QStringLiteral("000001");

// A chapter's last words: a page that holds them, and the template's end after them, is whole.
inline QString endOf(int k)
{
    return QStringLiteral("〔第%1章完〕").arg(k);
}

class ProgramTest : public ::testing::Test
{
protected:
    // The library (the shipped empty one), the novel and the settings: `lanes` parallel downloads, the update at
    // start-up. The site answers the contents page with `chapters` links.
    void prepare(int chapters, int lanes)
    {
        // Anything an earlier program left goes: each run starts on a library of its own.
        for (const QFileInfo& f :
             QDir(home.path()).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            f.isDir() ? QDir(f.filePath()).removeRecursively() : QFile::remove(f.filePath());
        ASSERT_TRUE(QFile::copy(testsupport::shareDir() + QStringLiteral("/pim.dat"), home.file("pim.mdb")));
        QFile::setPermissions(home.file("pim.mdb"), QFile::ReadOwner | QFile::WriteOwner);
        core::Database db;
        ASSERT_TRUE(db.open(home.file("pim.mdb")));
        ASSERT_TRUE(db.exec("insert into book_novel(NovelID,NovelName,ListUrl,ListStart,ListEnd,ContentStart,"
                            "ContentEnd,bIsEnd,Displayorder) values(?,'大章小说',?,'<!--LIST START-->',"
                            "'<!--LIST END-->','<div id=content>','</div>','0',1)",
                            {kNovel, site.url("/b/list.htm")}));
        db.close();
        QDir().mkpath(home.file("chm/" + kNovel));
        home.write("book.ini", QStringLiteral("[Main]\r\nMultGetNums=%1\r\nbIsAutoAllReNew=1\r\nNovelConnTimeOut=60\r\n"
                                              "bIsNewMessageView=0\r\nbIsNovelSetGood=1\r\nDelayTime=0\r\n"
                                              "bIsNovelPicDown=0\r\nbIsNotify=0\r\nbIsStartLastArticle=0\r\n"
                                              "IntervalTime=0\r\n")
                                   .arg(lanes)
                                   .toUtf8());
        serveList(chapters);
    }
    // The site's contents page: links to chapters 1..chapters.
    void serveList(int chapters)
    {
        chapters_ = chapters;
        QString rows;
        for (int k = 1; k <= chapters; ++k)
            rows += QStringLiteral("<tr><td><a href=\"/b/c%1.htm\">第%1章</a></td></tr>\n").arg(k);
        site.addBytes("/b/list.htm",
                      core::charset::toGbk("<html><head><title>目录</title></head><body><!--LIST START--><table>\n" +
                                           rows + "</table><!--LIST END--></body></html>"),
                      "text/html; charset=gbk");
    }
    // Chapter k's page: `text` then its last words, in UTF-8.
    void addChapter(int k, const QString& text, int delayMs = 0)
    {
        testsupport::FixtureResponse r;
        r.contentType = "text/html; charset=utf-8";
        r.body = QStringLiteral("<html><head><meta charset=\"utf-8\"><title>第%1章</title></head><body>"
                                "<div id=content>%2%3</div></body></html>")
                     .arg(k)
                     .arg(text, endOf(k))
                     .toUtf8();
        r.delayMs = delayMs;
        site.add(QStringLiteral("/b/c%1.htm").arg(k), r);
    }

    // The novel holds chapter 1 already, its page `page`, and the window opens on it; nothing updates at start-up.
    void openOnStoredChapter(const QByteArray& page, const QByteArray& moreSettings = {})
    {
        core::Database db;
        ASSERT_TRUE(db.open(home.file("pim.mdb")));
        ASSERT_TRUE(db.exec("insert into book_novelcontent(NovelID,Title,ComeFrom,displayorder,bIsRead,Volume,"
                            "WordNums) values(?,'第1章',?,1,'0','正文',10)",
                            {kNovel, site.url("/b/c1.htm")}));
        db.close();
        home.write("chm/" + kNovel + "/1.htm", page);
        QByteArray ini = home.read("book.ini");
        ini.replace("bIsAutoAllReNew=1", "bIsAutoAllReNew=0");
        ini.replace("bIsStartLastArticle=0", "bIsStartLastArticle=1");
        home.write("book.ini", ini + "LastNovelID=000001\r\nLastArticleID=1\r\n" + moreSettings);
    }

    // `channels`: the program's error output goes to the test's own, or is read (SeparateChannels).
    void start(QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PELVORA_HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.file("config"));
        env.insert("XDG_CACHE_HOME", home.file("cache"));
        env.insert("XDG_DATA_HOME", home.file("share"));
        env.remove("XDG_RUNTIME_DIR"); // the socket in the data folder's private run/ folder
        env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
        if (env.value("DISPLAY").isEmpty())
            env.insert("QT_QPA_PLATFORM", "offscreen");
        for (const QString& key : environment.keys())
            env.insert(key, environment.value(key));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(channels);
        program.start(testsupport::builtProgram(PELVORA_BINARY), {});
        ASSERT_TRUE(program.waitForStarted(30000));
    }
    // The program holding the folder has turned its event loop (its lock file says so).
    bool holderReady()
    {
        const QList<QByteArray> lines = home.read("pelvora.lock").split('\n');
        return lines.size() > 4 && lines[4] == "ready";
    }
    // Sends the signal to the program while it runs; false once it has ended. The number of a program that has
    // ended is 0, and a signal sent to 0 reaches every process of the test run's group: ctest and each test it runs.
    bool signalProgram(int signal)
    {
        const qint64 pid = program.processId();
        return pid > 0 && ::kill(pid_t(pid), signal) == 0;
    }
    // Turns this thread's loop (the site answers on it) until the program has ended or the time is up.
    bool waitForEnd(int ms)
    {
        return testsupport::waitFor([&] { return program.state() == QProcess::NotRunning; }, ms);
    }
    // Chapter requests the site has answered so far.
    int chaptersAnswered() const
    {
        int n = 0;
        for (int k = 1; k <= chapters_; ++k)
            n += site.answered(QStringLiteral("/b/c%1.htm").arg(k));
        return n;
    }

    // The first column of the query's first row, read from the library as it is on disk; -1 when it cannot be read.
    qint64 count(const QString& sql)
    {
        core::Database db;
        core::Recordset rs;
        if (!db.open(home.file("pim.mdb")) || !rs.open(db, sql) || rs.atEnd())
            return -1;
        return rs.field(0).toLongLong();
    }
    // The chapter rows: id, title, WordNums (-1 for NULL).
    struct Row
    {
        qint64 id;
        QString title;
        qint64 words;
    };
    QList<Row> rows()
    {
        core::Database db;
        EXPECT_TRUE(db.open(home.file("pim.mdb")));
        core::Recordset rs;
        EXPECT_TRUE(
            rs.open(db, "select ID, Title, ifnull(WordNums,-1) from book_novelcontent where NovelID=?", {kNovel}));
        QList<Row> out;
        for (const auto& r : rs.rows())
            out.append({r[0].toLongLong(), r[1].toString(), r[2].toLongLong()});
        return out;
    }
    // Every page a reader can open (a chapter page under its own name) that is not whole: cut short, or without its
    // chapter's last words and the template's end.
    QStringList cutPages()
    {
        QStringList cut;
        QHash<qint64, QString> titles;
        for (const Row& r : rows())
            titles.insert(r.id, r.title);
        const QString folder = home.file("chm/" + kNovel);
        for (const QString& name : QDir(folder).entryList(QDir::Files)) {
            const qint64 id = core::ChapterPageId(name);
            if (id <= 0)
                continue;
            const QString page = core::DecodePage(home.read("chm/" + kNovel + "/" + name));
            const int k = titles.value(id).mid(1, titles.value(id).size() - 2).toInt();
            if (k <= 0 || !page.contains(endOf(k)) || !page.contains("<!--BookContent End-->") ||
                !page.trimmed().endsWith("</html>", Qt::CaseInsensitive))
                cut << name + QStringLiteral("（%1字节）").arg(QFileInfo(folder + "/" + name).size());
        }
        return cut;
    }
    // The lock file in the data folder and the socket of the program's private folder.
    QStringList runFiles() const
    {
        QStringList files =
            QDir(home.file("run")).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        if (QFile::exists(home.file("pelvora.lock")))
            files << QStringLiteral("pelvora.lock");
        return files;
    }

    // xdotool's answer on the test's display.
    static QString xdo(const QStringList& arguments)
    {
        QProcess p;
        p.start(QStringLiteral("xdotool"), arguments);
        if (!p.waitForFinished(20000))
            return {};
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // The program's windows on screen: id and title.
    QList<std::pair<QString, QString>> windows()
    {
        QList<std::pair<QString, QString>> out;
        const QStringList ids = xdo({"search", "--onlyvisible", "--pid", QString::number(program.processId())})
                                    .split('\n', Qt::SkipEmptyParts);
        for (const QString& id : ids)
            out.append({id, xdo({"getwindowname", id}).trimmed()});
        return out;
    }
    // The first of them whose title is the title, or that the title matches.
    QString windowTitled(const QString& title)
    {
        return windowTitled([&title](const QString& name) { return name == title; });
    }
    QString windowTitled(const std::function<bool(const QString&)>& matches)
    {
        for (const auto& [id, name] : windows())
            if (matches(name))
                return id;
        return {};
    }
    // The id of the program's first window whose title holds `title`; "" when none.
    QString windowWith(const QString& title)
    {
        for (const auto& [id, name] : windows())
            if (name.contains(title))
                return id;
        return {};
    }
    // The same once it has come, or "" when it did not come within `ms` or the program ended.
    QString waitForWindow(const QString& title, int ms)
    {
        QString id;
        testsupport::waitFor(
            [&] {
                id = windowWith(title);
                return !id.isEmpty() || program.state() != QProcess::Running;
            },
            ms);
        return id;
    }

    testsupport::TempDataDir home;
    testsupport::FixtureServer site;
    // Further variables the program starts with.
    QProcessEnvironment environment;
    QProcess program;
    int chapters_ = 0;
};

} // namespace wholetest
