// The download log pages: the record of downloads is the date, time and length of every chapter row, shown as a
// page of the latest chapters, those of a day, the failed ones or those still waiting for their text. Each row links
// to the stored chapter file.
#pragma once

#include <QDate>
#include <QString>
#include <QUrl>

#include <functional>

namespace core {
class ProgramContext;
}

namespace update {
class MainWindowView;
}

namespace download {

class DownloadLogPages
{
public:
    enum Mode { Downloaded = 0, Failed = 1, Waiting = 2 };

    DownloadLogPages(core::ProgramContext& ctx, update::MainWindowView& view) : ctx_(ctx), view_(view) {}

    // Opens the written page in the browser pane; without it the page is shown from its text.
    std::function<void(const QUrl&)> navigate;

    // Builds recentdown.htm in the data folder and shows it. Mode 0: the latest `count` downloaded chapters, or
    // with count 0 those downloaded on `day`; mode 1 the failed, mode 2 the waiting chapters (latest 1000).
    // Returns the page's path.
    QString ViewRecentDown(const QString& caption, const QDate& day, int count, int mode);

    // The menu entries of the log submenu.
    void mnuDownToday() { ViewRecentDown(QStringLiteral("今日"), QDate::currentDate(), 0, Downloaded); }
    void mnuDownYesterday() { ViewRecentDown(QStringLiteral("昨日"), QDate::currentDate().addDays(-1), 0, Downloaded); }
    void mnuDownBefDay() { ViewRecentDown(QStringLiteral("前日"), QDate::currentDate().addDays(-2), 0, Downloaded); }
    void mnuDownLatest(int count)
    {
        ViewRecentDown(QStringLiteral("最近") + QString::number(count) + QStringLiteral("章"), QDate(), count,
                       Downloaded);
    }
    void mnuDownWait() { ViewRecentDown(QStringLiteral("待下载章节"), QDate(), 0, Waiting); }
    void mnuDownError() { ViewRecentDown(QStringLiteral("下载失败章节"), QDate(), 0, Failed); }

private:
    core::ProgramContext& ctx_;
    update::MainWindowView& view_;
};

} // namespace download
