// Picture to text in a process of its own: the recognition helper (pelvora-ocr) runs the Tesseract engine, and a stop
// ends it at once, whatever step the engine is at (its page analysis of a large picture takes minutes and asks for no
// stop), with every thread the engine started. The helper starts on the first picture and serves the later ones.
// Use it on a thread with an event dispatcher (a QThread or the window thread): it waits for the helper there.
#pragma once

#include "editor/ocr/ocrprotocol.h"

#include <QString>

#include <functional>
#include <memory>

class QProcess;

namespace editor {

class OcrProcess : public ocr::Settings
{
public:
    OcrProcess();
    // Ends a helper still running.
    ~OcrProcess();
    OcrProcess(const OcrProcess&) = delete;
    OcrProcess& operator=(const OcrProcess&) = delete;

    // Asked every few hundredths of a second while a picture is recognised: true ends the helper (the picture then
    // fails as Stopped).
    std::function<bool()> stopped;

    // The picture's text. False (reason in *error) when the helper or the engine cannot start, the picture cannot be
    // read, nothing was recognised or the recognition was stopped. A helper that could not start, ended before its
    // answer or answered what it should not (Failure::Broken) is said in the user's words, naming it.
    bool recognise(const QString& picturePath, QString& text, QString* error = nullptr);
    using Failure = ocr::Failure;
    Failure failure() const { return failure_; }

    // The helper's process id while it runs, else 0.
    qint64 helperId() const;
    // Where the helper is: beside an installed program, else in the build tree.
    static QString helperPath();

private:
    bool start(QString& why);
    void end();

    std::unique_ptr<QProcess> process_;
    Failure failure_ = Failure::None;
};

} // namespace editor
