#include "editor/chaptertoolrun.h"

#include "core/storage/database.h"
#include "core/programcontext.h"

namespace editor {

namespace {

constexpr int kBusyMs = 10000;

bool usesExpression(ChapterTextTool::Operation operation)
{
    return operation == ChapterTextTool::Operation::Find || operation == ChapterTextTool::Operation::ReplaceIn;
}

} // namespace

ChapterToolRun::ChapterToolRun(ChapterTextTool& tool, QObject* parent) : QObject(parent), tool_(tool)
{
    // Often enough for the bar to move smoothly and for the contents page to follow the rows as the run goes.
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
    tool_.takeTemplates();
    // Each row is read and written as the run reaches it, on a connection of the run's own.
    const QString databasePath = tool_.context().DBConnection.path();
    worker_ = std::thread([this, operation, mode, rows = std::move(rows), novelId, databasePath]() mutable {
        core::Database db;
        QString error;
        if (!db.open(databasePath))
            error = db.error();
        else if (const core::SqlStatus st = db.exec(QStringLiteral("PRAGMA synchronous=NORMAL")); !st)
            error = st.error;
        if (error.isEmpty()) {
            // A command of the window may hold the library for a moment: the run waits for it rather than fail.
            db.setBusyTimeout(kBusyMs);
            done_ = tool_.run(operation, mode, rows, novelId, &page_, &db);
        } else {
            tool_.tell(QStringLiteral("无法读取章节记录：") + error);
        }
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
    // The chapters the run left to an open editor or to another command's change are named once, when it is over.
    if (const QString left = tool_.leftMessage(); !left.isEmpty())
        tool_.context().message(left, core::MessageIcon::Information);
    emit finished(done_, page_, rowsChanged_);
}

bool ChapterToolRun::applyEffects()
{
    const RunEffects effects = tool_.takeEffects();
    if (effects.isEmpty())
        return false;
    tool_.applyEffects(effects, novelId_);
    return effects.rowsChanged;
}

} // namespace editor
