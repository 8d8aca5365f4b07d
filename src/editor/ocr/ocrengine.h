// Stands in for the office document-imaging component: recognises the simplified-Chinese text of a picture file with
// the Tesseract library and its chi_sim data. Only the recognition helper (pelvora-ocr) runs it: the engine's page
// analysis asks for no stop, so the program runs it in a process it can end at once (OcrProcess).
#pragma once

#include "editor/ocr/ocrprotocol.h"

#include <QString>

#include <memory>

namespace editor {

class OcrEngine : public ocr::Settings
{
public:
    OcrEngine();
    ~OcrEngine();
    OcrEngine(const OcrEngine&) = delete;
    OcrEngine& operator=(const OcrEngine&) = delete;

    // The picture's text. False (reason in *error) when the engine cannot start, the picture cannot be read or
    // nothing was recognised. The engine starts on the first picture and serves the later ones.
    bool recognise(const QString& picturePath, QString& text, QString* error = nullptr);
    // Why the last recognise() failed: the user is told differently of an engine that is missing and of a picture
    // that holds no text it can read.
    using Failure = ocr::Failure;
    Failure failure() const { return failure_; }

private:
    struct Api;
    std::unique_ptr<Api> api_;
    Failure failure_ = Failure::None;
};

} // namespace editor
