// The lines between the program and its recognition helper (pelvora-ocr), one line a message: the program sends the
// path of a picture, the helper answers with its progress within the picture, then the picture's text or why it has
// none. Paths and texts travel encoded, so no character of theirs can end a line.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace editor::ocr {

// Why a picture gave no text.
enum class Failure { None, NotInstalled, Unreadable, Stopped, NoText, Broken };

// What a recognition works with, on either side of the helper: the language data to load and the folder holding it
// ("" for the engine's own), and who hears of the progress within a picture, 0 to 100.
struct Settings
{
    QString language = QStringLiteral("chi_sim");
    QString dataPath;
    std::function<void(int percent)> progressed;
};

inline QByteArray encoded(const QString& text)
{
    return text.toUtf8().toBase64();
}

inline QString decoded(const QByteArray& field)
{
    return QString::fromUtf8(QByteArray::fromBase64(field));
}

// Program to helper.
inline QByteArray requestLine(const QString& picturePath)
{
    return encoded(picturePath) + '\n';
}

inline QString requestedPath(const QByteArray& line)
{
    return decoded(line.trimmed());
}

// Helper to program.
inline QByteArray progressLine(int percent)
{
    return "progress " + QByteArray::number(percent) + '\n';
}

inline QByteArray textLine(const QString& text)
{
    return "text " + encoded(text) + '\n';
}

inline QByteArray failureLine(Failure failure, const QString& why)
{
    return "fail " + QByteArray::number(int(failure)) + ' ' + encoded(why) + '\n';
}

struct Answer
{
    enum class Kind { Progress, Text, Fail, Bad };
    Kind kind = Kind::Bad;
    int percent = 0;
    QString text; // the text, or why there is none
    Failure failure = Failure::None;
};

inline Answer parseAnswer(const QByteArray& line)
{
    Answer a;
    const QList<QByteArray> fields = line.trimmed().split(' ');
    bool ok = false;
    if (fields.size() == 2 && fields[0] == "progress") {
        a.percent = fields[1].toInt(&ok);
        a.kind = ok ? Answer::Kind::Progress : Answer::Kind::Bad;
    } else if (fields.size() <= 2 && fields[0] == "text") {
        a.text = fields.size() == 2 ? decoded(fields[1]) : QString();
        a.kind = Answer::Kind::Text;
    } else if (fields.size() <= 3 && fields.size() >= 2 && fields[0] == "fail") {
        const int code = fields[1].toInt(&ok);
        if (ok && code > int(Failure::None) && code <= int(Failure::Broken)) {
            a.failure = Failure(code);
            a.text = fields.size() == 3 ? decoded(fields[2]) : QString();
            a.kind = Answer::Kind::Fail;
        }
    }
    return a;
}

} // namespace editor::ocr
