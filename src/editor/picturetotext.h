// Picture to text for one chapter: each downloaded picture the page shows is recognised and its tag replaced by the
// text, HTML-encoded with a <br> per line break. All or nothing: the page is written once, after the last picture,
// and not at all when one picture fails, the recognition is stopped or the page changed meanwhile.
#pragma once

#include "core/storage/fileroutines.h"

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

    // Recognises one picture file; false when it fails, true with no text for a picture that holds none. Unset: the
    // Tesseract engine in the recognition helper (OcrProcess).
    using Recogniser = std::function<bool(const QString& path, QString& text)>;
    Recogniser recognise;
    // Called before each listed picture (the window processes events) and around the recognition (busy pointer).
    std::function<void()> yield;
    std::function<void(bool)> busy;

    // Failed: the engine or its Chinese data is missing (or a stand-in recogniser said no). NoText and Unreadable
    // name the picture (Job::failedPicture) that gave no text or could not be read. HelperFailed: the recognition
    // helper could not start, ended before its answer or answered what it should not (Job::why says which).
    enum class Result { Done, NoPictures, Failed, NoText, Unreadable, NotWritten, Stopped, PageChanged, HelperFailed };

    // What a recognition works from, read before it starts: the chapter's page as stored and its pictures.
    struct Job
    {
        QString path;
        core::StoredPage stored;
        QStringList pictures;
        QString page; // the page with the recognised texts in place, once recognised
        QString failedPicture; // the file name of the picture the recognition ended on, when it failed there
        QString why;           // what became of the recognition helper, when it failed
    };
    // What watches a recognition running beside the window: asked between pictures and inside one.
    struct Watch
    {
        std::function<bool()> stopped;
        std::function<void(int percent)> progressed; // 0 to 100 over all the pictures
    };

    // The three steps of run(): prepare and finish on the window thread, recogniseAll on any thread that has an event
    // dispatcher (it touches nothing but the job, the files of its pictures and what it is given; the engine runs in a
    // helper process it starts and ends there).
    // Reads the chapter's page and lists its pictures; tells the user when there is nothing to do.
    Result prepare(const QString& novelId, qint64 chapterId, Job& job);
    // Recognises the job's pictures in turn with `recogniser` (unset: a Tesseract engine made for this call).
    static Result recogniseAll(Job& job, const Recogniser& recogniser, const Watch& watch = {});
    // Tells the user about a failed recognition, or writes the recognised page in the form it was stored in, only
    // when the page on disk is still the one the recognition read.
    Result finish(const Job& job, Result recognised);

    // All three on the calling thread.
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
