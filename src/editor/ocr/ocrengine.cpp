/*
 * Turns one picture file into text through a Tesseract engine held behind a private struct. The
 * first call loads the language data, and later calls reuse it. Each call then runs load,
 * recognise, fetch and trim in that order, and any step that fails records its kind for failure().
 */
#include "editor/ocr/ocrengine.h"

#include <QImage>

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>

namespace editor {

struct OcrEngine::Api
{
    tesseract::TessBaseAPI tess;
    bool started = false;
    // Stays set once loading has failed, so later pictures get NotInstalled at once without
    // another try.
    bool failed = false;
};

OcrEngine::OcrEngine() : api_(std::make_unique<Api>()) {}

OcrEngine::~OcrEngine()
{
    if (api_->started)
        api_->tess.End();
}

bool OcrEngine::recognise(const QString& picturePath, QString& text, QString* error)
{
    failure_ = Failure::None;
    auto fail = [this, error](Failure kind, const QString& why) {
        failure_ = kind;
        if (error)
            *error = why;
        return false;
    };
    if (!api_->started && !api_->failed) {
        const QByteArray data = dataPath.toLocal8Bit();
        const QByteArray lang = language.toLatin1();
        api_->failed = api_->tess.Init(data.isEmpty() ? nullptr : data.constData(), lang.constData()) != 0;
        api_->started = !api_->failed;
        // Chinese lines come back without blanks between the characters.
        if (api_->started)
            api_->tess.SetVariable("preserve_interword_spaces", "1");
    }
    if (!api_->started)
        return fail(Failure::NotInstalled,
                    QStringLiteral("the recognition engine or its %1 data is not installed").arg(language));
    QImage image(picturePath);
    if (image.isNull())
        return fail(Failure::Unreadable, QStringLiteral("not a readable picture: %1").arg(picturePath));
    image = image.convertToFormat(QImage::Format_Grayscale8);
    // One byte per pixel matches the grayscale format above. QImage pads rows to four bytes, so a
    // picture 10 pixels wide has rows of 12: the stride must come from bytesPerLine(), not the
    // width.
    api_->tess.SetImage(image.constBits(), image.width(), image.height(), 1, int(image.bytesPerLine()));
    // The engine asks its monitor between words: its progress is shown. (A stop ends the whole helper.)
    struct Monitor : tesseract::ETEXT_DESC
    {
        OcrEngine* self = nullptr;
        // Starts below any real percentage so that a first 0 is reported; repeats of a figure are
        // then dropped.
        int shown = -1;
    } monitor;
    monitor.self = this;
    monitor.cancel_this = &monitor;
    monitor.cancel = [](void* m, int) {
        auto* mon = static_cast<Monitor*>(m);
        if (mon->self->progressed && mon->progress != mon->shown) {
            mon->shown = mon->progress;
            mon->self->progressed(mon->progress);
        }
        return false;
    };
    if (api_->tess.Recognize(&monitor) != 0) {
        api_->tess.Clear();
        return fail(Failure::Unreadable, QStringLiteral("recognition failed: %1").arg(picturePath));
    }
    char* out = api_->tess.GetUTF8Text();
    text = out ? QString::fromUtf8(out) : QString();
    // The engine hands over a new[] array that the caller must free.
    delete[] out;
    // Drops this picture's results but keeps the loaded language data for the next one.
    api_->tess.Clear();
    // The engine ends a page with a form feed and blank lines.
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    if (text.isEmpty())
        return fail(Failure::NoText, QStringLiteral("no text recognised in %1").arg(picturePath));
    return true;
}

} // namespace editor
