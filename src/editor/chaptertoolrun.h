// A run of the chapter find-and-replace tool beside the window thread, whatever its scope: the pages are read and
// written on a thread of its own, while the window thread stores what the run changed in the chapter rows, shows
// its progress and answers Stop. A long novel's run (a replace over 35,000 selected chapters) never holds the window.
#pragma once

#include "editor/chaptertexttool.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <thread>

namespace editor {

class ChapterToolRun : public QObject
{
    Q_OBJECT
public:
    explicit ChapterToolRun(ChapterTextTool& tool, QObject* parent = nullptr);
    // A run still going is stopped; its worker ends with the chapter under way, and what it changed is stored.
    ~ChapterToolRun() override;

    // Starts the operation (`mode`: the find mode or the kind of replace) over the rows of the novel, in list
    // order. The rows need only their ids and selection: each row's title, address and volume name are read from
    // the library when the run reaches it. False when a run goes on already or the expression is refused.
    bool start(ChapterTextTool::Operation operation, int mode, QList<ChapterRow> rows, const QString& novelId);
    bool running() const { return worker_.joinable(); }
    // Stop: the run ends before its next chapter, as cut short.
    void stop();
    // 0 to 100.
    int percent() const;

signals:
    void progressed(int percent);
    // The run is over: `done` is false when it was cut short; `page` is a find's result page; `rowsChanged` says
    // that chapter rows were changed (titles, volume names, addresses).
    void finished(bool done, const QString& page, bool rowsChanged);

private:
    void tick();
    void end();
    // Applies what the run left for the window thread; true when it changed rows.
    bool applyEffects();

    ChapterTextTool& tool_;
    QString novelId_;
    QTimer ticks_;
    std::thread worker_;
    bool done_ = false;
    QString page_;
    bool rowsChanged_ = false;
    int shown_ = -1;
};

} // namespace editor
