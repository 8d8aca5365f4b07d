#include "editor/picturetotextrun.h"

#include <QMetaObject>
#include <QThread>

namespace editor {

PictureToTextRun::PictureToTextRun(core::ProgramContext& ctx, QObject* parent) : QObject(parent), ocr_(ctx) {}

PictureToTextRun::~PictureToTextRun()
{
    if (!worker_)
        return;
    stop_ = true;
    worker_->wait();
}

bool PictureToTextRun::start(const QString& novelId, qint64 chapterId)
{
    if (running() || ocr_.prepare(novelId, chapterId, job_) != PictureToText::Result::Done)
        return false;
    stop_ = false;
    percent_ = 0;
    progressPosted_ = false;
    emit begun();
    emit progressed(0);
    worker_.reset(QThread::create([this, recogniser = recognise] {
        PictureToText::Watch watch;
        watch.stopped = [this] { return stop_.load(); };
        watch.progressed = [this](int percent) {
            // One wake-up of the window thread carries the latest figure, however often the engine reports.
            percent_ = percent;
            if (!progressPosted_.exchange(true))
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        progressPosted_ = false;
                        emit progressed(percent_.load());
                    },
                    Qt::QueuedConnection);
        };
        recognised_ = PictureToText::recogniseAll(job_, recogniser, watch);
        QMetaObject::invokeMethod(this, &PictureToTextRun::end, Qt::QueuedConnection);
    }));
    worker_->start();
    return true;
}

void PictureToTextRun::end()
{
    if (!worker_)
        return;
    worker_->wait();
    worker_.reset();
    emit over();
    // A Stop that came as the last picture was done still counts: the user asked for nothing to be written.
    const PictureToText::Result result = ocr_.finish(job_, stop_ ? PictureToText::Result::Stopped : recognised_);
    job_ = PictureToText::Job();
    emit finished(result);
}

} // namespace editor
