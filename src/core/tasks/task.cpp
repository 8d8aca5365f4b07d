#include "core/tasks/task.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#define PELVORA_TASK_ASAN 1
#endif

namespace core {

struct TaskState
{
    std::function<void()> body;
    std::weak_ptr<TaskState> self;
    ucontext_t context{};
    ucontext_t* caller = nullptr; // the context that took the task up last; it waits until the task waits again
    void* stack = nullptr;
    size_t stackSize = 0;
    bool running = false;
    bool ended = false;
    std::chrono::steady_clock::time_point resumedAt; // when the event loop last took it up
#ifdef PELVORA_TASK_ASAN
    void* fakeStack = nullptr;
    const void* callerBottom = nullptr;
    size_t callerSize = 0;
#endif

    ~TaskState()
    {
        if (stack)
            munmap(stack, stackSize);
    }
};

namespace {

// Address space only: pages are taken as the stack grows into them. Pages read or written by a contents page's
// passes and the web engine's calls stay far below this.
constexpr size_t kStackSize = size_t(8) << 20;

thread_local TaskState* t_current = nullptr;
thread_local std::vector<std::shared_ptr<TaskState>> t_tasks;

void resume(const std::shared_ptr<TaskState>& task);

// Takes the task up at a later turn of the event loop (never inside the signal or handler that asked for it).
void postResume(const std::weak_ptr<TaskState>& task)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [task] {
            if (const std::shared_ptr<TaskState> t = task.lock())
                resume(t);
        },
        Qt::QueuedConnection);
}

// Back to the context that took the task up; returns when the task is taken up again.
void suspend()
{
    TaskState* t = t_current;
    t->running = false;
#ifdef PELVORA_TASK_ASAN
    __sanitizer_start_switch_fiber(&t->fakeStack, t->callerBottom, t->callerSize);
#endif
    swapcontext(&t->context, t->caller);
#ifdef PELVORA_TASK_ASAN
    __sanitizer_finish_switch_fiber(t->fakeStack, &t->callerBottom, &t->callerSize);
#endif
}

void entry()
{
    TaskState* t = t_current;
#ifdef PELVORA_TASK_ASAN
    __sanitizer_finish_switch_fiber(nullptr, &t->callerBottom, &t->callerSize);
#endif
    try {
        t->body();
        t->body = nullptr;
    } catch (const std::exception& e) {
        // Nothing above this frame could catch it: the task's stack ends here.
        std::fprintf(stderr, "Pelvora：任务因异常而中止：%s\n", e.what());
        std::abort();
    } catch (...) {
        std::fprintf(stderr, "Pelvora：任务因异常而中止\n");
        std::abort();
    }
    t->ended = true;
    t->running = false;
#ifdef PELVORA_TASK_ASAN
    __sanitizer_start_switch_fiber(nullptr, t->callerBottom, t->callerSize);
#endif
    setcontext(t->caller);
    std::abort(); // setcontext returns only when it failed
}

void resume(const std::shared_ptr<TaskState>& task)
{
    // A task already running (it turns the loop itself, in a dialog say) or ended is not taken up: every wait
    // looks again at what it waits for, so a wake-up that finds it so is never needed.
    if (task->running || task->ended)
        return;
    const std::shared_ptr<TaskState> keep = task;
    TaskState* outer = t_current;
    ucontext_t here;
    task->caller = &here;
    task->running = true;
    task->resumedAt = std::chrono::steady_clock::now();
    t_current = task.get();
#ifdef PELVORA_TASK_ASAN
    void* fake = nullptr;
    __sanitizer_start_switch_fiber(&fake, task->stack, task->stackSize);
#endif
    swapcontext(&here, &task->context);
#ifdef PELVORA_TASK_ASAN
    __sanitizer_finish_switch_fiber(fake, nullptr, nullptr);
#endif
    t_current = outer;
    if (task->ended)
        std::erase(t_tasks, keep);
}

bool onWindowThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && app->thread() == QThread::currentThread();
}

} // namespace

void startTask(std::function<void()> body)
{
    if (t_current || !onWindowThread()) {
        body();
        return;
    }
    auto task = std::make_shared<TaskState>();
    void* stack = mmap(nullptr, kStackSize, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED || getcontext(&task->context) != 0) {
        if (stack != MAP_FAILED)
            munmap(stack, kStackSize);
        body(); // no stack to be had: it runs here, its waits nesting a loop as outside a task
        return;
    }
    // The lowest page stays unmapped for reading and writing: a stack that overflows faults at once.
    mprotect(stack, size_t(sysconf(_SC_PAGESIZE)), PROT_NONE);
    task->stack = stack;
    task->stackSize = kStackSize;
    task->body = std::move(body);
    task->self = task;
    task->context.uc_stack.ss_sp = stack;
    task->context.uc_stack.ss_size = kStackSize;
    task->context.uc_link = nullptr;
    makecontext(&task->context, entry, 0);
    t_tasks.push_back(task);
    resume(task);
}

bool inTask()
{
    return t_current != nullptr;
}

const void* currentTask()
{
    return t_current;
}

qint64 msSinceTaskResumed()
{
    if (!t_current)
        return -1;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 t_current->resumedAt)
        .count();
}

int openTasks()
{
    return int(t_tasks.size());
}

bool yieldTask()
{
    TaskState* t = t_current;
    if (!t)
        return false;
    postResume(t->self);
    suspend();
    return true;
}

TaskLoop::TaskLoop(QObject* parent) : QObject(parent) {}

TaskLoop::~TaskLoop() = default;

void TaskLoop::exec()
{
    if (quit_) {
        quit_ = false;
        return;
    }
    if (TaskState* t = t_current) {
        waiter_ = t->self;
        while (!quit_)
            suspend();
        waiter_.reset();
    } else {
        QEventLoop loop;
        loop_ = &loop;
        loop.exec();
        loop_ = nullptr;
    }
    quit_ = false;
}

void TaskLoop::quit()
{
    quit_ = true;
    if (loop_)
        loop_->quit();
    else if (!waiter_.expired())
        postResume(waiter_);
}

void TaskLoop::quitFromAnyThread()
{
    QMetaObject::invokeMethod(this, &TaskLoop::quit, Qt::QueuedConnection);
}

} // namespace core
