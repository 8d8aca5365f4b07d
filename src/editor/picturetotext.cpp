#include "editor/picturetotext.h"

#include "core/storage/chapterfiles.h"
#include "core/library/novelqueries.h"
#include "core/programcontext.h"
#include "core/text/stringroutines.h"
#include "editor/ocrprocess.h"

#include <QFileInfo>

#include <optional>

namespace editor {

PictureToText::PictureToText(core::ProgramContext& ctx) : ctx_(ctx) {}

QString PictureToText::folder(const QString& novelId) const
{
    // An id that names no folder gives a path inside none: nothing of it is read or written.
    const QString folder = core::NovelFolderPath(ctx_, novelId);
    return folder.isEmpty() ? QStringLiteral("/nonexistent/") : folder + QLatin1Char('/');
}

QStringList PictureToText::pictures(const QString& page, const QString& novelId, qint64 /*chapterId*/) const
{
    // The chapter's pictures are the ones its page shows by a bare file name, whatever novel's name they carry: a
    // chapter moved here from another novel keeps the names its pictures had there.
    QStringList paths;
    for (const QString& name : core::PagePictureReferences(page, false)) {
        if (yield)
            yield();
        const QFileInfo file(folder(novelId) + name);
        if (file.isFile() && file.size() > 0)
            paths << file.filePath();
    }
    return paths;
}

QString PictureToText::textToHtml(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

PictureToText::Result PictureToText::prepare(const QString& novelId, qint64 chapterId, Job& job)
{
    job = Job();
    job.path = folder(novelId) + QString::number(chapterId) + QStringLiteral(".htm");
    QString error;
    if (!core::ReadStoredPage(job.path, job.stored, &error)) {
        ctx_.message(QStringLiteral("章节文件无法读取：") + job.path + QStringLiteral("（") + error +
                         QStringLiteral("）"),
                     core::MessageIcon::Exclamation);
        return Result::NotWritten;
    }
    job.pictures = pictures(job.stored.text, novelId, chapterId);
    if (job.pictures.isEmpty()) {
        ctx_.message(QStringLiteral("本章没有相应的图片或者没有下载到本地"), core::MessageIcon::Exclamation);
        return Result::NoPictures;
    }
    return Result::Done;
}

PictureToText::Result PictureToText::recogniseAll(Job& job, const Recogniser& recogniser, const Watch& watch)
{
    const qsizetype total = job.pictures.size();
    const auto stopped = [&watch] { return watch.stopped && watch.stopped(); };
    // The engine's own progress inside a picture counts for that picture's share of the whole.
    qsizetype done = 0;
    const auto progressed = [&watch, &done, total](int withinPicture) {
        if (watch.progressed && total > 0)
            watch.progressed(int((done * 100 + qBound(0, withinPicture, 100)) / total));
    };
    std::optional<OcrProcess> engine; // its helper starts at the first picture and goes when the run is over
    Result failure = Result::Failed;  // what a recogniser's "no" means, unless the engine says more
    Recogniser recognise = recogniser;
    if (!recognise) {
        engine.emplace();
        engine->stopped = stopped;
        engine->progressed = progressed;
        recognise = [&engine, &failure, &job](const QString& picture, QString& text) {
            QString why;
            if (engine->recognise(picture, text, &why))
                return true;
            switch (engine->failure()) {
            case OcrProcess::Failure::NoText:
                text.clear();
                return true; // a picture without text, as any recogniser may answer
            case OcrProcess::Failure::Unreadable:
                failure = Result::Unreadable;
                break;
            case OcrProcess::Failure::Broken:
                // The helper, not the engine's data: the installation is not what to ask for.
                failure = Result::HelperFailed;
                job.why = why;
                break;
            default:
                failure = Result::Failed;
            }
            return false;
        };
    }
    job.page = job.stored.text;
    for (const QString& picture : std::as_const(job.pictures)) {
        if (stopped())
            return Result::Stopped;
        progressed(0);
        const QString name = QFileInfo(picture).fileName();
        const qsizetype at = job.page.indexOf(name);
        const qsizetype open = at < 0 ? -1 : job.page.lastIndexOf(QLatin1Char('<'), at);
        const qsizetype close = at < 0 ? -1 : job.page.indexOf(QLatin1Char('>'), at);
        QString text;
        const bool ok = open >= 0 && close >= 0 && recognise(picture, text);
        if (stopped())
            return Result::Stopped; // a stop inside a picture ends its recognition early: nothing of it counts
        if (!ok || text.trimmed().isEmpty()) {
            job.failedPicture = name;
            return ok ? Result::NoText : failure;
        }
        job.page.replace(open, close - open + 1, textToHtml(text));
        ++done;
    }
    progressed(0);
    return Result::Done;
}

PictureToText::Result PictureToText::finish(const Job& job, Result recognised)
{
    if (recognised == Result::Stopped)
        return recognised; // the user asked for it: the window says that nothing was written
    // Only a missing engine or language asks for the installation; a picture that gave nothing is named, and so is
    // a helper that could not start or ended before its answer.
    if (recognised == Result::NoText || recognised == Result::Unreadable) {
        ctx_.message((recognised == Result::NoText ? QStringLiteral("图片中没有识别出文字：")
                                                   : QStringLiteral("图片无法读取：")) +
                         job.failedPicture + QStringLiteral("\n本章没有改动"),
                     core::MessageIcon::Exclamation);
        return recognised;
    }
    if (recognised == Result::HelperFailed) {
        ctx_.message(job.why + QStringLiteral("\n本章没有改动"), core::MessageIcon::Exclamation);
        return recognised;
    }
    if (recognised != Result::Done) {
        ctx_.message(QStringLiteral("识别错误，需要安装tesseract-ocr-chi-sim"), core::MessageIcon::Exclamation);
        return Result::Failed;
    }
    // The recognition took its time: a page edited or removed meanwhile keeps what it has now.
    core::StoredPage now;
    if (!core::ReadStoredPage(job.path, now) || now.exists != job.stored.exists || now.bytes != job.stored.bytes) {
        ctx_.message(QStringLiteral("本章在识别期间已被改动，识别出的文字没有写入"), core::MessageIcon::Exclamation);
        return Result::PageChanged;
    }
    // The recognised text lands in the page's own form: a UTF-8 page stays UTF-8, a UTF-16 page UTF-16.
    QString error;
    if (!core::WritePageFile(job.page, job.path, job.stored.form, &error)) {
        ctx_.message(error);
        return Result::NotWritten;
    }
    return Result::Done;
}

PictureToText::Result PictureToText::run(const QString& novelId, qint64 chapterId)
{
    Job job;
    if (const Result prepared = prepare(novelId, chapterId, job); prepared != Result::Done)
        return prepared;
    if (busy)
        busy(true);
    const Result recognised = recogniseAll(job, recognise);
    if (busy)
        busy(false);
    return finish(job, recognised);
}

} // namespace editor
