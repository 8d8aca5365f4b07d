#include "ebooks/ui/bookviewer.h"

#include "core/platform/shell.h"
#include "core/programcontext.h"
#include "ebooks/ui/frmhelp.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

namespace ebooks {

namespace {

QString fileAndFolder(const QString& file)
{
    const QFileInfo info(file);
    return QStringLiteral("\n文件：") + info.fileName() + QStringLiteral("\n所在目录：") + info.absolutePath();
}

const QString kNoViewer = QStringLiteral("系统中没有能打开此文件的程序，或该程序打开失败。");

} // namespace

bool BookViewer::isCompiledHelp(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) && f.read(4) == "ITSF";
}

void BookViewer::open(core::ProgramContext& ctx, QWidget* owner, const QString& file, Purpose purpose,
                      const QString& topic)
{
    // The answer may come after the dialog that asked has closed: its outermost window takes it then.
    QWidget* top = owner;
    while (top && top->parentWidget())
        top = top->parentWidget();
    QPointer<QWidget> stays(owner);
    QPointer<QWidget> outer(top);
    ctx.shellOpen(file, [&ctx, stays, outer, file, purpose, topic] {
        desktopFailed(ctx, stays ? stays.data() : outer.data(), file, purpose, topic);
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
