/*
 * Starts a library in temporary folders and fills it with rows for tests. SetUp redirects HOME,
 * then builds the context, the registry, the database and the window in that order, each step
 * using the ones before it. The add helpers write straight to the tables through the context's
 * connection, so they need a finished SetUp and tell the window nothing of the new rows. The
 * destructor puts HOME back.
 */
#include "libraryfixture.h"

#include "app/startup.h"
#include "core/storage/dbaccess.h"
#include "core/library/storagestartup.h"

#include <QFile>

namespace testsupport {

LibraryFixture::~LibraryFixture()
{
    // Null when SetUp stopped at its first check, where HOME had not been touched. This body runs
    // before the members are destroyed, so HOME is back before the temporary folder goes.
    if (!savedHome.isNull())
        qputenv("HOME", savedHome);
}

void LibraryFixture::SetUp()
{
    ASSERT_TRUE(home.isValid());
    savedHome = qgetenv("HOME");
    // Set before the context and the startup, so that whatever they look up under HOME already
    // falls in the temporary one.
    qputenv("HOME", QFile::encodeName(home.path()));
    ctx = std::make_unique<core::ProgramContext>(subFolder().isEmpty() ? dir.path()
                                                                       : dir.path() + QLatin1Char('/') + subFolder());
    ctx->setMessageSink(&sink);
    // Kept in the temporary folder itself, even when subFolder() moves the data folder below it.
    registry = std::make_unique<core::Registry>(dir.file(QStringLiteral("registry.ini")));
    ASSERT_EQ(app::Startup::loadSettingsAndDatabase(*ctx, *registry), app::Startup::Result::Ok);
    ASSERT_TRUE(core::EnsureDataSubfolder(*ctx, QStringLiteral("chm")));
    window = std::make_unique<mainwindow::BookWindow>(*ctx);
    QObject::connect(window.get(), &mainwindow::BookWindow::navigate, [this](const QUrl& u) { navigations << u; });
}

void LibraryFixture::addCategory(const QString& code, const QString& name)
{
    ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection, QStringLiteral("insert into dic_noveltype (DM, MC) values (?, ?)"),
                                 {code, name}));
}

void LibraryFixture::addNovel(const QString& id, const QString& name, const QVariant& category, const QString& finished,
                              int order, const QString& author, const QString& listUrl)
{
    ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection,
                                 QStringLiteral("insert into book_novel (NovelID, NovelName, LB, bIsEnd, Displayorder, "
                                                "Author, ListUrl) values (?, ?, ?, ?, ?, ?, ?)"),
                                 {id, name, category, finished, order, author, listUrl}));
}

qint64 LibraryFixture::addChapter(const QString& novelId, const QString& title, const QVariant& read,
                                  const QVariant& length, const QString& date, const QString& time,
                                  const QString& volume)
{
    // A null length marks a waiting chapter: date and time are stored as null too, whatever the
    // caller passed or left at the defaults.
    const bool waiting = length.isNull();
    // The subquery numbers the chapter within its novel: with two rows already there, the new one
    // gets 3. It has its own placeholder, which is why novelId is bound twice, the second time
    // between read and volume.
    const core::SqlStatus st = core::ExecuteSQL(
        ctx->DBConnection,
        QStringLiteral("insert into book_novelcontent (NovelID, Title, ComeFrom, DownDate, DownTime, bIsRead, "
                       "displayorder, Volume, WordNums) values (?, ?, ?, ?, ?, ?, "
                       "(select count(*) + 1 from book_novelcontent where NovelID = ?), ?, ?)"),
        {novelId, title, QStringLiteral("http://fixture.example/") + title, waiting ? QVariant() : QVariant(date),
         waiting ? QVariant() : QVariant(time), read, novelId, volume, length});
    // EXPECT, because ASSERT returns without a value and cannot be used in a function that returns
    // one.
    EXPECT_TRUE(st.ok) << st.error.toStdString();
    return st.insertId;
}

QString LibraryFixture::readFlag(qint64 chapterId)
{
    core::Recordset rs;
    // Asks the database rather than the window, so a test sees what was really stored.
    rs.open(ctx->DBConnection, QStringLiteral("select bIsRead from book_novelcontent where id=?"), {chapterId});
    return rs.text(QStringLiteral("bIsRead"));
}

} // namespace testsupport
