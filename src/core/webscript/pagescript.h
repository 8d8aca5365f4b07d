// Asks a web page a question in the program's own script world and hands the answer to a receiver, once.
// A script sent while its page navigates (a load that replaces another before it is in, a data: page replaced by a
// file) can lose its answer for good: the document it was sent to is gone before it runs, and the engine calls the
// continuation only when the page itself is destroyed, minutes later or during its owner's destruction. So an answer
// that has not come within the time given counts as none (std::nullopt), a late one is dropped, the dying page's
// call is never taken for an answer, and nothing reaches a receiver that is gone.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QWebEnginePage;

namespace core {

class PageScript
{
public:
    using Answer = std::function<void(const std::optional<QVariant>&)>;

    // Plenty for a page that is in, also on a busy machine; an answer lost in a navigation never comes at all.
    static constexpr int kAnswerMs = 15000;

    // Runs `script` in the page and calls `answer` in `receiver`'s thread, later (never from inside this call): with
    // the script's result, or with nothing once `timeoutMs` passed, the page's renderer ended or the page went away.
    // Never called once the receiver is destroyed.
    static void ask(QWebEnginePage* page, const QString& script, QObject* receiver, Answer answer,
                    int timeoutMs = kAnswerMs);

    // A page that replaced a long one (the contents page of a novel of tens of thousands of chapters) has the
    // engine's collector run now, in the page's process: what the long page held is given back at once, where the
    // engine would run it on its own some ten seconds later. The collector is reached under a name of the
    // program's own, which `withCollector` adds to the engine's flags (before the application object is made);
    // without it this does nothing.
    static void collectGarbage(QWebEnginePage* page);
    static QByteArray withCollector(const QByteArray& chromiumFlags);
};

} // namespace core
