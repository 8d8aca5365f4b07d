// Picture to text for one chapter: each downloaded picture the page shows is recognised and its tag replaced by the
// text, HTML-encoded with a <br> per line break. All or nothing: the page is written once, after the last picture,
// and not at all when one picture fails.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace core {
class ProgramContext;
}

namespace editor {

class PictureToText
{
public:
    explicit PictureToText(core::ProgramContext& ctx);

    // Recognises one picture file; false when it fails. Unset: the Tesseract engine.
    std::function<bool(const QString& path, QString& text)> recognise;
    // Called before each listed picture (the window processes events) and around the recognition (busy pointer).
    std::function<void()> yield;
    std::function<void(bool)> busy;

    enum class Result { Done, NoPictures, Failed, NotWritten };
    // Runs over the chapter's page and tells the user about a failure ("本章没有相应的图片或者没有下载到本地",
    // "识别错误，需要安装tesseract-ocr-chi-sim" or the write error).
    Result run(const QString& novelId, qint64 chapterId);

    // The full paths of the chapter's non-empty pictures: the files of the novel's folder its page's img tags show by
    // a bare name, whatever novel's name they carry, in page order (twice for a picture the page shows twice).
    QStringList pictures(const QString& page, const QString& novelId, qint64 chapterId) const;
    static QString textToHtml(const QString& text);

private:
    QString folder(const QString& novelId) const;

    core::ProgramContext& ctx_;
};

} // namespace editor
