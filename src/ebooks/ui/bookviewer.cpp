/*
 * Hands a book file to the desktop and deals with the desktop's failure later, from a callback.
 * open starts the request and returns; the callbacks given to shellOpen own everything they need
 * except the program context, which is held by reference and has to outlive the request. On
 * failure desktopFailed chooses between a message and the help window by purpose, owner and file
 * signature.
 */
#include "ebooks/ui/bookviewer.h"

#include "core/system/shell.h"
#include "core/programcontext.h"
#include "ebooks/ui/frmhelp.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <utility>

namespace ebooks {

namespace {

QString fileAndFolder(const QString& file)
{
    const QFileInfo info(file);
    return QStringLiteral("\n文件：") + info.fileName() + QStringLiteral("\n所在目录：") + info.absolutePath();
}

const QString kNoViewer = QStringLiteral("系统中没有能打开此文件的程序，或该程序打开失败。");

// The busy pointer while the desktop looks for a viewer; it goes when the answer comes, or with the process that
// would have brought it.
class BusyPointer
{
public:
    BusyPointer() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~BusyPointer() { end(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
    // May run several times: the flag lets only the first call pop the pointer, since Qt stacks
    // override cursors and a second pop would remove somebody else's.
    void end()
    {
        if (std::exchange(on_, false))
            QApplication::restoreOverrideCursor();
    }

private:
    bool on_ = true;
};

} // namespace

bool BookViewer::isCompiledHelp(const QString& file)
{
    QFile f(file);
    // A file that cannot be opened or is shorter than four bytes is not compiled help.
    return f.open(QIODevice::ReadOnly) && f.read(4) == "ITSF";
}

void BookViewer::open(core::ProgramContext& ctx, QWidget* owner, const QString& file, Purpose purpose,
                      const QString& topic, std::function<void()> answered)
{
    // The answer may come after the dialog that asked has closed: its outermost window takes it then.
    QWidget* top = owner;
    while (top && top->parentWidget())
        top = top->parentWidget();
    // Both pointers turn null when their widget is destroyed, so the late callback never touches a
    // dead window.
    QPointer<QWidget> stays(owner);
    QPointer<QWidget> outer(top);
    // Shared because std::function needs copyable captures. If the callback is dropped without
    // being called, the last reference restores the pointer.
    auto busy = std::make_shared<BusyPointer>();
    ctx.shellOpen(
        file,
        [&ctx, stays, outer, file, purpose, topic] {
            desktopFailed(ctx, stays ? stays.data() : outer.data(), file, purpose, topic);
        },
        [busy, answered = std::move(answered)] {
            busy->end();
            if (answered)
                answered();
        });
}

void BookViewer::desktopFailed(core::ProgramContext& ctx, QWidget* owner, const QString& file, Purpose purpose,
                               const QString& topic)
{
    if (purpose == Purpose::AlreadyShown) {
        ctx.message(kNoViewer + QStringLiteral("本程序的帮助窗口已显示此文件。") + fileAndFolder(file),
                    core::MessageIcon::Information);
        return;
    }
    // Without a surviving window there is no owner for the help window, so even a compiled help
    // file gets the message.
    if (!owner || !isCompiledHelp(file)) {
        ctx.message(core::ShellOpenFailure(QUrl::fromLocalFile(file)));
        return;
    }
    if (!frmHelp::ShowBook(ctx, owner, file, topic))
        return;
    if (purpose == Purpose::Built)
        ctx.message(QStringLiteral("电子书已制作完成。系统中没有能打开chm文件的程序（或该程序打开失败），"
                                   "已在本程序的帮助窗口中打开。") +
                        fileAndFolder(file),
                    core::MessageIcon::Information);
}

} // namespace ebooks
