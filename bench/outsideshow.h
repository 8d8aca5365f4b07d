// When a part of the benchmark's own window shows something new, seen from outside as its user sees it:
// bench/windowshow reads those pixels off the X display every 3 ms and notes each change. A web view's page counts as
// shown once the display shows it, not when the view says its load ended. Only on an X display with the helper;
// elsewhere on() is false.
#pragma once

#include "outsideping.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

class OutsideShow
{
public:
    // Watches the top left of `widget`'s pixels, less any part of it that another top-level window of the process
    // covers (`above`: what lies on top shows in its place): the largest band of the widget left free beside it.
    explicit OutsideShow(QWidget* widget, const QWidget* above = nullptr)
    {
        const QString helper = QCoreApplication::applicationDirPath() + QStringLiteral("/windowshow");
        if (QGuiApplication::platformName() != QStringLiteral("xcb") || !QFile::exists(helper) || !folder_.isValid())
            return;
        QWidget* window = widget->window();
        QRect part(widget->mapTo(window, QPoint(0, 0)), widget->size());
        if (above && above->isVisible()) {
            const QRect covered(window->mapFromGlobal(above->frameGeometry().topLeft()), above->frameGeometry().size());
            part = freeBand(part, covered);
        }
        // The band's first lines are where a page begins; reading more every 3 ms would cost the display more than
        // the page.
        part.setSize(part.size().boundedTo(QSize(480, 160)));
        if (part.width() < 16 || part.height() < 16)
            return;
        watch_ = std::make_unique<QProcess>();
        watch_->start(helper, {QString::number(QCoreApplication::applicationPid()), folder_.filePath("show.txt"),
                               QString::number(part.x()), QString::number(part.y()), QString::number(part.width()),
                               QString::number(part.height())});
        if (!watch_->waitForStarted())
            return;
        QElapsedTimer waited;
        waited.start();
        while (QFile(folder_.filePath("show.txt")).size() == 0 && waited.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        on_ = QFile(folder_.filePath("show.txt")).size() > 0;
    }

    ~OutsideShow() { EndHelper(watch_.get()); }

    bool on() const { return on_; }

    // When the pixels first showed what they show now (once still, see waitStill), after `fromMs` (MonotonicMs()):
    // the page as it stays, whatever was painted on the way; -1 when they show what they showed before `fromMs`.
    double settledAfter(double fromMs) const
    {
        const QList<std::pair<double, QByteArray>> all = changes();
        if (all.isEmpty())
            return -1;
        const QByteArray now = all.last().second;
        QByteArray before;
        for (const auto& [at, pixels] : all)
            if (at <= fromMs)
                before = pixels;
        if (now == before)
            return -1;
        for (const auto& [at, pixels] : all)
            if (at > fromMs && pixels == now)
                return at;
        return -1;
    }

    // Returns once the pixels have not changed for `quietMs` and show something else than `notThese` (a page painted
    // late is in before a click is timed), or after `limitMs`.
    void waitStill(double quietMs = 150, qint64 limitMs = 5000, const QByteArray& notThese = {}) const
    {
        QElapsedTimer waited;
        waited.start();
        while (on_ && (MonotonicMs() - lastChange() < quietMs || (!notThese.isEmpty() && now() == notThese)) &&
               waited.elapsed() < limitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    // What the pixels show now (their hash).
    QByteArray now() const
    {
        const QList<std::pair<double, QByteArray>> all = changes();
        return all.isEmpty() ? QByteArray() : all.last().second;
    }

private:
    double lastChange() const
    {
        const QList<std::pair<double, QByteArray>> all = changes();
        return all.isEmpty() ? 0 : all.last().first;
    }

    // The changes noted so far, each its time and the pixels' hash (the first: the pixels as they were at the start).
    QList<std::pair<double, QByteArray>> changes() const
    {
        QList<std::pair<double, QByteArray>> out;
        QFile f(folder_.filePath("show.txt"));
        if (f.open(QIODevice::ReadOnly))
            while (!f.atEnd()) {
                const QList<QByteArray> parts = f.readLine().simplified().split(' ');
                if (parts.size() == 2)
                    out.append({parts[0].toDouble(), parts[1]});
            }
        return out;
    }

    // The largest of the four bands of `part` beside `covered` (all of `part` when they do not meet).
    static QRect freeBand(const QRect& part, const QRect& covered)
    {
        if (!part.intersects(covered))
            return part;
        const QRect bands[] = {
            QRect(part.left(), part.top(), covered.left() - part.left(), part.height()),
            QRect(covered.right() + 1, part.top(), part.right() - covered.right(), part.height()),
            QRect(part.left(), part.top(), part.width(), covered.top() - part.top()),
            QRect(part.left(), covered.bottom() + 1, part.width(), part.bottom() - covered.bottom()),
        };
        QRect best;
        for (const QRect& b : bands)
            if (b.width() > 0 && b.height() > 0 && qint64(b.width()) * b.height() > qint64(best.width()) * best.height())
                best = b;
        return best;
    }

    QTemporaryDir folder_;
    std::unique_ptr<QProcess> watch_;
    bool on_ = false;
};
