// The one way headless code speaks to the user: message boxes with the program's texts and a Yes/No question.
// The main window implements it with QMessageBox; tests record what was said and answer as they choose.
#pragma once

#include <QString>
#include <QStringList>

namespace core {

enum class MessageIcon { None, Information, Exclamation, Critical, Question };

class MessageSink
{
public:
    virtual ~MessageSink() = default;
    // Shows a message; the caption is the program's title unless one is given.
    virtual void message(const QString& text, MessageIcon icon = MessageIcon::Information,
                         const QString& caption = QString()) = 0;
    // Asks a Yes/No question; true for Yes.
    virtual bool ask(const QString& text, MessageIcon icon = MessageIcon::Question,
                     const QString& caption = QString()) = 0;
};

// Records messages and answers questions with a preset answer (tests, batch runs).
class RecordingMessageSink : public MessageSink
{
public:
    void message(const QString& text, MessageIcon = MessageIcon::Information, const QString& = QString()) override
    {
        messages << text;
    }
    bool ask(const QString& text, MessageIcon = MessageIcon::Question, const QString& = QString()) override
    {
        questions << text;
        return answer;
    }
    QStringList messages;
    QStringList questions;
    bool answer = true;
};

} // namespace core
