// Picture to text beside the window thread: the page is read and its pictures listed on the window thread, the
// recognition (seconds a picture on a busy machine) runs on a thread of its own with its progress and Stop, and the
// page is written on the window thread once it is over, through the page writer, only when it is unchanged.
#pragma once

#include "editor/picturetotext.h"

#include <QObject>

#include <atomic>
#include <memory>

class QThread;

namespace editor {

class PictureToTextRun : public QObject
{
    Q_OBJECT
public:
    explicit PictureToTextRun(core::ProgramContext& ctx, QObject* parent = nullptr);
    // A recognition still going is stopped (its helper ended) and waited for; nothing is written.
    ~PictureToTextRun() override;

    // The recogniser, called on the run's thread (unset: the Tesseract engine).
    PictureToText::Recogniser recognise;

    // Starts on the chapter's page. False when a run goes on already, or when there is nothing to recognise (the
    // user has been told): finished() then does not come.
    bool start(const QString& novelId, qint64 chapterId);
    bool running() const { return worker_ != nullptr; }
    // Ends the recognition at once, whatever step it is at (its helper process is ended within a few hundredths of a
    // second); nothing is written. finished() follows with Stopped.
    void stop() { stop_ = true; }

signals:
    // The chapter has pictures to recognise and the recognition starts: the window shows its progress and Stop from
    // here, never while it still tells why there is nothing to do.
    void begun();
    void progressed(int percent);
    // The recognition is over, before the user is told how it ended: its progress and Stop go first.
    void over();
    // The run is over and its page written, or the user told why not.
    void finished(editor::PictureToText::Result result);

private:
    void end();

    PictureToText ocr_;
    PictureToText::Job job_;
    PictureToText::Result recognised_ = PictureToText::Result::Failed;
    // A thread with an event dispatcher: the recognition waits there for its helper process.
    std::unique_ptr<QThread> worker_;
    std::atomic<bool> stop_{false};
    std::atomic<int> percent_{0};
    std::atomic<bool> progressPosted_{false};
};

} // namespace editor
