// Stands in for the office document-imaging component: recognises the simplified-Chinese text of a picture file with
// the Tesseract library and its chi_sim data.
#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace editor {

class OcrEngine
{
public:
    OcrEngine();
    ~OcrEngine();
    OcrEngine(const OcrEngine&) = delete;
    OcrEngine& operator=(const OcrEngine&) = delete;

    // The language data to load and the folder holding it ("" for the library's own).
    QString language = QStringLiteral("chi_sim");
    QString dataPath;
    // Asked while a picture is recognised: true ends it early (it then fails). Progress within the picture, 0 to 100.
    std::function<bool()> stopped;
    std::function<void(int percent)> progressed;

    // The picture's text. False (reason in *error) when the engine cannot start, the picture cannot be read or
    // nothing was recognised. The engine starts on the first picture and serves the later ones.
    bool recognise(const QString& picturePath, QString& text, QString* error = nullptr);
    // Why the last recognise() failed: the user is told differently of an engine that is missing and of a picture
    // that holds no text it can read.
    enum class Failure { None, NotInstalled, Unreadable, Stopped, NoText };
    Failure failure() const { return failure_; }

private:
    struct Api;
    std::unique_ptr<Api> api_;
    Failure failure_ = Failure::None;
};

} // namespace editor
