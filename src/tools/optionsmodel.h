// The options dialog without its widgets: the settings block shown as control values (with the repairs made while
// loading), the checks of the entries, storing them with the outside effects, and the chapter template reload.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

namespace core {
class ProgramContext;
}

namespace tools {

class DesktopEntries;

// What the dialog's controls hold.
struct OptionsForm
{
    QMap<QString, bool> flags; // check boxes by their setting key
    double NovelConnTimeOut = 0;
    double MultGetNums = 0;
    double LinkDepth = 0;
    double ListPerLineNums = 0;
    double DelayTime = 0;
    QStringList styles;     // entries of the style list
    QString ArticleStyle;   // the style list's text ("" when nothing is selected)
    int intervalIndex = -1; // -1: no entry selected
    QStringList charsets;   // entries of the language list
    int charsetIndex = -1;  // -1: no entry selected
    QString NovelChmPath;
    QString chmAuthor;
    QString OtherEditor;
    QString notifyAtLoad; // bIsNotify when the dialog loaded
};

// A refused entry: its message, the control that takes the focus and whether the last page is turned to first.
struct OptionsComplaint
{
    QString message;
    QString control; // object name of the control
    bool turnToOtherPage = false;
    bool ok() const { return message.isEmpty(); }
};

struct SpinRange
{
    const char* key;
    int min;
    int max;
    const char* messageStart; // the complaint before "<min>与<max>之间"
};

class OptionsModel
{
public:
    explicit OptionsModel(core::ProgramContext& ctx);

    // The flag keys in the order of the dialog's pages.
    static const QStringList& flagKeys();
    // The check-box caption of a flag.
    static QString flagCaption(const QString& key);
    static const SpinRange& range(const QString& key);
    static QStringList intervalEntries();
    // The entry of a stored interval: exactly "30" the second; another number the nearest of minutes/60 + 1 (a half
    // to the even one); "0" or no number the first; -1 when that falls outside the eight entries.
    static int intervalIndexOf(const QString& minutes);
    static QString intervalMinutes(int index);

    // Reloads the user page styles and shows the settings; repairs non-numbers and too large counts in the block.
    OptionsForm LoadOptions();
    // The first refused entry, in the dialog's order; an empty complaint when all are acceptable.
    OptionsComplaint CheckOptions(const OptionsForm& form) const;
    // Stores the form in the settings block, applies the tray, autostart and browser-entry options and writes the
    // 36 keys to book.ini. False (reason in *error) when book.ini or an outside entry could not be written; every
    // other step is done all the same.
    bool SaveOptions(const OptionsForm& form, QString* error = nullptr);
    // ArticleTemplate from the template of ArticleStyle; unchanged for a style that is not found. One the writers
    // cannot read back gives way to the built-in template, and the user is told.
    void ReloadArticleTemplate();

    // The main window's tray icon (set by the window).
    std::function<void()> addTrayIcon;
    std::function<void()> removeTrayIcon;
    // Autostart and the hand-off launcher; null leaves them alone.
    DesktopEntries* entries = nullptr;

private:
    core::ProgramContext& ctx_;
};

} // namespace tools
