// One novel "天下" (000123) with chapters on a temporary data folder: rows made from the shipped schema, pages
// written from a small chapter template, and the main window's tree and list over them.
#pragma once

#include "core/messagesink.h"
#include "core/programcontext.h"
#include "core/storage/fileroutines.h"
#include "core/storage/recordset.h"
#include "core/text/webroutines.h"
#include "mainwindow/bookwindow.h"
#include "support/tempdatadir.h"
#include "support/testfolders.h"

#include <QDir>
#include <QFile>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>

// Builds the data a chapter test runs against and gives short ways to read the result back from
// the database, the page files and the window. SetUp makes the context, tables and one novel; a
// test then adds chapters, and must do so before openWindow, which fills the tree and list from
// what is stored by then. After that the test acts through the window or on the context and
// compares rows, pages and listed ids. The printer lets googletest show a QString in a failed
// comparison as quoted text.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// googletest builds a new object for each test, so each has its own folder and database and no
// rows carry over.
class ChaptersDb : public ::testing::Test
{
protected:
    // The two BookContent comments bound the body: the merge tests look for the joined text
    // between them.
    static constexpr const char* kTemplate =
        "<html><head><meta charset=gb2312><!--Pelvora样式--></head><body><font class=\"article_title\">[[title]]</font>"
        "<!--BookContent Start-->[[Content]]<!--BookContent End--></body></html>";

    void SetUp() override
    {
        ctx = std::make_unique<core::ProgramContext>(home.path());
        ctx->setMessageSink(&sink);
        ASSERT_TRUE(ctx->DBConnection.create(ctx->DBPath)) << qPrintable(ctx->DBConnection.error());
        QFile schema(testsupport::fixturesDir() + QStringLiteral("/../../model/schema.sql"));
        ASSERT_TRUE(schema.open(QIODevice::ReadOnly));
        ASSERT_TRUE(ctx->DBConnection.execScript(QString::fromUtf8(schema.readAll())));
        QDir(home.path()).mkpath(QStringLiteral("chm/000123"));
        // The same template that page() fills, so pages written by the code under test and pages
        // written here carry the same markers.
        ctx->ArticleTemplate = QString::fromUtf8(kTemplate);
        novel("000123", "天下");
    }

    void novel(const QString& id, const QString& name, const QVariant& lb = QVariant())
    {
        ASSERT_TRUE(ctx->DBConnection.exec(
            QStringLiteral("insert into book_novel(NovelID,NovelName,LB,Displayorder,bIsEnd) values(?,?,?,1,'0')"),
            {id, name, lb}));
    }
    // A chapter with its page (when body is not null); returns its id.
    qint64 chapter(const QString& title, qint64 order, const QString& body = QString(), const QString& url = QString(),
                   const QString& read = QStringLiteral("0"), const QString& novelId = QStringLiteral("000123"))
    {
        // A null body stores a null WordNums and writes no page, while an empty one that is not
        // null stores 0 and gets a page. Otherwise the count is the body's length in UTF-16 units,
        // markup included: "C3" gives 2.
        const core::SqlStatus st = ctx->DBConnection.exec(
            QStringLiteral("insert into book_novelcontent(NovelID,Title,Displayorder,ComeFrom,bIsRead,DownDate,"
                           "DownTime,WordNums) values(?,?,?,?,?,'2020-01-02','03:04:05',?)"),
            {novelId, title, order, url, read, body.isNull() ? QVariant() : QVariant(qint64(body.size()))});
        // EXPECT and not ASSERT, because googletest's ASSERT returns without a value and this
        // method returns the id.
        EXPECT_TRUE(st.ok);
        if (!body.isNull())
            page(novelId, st.insertId, body, title);
        return st.insertId;
    }
    void page(const QString& novelId, qint64 id, const QString& body, const QString& title)
    {
        // Written as the chapter writer writes a page: the title encoded.
        QString text = QString::fromUtf8(kTemplate);
        // The title goes in before the body, so a "[[title]]" inside the body stays in the page as
        // written; a merge test depends on finding it there.
        text.replace("[[title]]", core::PlainTextToHtml(title)).replace("[[Content]]", body);
        QDir(home.path()).mkpath("chm/" + novelId);
        ASSERT_TRUE(core::WriteTextFile(text, pagePath(novelId, id)));
    }
    QString pagePath(const QString& novelId, qint64 id) const
    {
        return home.file("chm/" + novelId + "/" + QString::number(id) + ".htm");
    }
    QString pageText(qint64 id, const QString& novelId = QStringLiteral("000123")) const
    {
        return core::ReadTextFile(pagePath(novelId, id));
    }
    QVariant value(const QString& sql, const QVariantList& params = {})
    {
        core::Recordset rs;
        // A failed query and an empty result both give an invalid QVariant, which reads as 0
        // through toInt or toLongLong.
        if (!rs.open(ctx->DBConnection, sql, params) || rs.atEnd())
            return QVariant();
        return rs.field(0);
    }
    // Ids of the novel's chapters in display order.
    QList<qint64> order(const QString& novelId = QStringLiteral("000123"))
    {
        QList<qint64> ids;
        core::Recordset rs;
        rs.open(ctx->DBConnection,
                QStringLiteral("select id from book_novelcontent where NovelID=? order by displayorder, id"),
                {novelId});
        for (const auto& r : rs.rows())
            ids << r[0].toLongLong();
        return ids;
    }
    QList<qint64> displayOrders(const QList<qint64>& ids)
    {
        QList<qint64> out;
        // Keeps the order of the ids passed in, and an id without a row gives 0 in its place.
        for (qint64 id : ids)
            out << value("select displayorder from book_novelcontent where id=?", {id}).toLongLong();
        return out;
    }

    // The main window over the database with the novel selected and its chapters listed.
    void openWindow(const QString& novelId = QStringLiteral("000123"))
    {
        book = std::make_unique<mainwindow::BookWindow>(*ctx);
        ASSERT_TRUE(book->FillNavTree());
        const int node = book->tree().indexOfKey("栏目" + novelId);
        ASSERT_GT(node, 0);
        book->tree().select(node);
        // With -1 here the handler called next cannot find this node already recorded as current.
        book->CurNodeIndex = -1;
        book->tvwBar_NodeClick(node);
    }
    QList<qint64> listIds()
    {
        QList<qint64> ids;
        // List positions count from 1, so the last one equals count().
        for (int p = 1; p <= book->list().count(); ++p)
            ids << book->chapterIdAt(p);
        return ids;
    }
    void select(std::initializer_list<int> positions, int current = 0)
    {
        book->clearListSelection();
        for (int p : positions)
            book->selectRow(p, true);
        // Since positions start at 1, 0 is free to mean the first one given: select({3, 5, 9})
        // makes row 3 current. The list must not be empty when current is left at 0.
        book->setCurrentRow(current ? current : *positions.begin());
    }

    // Members are destroyed from the last to the first: the window goes before the context it was
    // built on, and the context before the sink it points to and the folder that holds its
    // database.
    testsupport::TempDataDir home;
    core::RecordingMessageSink sink;
    std::unique_ptr<core::ProgramContext> ctx;
    std::unique_ptr<mainwindow::BookWindow> book;
};
