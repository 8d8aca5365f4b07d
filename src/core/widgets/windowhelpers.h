// Small routines the windows share: list look-up, placeholder colouring, the dialog font, colours, paths.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

class QComboBox;
class QDialog;
class QListWidget;
class QTextEdit;
class QWidget;

namespace core {
class DialogFolders;
}

namespace core::widgets {

// Index (from 0) of the first entry equal to text without regard to letter case; -1 when none.
int ListIndexOf(const QString& text, const QStringList& entries);
int ListIndexOf(const QString& text, const QComboBox* box);
int ListIndexOf(const QString& text, const QListWidget* list);

// Colours every "[[...]]" span red and the rest black; an unclosed "[[" ends the colouring where it stands.
void HighlightPlaceholders(QTextEdit* box);

// The program's dialog font ("宋体", 9 points) for the window and every child.
void SetFormFont(QWidget* form);

// Gives every button under root that shows no caption (a toolbar button with only its picture, a colour swatch) an
// accessible name: its action's caption or tool tip, else its own tool tip, so a screen reader can say what it does.
// Buttons with a caption or a name of their own are left as they are.
void NameUncaptionedButtons(QWidget* root);

// theDir + "images" replaced by theDir + imagesFolderName (unchanged when the folder name is empty).
QString ResolveImagesPath(const QString& html, const QString& theDir, const QString& imagesFolderName);

// The text before its first NUL character.
QString TrimNull(const QString& text);

// The path with a trailing "/" when it is not empty and does not end with one.
QString AddBackslash(const QString& path);

// Shows the dialog application-modal and returns once it is closed. Asked from a task (a run), the task waits for the
// answer without a loop of its own; elsewhere the dialog turns its own loop (exec).
void ExecModal(QDialog& dialog);

// A message box whose text shows as written: what it quotes (a folder, a file name, a title) is never read as markup.
// The answer given.
QMessageBox::StandardButton AskAsWritten(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                         const QString& text, QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// The file and folder choosers. Each starts where the user last chose for the same purpose (a short name the callers
// of one kind of choice share, e.g. "cover"), else in `proposed` when that is one of the user's folders, else in the
// documents folder, never in the data folder (core::DialogFolders); what the user chooses is noted for the next
// time. Cancel gives "" (or no names). The dialog carries the purpose in the property kDialogPurpose.
inline constexpr char kDialogPurpose[] = "pelvoraDialogPurpose";
QString ChooseOpenFile(QWidget* owner, core::DialogFolders& folders, const QString& purpose, const QString& title,
                       const QString& filter, const QString& proposed = QString());
// Every file chosen, each by its whole path (names typed together may come from several folders). A typed name that
// is not there is returned too, for the caller to name: the dialog itself lets it pass without a word.
QStringList ChooseOpenFiles(QWidget* owner, core::DialogFolders& folders, const QString& purpose, const QString& title,
                            const QString& filter, const QString& proposed = QString());
// `name`: the file name offered, in the start folder.
QString ChooseSaveFile(QWidget* owner, core::DialogFolders& folders, const QString& purpose, const QString& title,
                       const QString& name, const QString& filter, bool confirmOverwrite = true);
// The chosen folder ends with "/".
QString BrowseForFolder(QWidget* owner, core::DialogFolders& folders, const QString& purpose, const QString& title,
                        const QString& proposed = QString());

// Colours are 0x00BBGGRR numbers; HTML colours "#RRGGBB" in upper case.
QString ColorToHtml(long color);
long HtmlToColor(const QString& html);
// Value of hexadecimal digits; 0 for any text that is not hexadecimal or longer than 255 characters.
long HexToLong(const QString& hex);

} // namespace core::widgets
