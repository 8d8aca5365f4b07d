// Long commands of the window thread (an update, a download) wait for the network and for workers many times. Run as
// a task, such a command keeps its plain step-by-step form but waits without nesting an event loop: it runs on a
// stack of its own, and where it waits the thread goes back to its one event loop, which takes the task up again
// once what it waits for has come. Outside a task the same waits run a local event loop, as they always did.
#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QEventLoop;

namespace core {

struct TaskState;

// Runs `body` as a task of this thread; returns when the body first waits or when it ends. Inside a task the body
// simply runs here, as a part of that task.
void startTask(std::function<void()> body);
// True while the calling code runs inside a task.
bool inTask();
// The task the calling code runs in, to tell tasks apart; null outside tasks.
const void* currentTask();
// Inside a task: milliseconds since the event loop last took it up (after a wait or a yield); -1 outside one.
qint64 msSinceTaskResumed();
// Tasks started and not yet ended (waiting or running).
int openTasks();
// Inside a task: lets the event loop take a turn, then returns (true). Outside a task: does nothing (false).
bool yieldTask();

// A wait with the interface of a local event loop: exec() returns once quit() was called. In a task, exec()
// suspends the task until then; elsewhere it runs a local QEventLoop. A quit() while no exec() runs is kept for the
// next one, so a wake-up that comes early is never lost.
class TaskLoop : public QObject
{
    Q_OBJECT
public:
    explicit TaskLoop(QObject* parent = nullptr);
    ~TaskLoop() override;

    void exec();
    // True when exec() called now would suspend a task rather than run an event loop of its own.
    static bool suspends() { return inTask(); }

public slots:
    void quit();
    // quit() from any thread: the wake-up reaches the loop through its thread's event queue.
    void quitFromAnyThread();

private:
    bool quit_ = false;
    QEventLoop* loop_ = nullptr;      // the local loop while one runs
    std::weak_ptr<TaskState> waiter_; // the task suspended in exec(), if any
};

} // namespace core
