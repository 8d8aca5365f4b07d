#include "editor/picturetotext.h"

#include "core/chapterfiles.h"
#include "core/fileroutines.h"
#include "core/novelqueries.h"
#include "core/programcontext.h"
#include "core/stringroutines.h"
#include "editor/ocrengine.h"

#include <QFileInfo>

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

PictureToText::Result PictureToText::run(const QString& novelId, qint64 chapterId)
{
    const QString path = folder(novelId) + QString::number(chapterId) + QStringLiteral(".htm");
    core::StoredPage stored;
    QString error;
    if (!core::ReadStoredPage(path, stored, &error)) {
        ctx_.message(QStringLiteral("章节文件无法读取：") + path + QStringLiteral("（") + error + QStringLiteral("）"),
                     core::MessageIcon::Exclamation);
        return Result::NotWritten;
    }
    QString page = stored.text;
    const QStringList list = pictures(page, novelId, chapterId);
    if (list.isEmpty()) {
        ctx_.message(QStringLiteral("本章没有相应的图片或者没有下载到本地"), core::MessageIcon::Exclamation);
        return Result::NoPictures;
    }
    OcrEngine engine;
    auto recogniser = recognise ? recognise : [&engine](const QString& picture, QString& text) {
        return engine.recognise(picture, text);
    };
    if (busy)
        busy(true);
    bool ok = true;
    for (const QString& picture : list) {
        const QString name = QFileInfo(picture).fileName();
        const qsizetype at = page.indexOf(name);
        const qsizetype open = at < 0 ? -1 : page.lastIndexOf(QLatin1Char('<'), at);
        const qsizetype close = at < 0 ? -1 : page.indexOf(QLatin1Char('>'), at);
        QString text;
        if (open < 0 || close < 0 || !recogniser(picture, text)) {
            ok = false;
            break;
        }
        page.replace(open, close - open + 1, textToHtml(text));
    }
    if (busy)
        busy(false);
    if (!ok) {
        ctx_.message(QStringLiteral("识别错误，需要安装tesseract-ocr-chi-sim"), core::MessageIcon::Exclamation);
        return Result::Failed;
    }
    // The recognised text lands in the page's own form: a UTF-8 page stays UTF-8, a UTF-16 page UTF-16.
    if (!core::WritePageFile(page, path, stored.form, &error)) {
        ctx_.message(error);
        return Result::NotWritten;
    }
    return Result::Done;
}

} // namespace editor
