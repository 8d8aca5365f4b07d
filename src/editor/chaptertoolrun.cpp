#include "editor/chaptertoolrun.h"

#include "core/platform/database.h"
#include "core/platform/recordset.h"
#include "core/programcontext.h"

#include <QHash>

namespace editor {

namespace {

// The rows' titles, addresses and volume names as the library holds them. False when it could not be read.
bool readRows(core::Database& db, const QString& novelId, QList<ChapterRow>& rows, QString& error)
{
    core::Recordset rs;
    if (!rs.open(db, QStringLiteral("select id, Title, ComeFrom, Volume from book_novelcontent where NovelID=?"),
                 {novelId}, &error))
        return false;
    QHash<qint64, qsizetype> at;
    at.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        at.insert(rows[i].id, i);
    for (const auto& r : rs.rows()) {
        const auto i = at.constFind(r[0].toLongLong());
        if (i == at.constEnd())
            continue;
        ChapterRow& row = rows[*i];
        row.title = r[1].toString();
        row.address = r[2].toString();
        row.volume = r[3].toString();
    }
    return true;
}

bool usesExpression(ChapterTextTool::Operation operation)
{
    return operation == ChapterTextTool::Operation::Find || operation == ChapterTextTool::Operation::ReplaceIn;
}

} // namespace

ChapterToolRun::ChapterToolRun(ChapterTextTool& tool, QObject* parent) : QObject(parent), tool_(tool)
{
    // Often enough for the bar to move smoothly and for changed rows to reach the library as the run goes.
    ticks_.setInterval(50);
    connect(&ticks_, &QTimer::timeout, this, &ChapterToolRun::tick);
}

ChapterToolRun::~ChapterToolRun()
{
    if (!worker_.joinable())
        return;
    tool_.bIsRunning = false;
    worker_.join();
    applyEffects();
    tool_.setBeside(false);
}

bool ChapterToolRun::start(ChapterTextTool::Operation operation, int mode, QList<ChapterRow> rows,
                           const QString& novelId)
{
    if (running() || tool_.bIsRunning || (usesExpression(operation) && tool_.refuseExpression(mode)))
        return false;
    novelId_ = novelId;
    done_ = false;
    page_.clear();
    rowsChanged_ = false;
    shown_ = -1;
    tool_.setBeside(true);
    tool_.bIsRunning = true; // set here, so a Stop at once is never undone by the run's start
    // The rows are read on a connection of the run's own; a library kept in memory only (tests) is read here.
    const QString databasePath = tool_.context().DBConnection.path();
    const bool inMemory = databasePath.isEmpty() || databasePath == QLatin1String(":memory:");
    QString error;
    const bool read = !inMemory || readRows(tool_.context().DBConnection, novelId, rows, error);
    worker_ = std::thread([this, operation, mode, rows = std::move(rows), novelId, databasePath, inMemory, read,
                           error]() mutable {
        bool ok = read;
        if (ok && !inMemory) {
            core::Database db;
            ok = db.open(databasePath) && readRows(db, novelId, rows, error);
            if (!ok && error.isEmpty())
                error = db.error();
        }
        if (ok)
            done_ = tool_.run(operation, mode, rows, novelId, &page_);
        else
            tool_.tell(QStringLiteral("无法读取章节记录：") + error);
        QMetaObject::invokeMethod(this, &ChapterToolRun::end, Qt::QueuedConnection);
    });
    ticks_.start();
    tick();
    return true;
}

void ChapterToolRun::stop()
{
    tool_.bIsRunning = false;
}

int ChapterToolRun::percent() const
{
    const int total = tool_.rowsToDo();
    return total > 0 ? int(qint64(tool_.rowsDone()) * 100 / total) : 0;
}

void ChapterToolRun::tick()
{
    rowsChanged_ = applyEffects() || rowsChanged_;
    const int p = percent();
    if (p != shown_) {
        shown_ = p;
        emit progressed(p);
    }
}

void ChapterToolRun::end()
{
    if (!worker_.joinable())
        return;
    worker_.join();
    ticks_.stop();
    tool_.bIsRunning = false;
    tick();
    tool_.setBeside(false);
    if (!page_.isEmpty())
        tool_.context().DialogParam = QStringLiteral("Find");
    // The chapters the run left to an open editor are named once, when it is over.
    if (const QStringList left = tool_.takeLeftOpen(); !left.isEmpty())
        tool_.context().message(ChapterTextTool::leftOpenMessage(left), core::MessageIcon::Information);
    emit finished(done_, page_, rowsChanged_);
}

bool ChapterToolRun::applyEffects()
{
    const RunEffects effects = tool_.takeEffects();
    if (effects.isEmpty())
        return false;
    tool_.applyEffects(effects, novelId_);
    return !effects.columns.isEmpty();
}

} // namespace editor
