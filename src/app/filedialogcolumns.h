// Qt's file dialog lists sizes and dates in the system locale Qt read, and the web engine's libraries make Qt read
// it before main() can name Chinese: under LANG=C.UTF-8 a Chinese dialog said "276 bytes" and "15 Dec 2026 01:22:07".
// The dialog's size and date columns are given in Chinese whatever the locale, and the size, type and date columns
// are wide enough for what they show.
#pragma once

class QFileDialog;

namespace app {

class FileDialogColumns
{
public:
    // Once per dialog, before it first shows (a dialog of the desktop's own is left alone).
    static void apply(QFileDialog* dialog);
};

} // namespace app
