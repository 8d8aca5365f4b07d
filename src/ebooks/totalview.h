// The library overview page totalview.htm: one table with a section per category (and one for the novels without
// one), a row per novel with its chapter count, state, word sum and the size of its chapter folder.
#pragma once

#include <QString>

#include <functional>

namespace core {
class ProgramContext;
}

namespace ebooks {

class TotalView
{
public:
    // status: the main window's first status panel; yield: a turn of the event loop.
    TotalView(core::ProgramContext& ctx, std::function<void(const QString&)> status = {},
              std::function<void()> yield = {});

    // Builds the page and writes it to <data>/totalview.htm; the page's path, or "" when it could not be written
    // (the reason went to the message sink).
    QString Write();
    // The page's text.
    QString Build();

    // 1000 -> "1000", 1001 -> "1,001", 1234567 -> "1,234,567".
    static QString FormatCount(qint64 n);
    // Bytes in the folder and all folders below it; -1 when the folder does not exist.
    static qint64 FolderSize(const QString& folder);

private:
    core::ProgramContext& ctx_;
    std::function<void(const QString&)> status_;
    std::function<void()> yield_;
};

} // namespace ebooks
