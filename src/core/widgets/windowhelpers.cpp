/*
 * Helpers shared by the windows: list lookup, placeholder colouring, button names and fonts, path
 * and text trimming, modal dialogs, file choosers and colour conversion. The four choosers all go
 * through runFileDialog, which gets the start folder from DialogFolders, runs the dialog and
 * reports an accepted choice back under the same purpose. A cancelled chooser gives an empty
 * result. ColorToHtml and HtmlToColor are inverses for colours from 0 to 16777215, the latter
 * reading each pair of digits with HexToLong.
 */
#include "core/widgets/windowhelpers.h"

#include "core/system/dialogfolders.h"
#include "core/tasks/task.h"
#include "core/widgets/keyboardaccess.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>

#include <algorithm>

namespace core::widgets {

// Ignores case and returns the first match, so of two equal entries the upper one wins; -1 when
// there is none. The overloads below collect their item texts and end here, so all three match
// alike.
int ListIndexOf(const QString& text, const QStringList& entries)
{
    for (int i = 0; i < entries.size(); ++i) {
        if (entries.at(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int ListIndexOf(const QString& text, const QComboBox* box)
{
    QStringList entries;
    for (int i = 0; i < box->count(); ++i)
        entries << box->itemText(i);
    return ListIndexOf(text, entries);
}

int ListIndexOf(const QString& text, const QListWidget* list)
{
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries << list->item(i)->text();
    return ListIndexOf(text, entries);
}

namespace {
// Merging a format that holds only a foreground leaves font, weight and the rest of the span as
// they were. The box's own cursor moves along and ends up selecting the span.
void colourSpan(QTextEdit* box, int start, int length, const QColor& colour)
{
    QTextCursor c(box->document());
    c.setPosition(start);
    c.setPosition(start + length, QTextCursor::KeepAnchor);
    QTextCharFormat f;
    f.setForeground(colour);
    c.mergeCharFormat(f);
    box->setTextCursor(c);
}
} // namespace

void HighlightPlaceholders(QTextEdit* box)
{
    const QString text = box->toPlainText();
    if (text.isEmpty())
        return;
    // Black goes on first, so that text which is no longer a placeholder loses its red before the
    // loop paints the present ones. The first character has its own step at the end.
    colourSpan(box, 1, int(text.size()) - 1, Qt::black);
    int open = int(text.indexOf(QStringLiteral("[[")));
    while (open >= 0) {
        const int close = int(text.indexOf(QStringLiteral("]]"), open + 2));
        if (close < 0)
            return;
        // The span takes in both pairs of brackets: in "ab[[x]]c" open is 2 and close is 5, so 5
        // characters from position 2 turn red.
        colourSpan(box, open, close + 2 - open, Qt::red);
        open = int(text.indexOf(QStringLiteral("[["), close + 2));
    }
    // Comes last, so the box is left with its cursor on the first character and not on the last
    // placeholder.
    colourSpan(box, 0, 1, text.startsWith(QStringLiteral("[[")) ? Qt::red : Qt::black);
}

// Gives buttons without a caption a name for screen readers. A name already set or a visible text
// wins; otherwise the default action's text is tried, then that action's tooltip, then the
// button's own. A button with none of these stays unnamed.
void NameUncaptionedButtons(QWidget* root)
{
    if (!root)
        return;
    // The mnemonic sign is no part of a spoken name, and a text of only "&" or blanks counts as
    // empty.
    const auto strip = [](QString text) { return text.remove(QLatin1Char('&')).trimmed(); };
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (!button->accessibleName().isEmpty() || !strip(button->text()).isEmpty())
            continue;
        QString name;
        if (auto* tool = qobject_cast<QToolButton*>(button); tool && tool->defaultAction()) {
            name = strip(tool->defaultAction()->text());
            if (name.isEmpty())
                name = tool->defaultAction()->toolTip();
        }
        if (name.isEmpty())
            name = button->toolTip();
        if (!name.isEmpty())
            button->setAccessibleName(name);
    }
}

void SetFormFont(QWidget* form)
{
    QFont font(QStringLiteral("宋体"), 9);
    // Debian has no SimSun; the CJK sans face stands in with the same size.
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Zen Hei")});
    form->setFont(font);
    // A child with a font of its own does not take the form's, so each one is set directly. The
    // children must exist by the time of the call.
    for (QWidget* child : form->findChildren<QWidget*>())
        child->setFont(font);
    PrepareForKeyboard(form);
}

// theDir must end with its separator, as the folder name is joined straight on: with "/p/" and
// "img", "/p/images/a.png" becomes "/p/img/a.png". An empty folder name leaves the HTML as it is.
QString ResolveImagesPath(const QString& html, const QString& theDir, const QString& imagesFolderName)
{
    if (imagesFolderName.isEmpty())
        return html;
    QString out = html;
    out.replace(theDir + QStringLiteral("images"), theDir + imagesFolderName, Qt::CaseSensitive);
    return out;
}

QString TrimNull(const QString& text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

QString AddBackslash(const QString& path)
{
    // An empty path stays empty and does not become the root "/"; BrowseForFolder relies on this
    // to pass on a cancelled choice.
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    return path + QLatin1Char('/');
}

void ExecModal(QDialog& dialog)
{
    if (!core::TaskLoop::suspends()) {
        dialog.exec();
        return;
    }
    core::TaskLoop closed;
    // Connected before the dialog shows, so that no finish can come before the loop listens for
    // it.
    QObject::connect(&dialog, &QDialog::finished, &closed, &core::TaskLoop::quit);
    // Has to be set before show(): a change of modality takes no effect on a window already
    // visible.
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    closed.exec();
}

QMessageBox::StandardButton AskAsWritten(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                         const QString& text, QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, buttons, parent);
    // Markup in the text, such as a file name with angle brackets, is shown as typed instead of
    // being rendered.
    box.setTextFormat(Qt::PlainText);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    box.exec();
    return box.standardButton(box.clickedButton());
}

namespace {

// The files of several names typed together into the name field ("a.txt" "b.png", as Qt writes a selection too), in
// the order typed, each whole, then any other file chosen. Qt's dialog answers only with the files its list could
// select (those of the chosen filter), though each typed name names a file, and lets a typed name that is not there
// pass without a word: such a name is kept, for the caller to name (a folder is not a file). A typed name with its
// folder stays in that folder. A bare name is one of the dialog's folder, unless the dialog wrote it there itself for
// a selected file of another folder (it writes selections as bare names): then it is that file.
QStringList withTypedNames(const QFileDialog& dialog, const QStringList& selected)
{
    const auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!field)
        return selected;
    static const QRegularExpression quoted(QStringLiteral("\"([^\"]+)\""));
    QStringList out;
    QStringList unused;
    // Made absolute so that they compare equal to the paths built from the typed names below.
    for (const QString& path : selected)
        unused << QFileInfo(path).absoluteFilePath();
    // A single name typed without quotes matches nothing here, so the result is then just the
    // dialog's selection.
    for (auto it = quoted.globalMatch(field->text()); it.hasNext();) {
        const QString name = it.next().captured(1);
        QFileInfo file(QDir::isAbsolutePath(name) ? name : dialog.directory().filePath(name));
        // Only a bare name missing from the dialog's folder is looked up in the selection: "a.txt"
        // typed in /d, with /e/a.txt selected, becomes /e/a.txt.
        if (!file.exists() && !QDir::isAbsolutePath(name)) {
            const auto chosen = std::find_if(unused.cbegin(), unused.cend(),
                                             [&](const QString& path) { return QFileInfo(path).fileName() == name; });
            if (chosen != unused.cend())
                file = QFileInfo(*chosen);
        }
        const QString path = file.absoluteFilePath();
        // A name typed twice is taken once.
        if (file.isDir() || out.contains(path))
            continue;
        out << path;
        unused.removeOne(path);
    }
    return out + unused;
}

// What the static QFileDialog functions do, with the start folder and the purpose set: the dialog runs its own loop.
QStringList runFileDialog(QWidget* owner, core::DialogFolders& folders, const QString& purpose, const QString& title,
                          const QString& filter, const QString& proposed, QFileDialog::FileMode mode,
                          const QString& saveName = QString(), bool confirmOverwrite = true)
{
    QFileDialog dialog(owner, title, folders.startFolder(purpose, proposed), filter);
    dialog.setProperty(kDialogPurpose, purpose);
    dialog.setFileMode(mode);
    if (mode == QFileDialog::Directory)
        dialog.setOption(QFileDialog::ShowDirsOnly);
    // A null saveName means an open dialog; any other, even an empty one, switches to saving.
    if (!saveName.isNull()) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !confirmOverwrite);
        dialog.selectFile(saveName);
    }
    // On cancel the folder store is not told, so only accepted choices reach it.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen =
        mode == QFileDialog::ExistingFiles ? withTypedNames(dialog, dialog.selectedFiles()) : dialog.selectedFiles();
    if (!chosen.isEmpty())
        folders.chosen(purpose, chosen.first(), mode == QFileDialog::Directory);
    return chosen;
}

} // namespace

QString ChooseOpenFile(QWidget* owner, core::DialogFolders& folders, const QString& purpose, const QString& title,
                       const QString& filter, const QString& proposed)
{
    return runFileDialog(owner, folders, purpose, title, filter, proposed, QFileDialog::ExistingFile).value(0);
}

QStringList ChooseOpenFiles(QWidget* owner, core::DialogFolders& folders, const QString& purpose, const QString& title,
                            const QString& filter, const QString& proposed)
{
    return runFileDialog(owner, folders, purpose, title, filter, proposed, QFileDialog::ExistingFiles);
}

QString ChooseSaveFile(QWidget* owner, core::DialogFolders& folders, const QString& purpose, const QString& title,
                       const QString& name, const QString& filter, bool confirmOverwrite)
{
    // A null name would make runFileDialog open instead of save, so it is swapped for one that is
    // not null.
    return runFileDialog(owner, folders, purpose, title, filter, QString(), QFileDialog::AnyFile,
                         name.isNull() ? QStringLiteral("") : name, confirmOverwrite)
        .value(0);
}

QString BrowseForFolder(QWidget* owner, core::DialogFolders& folders, const QString& purpose, const QString& title,
                        const QString& proposed)
{
    return AddBackslash(
        runFileDialog(owner, folders, purpose, title, QString(), proposed, QFileDialog::Directory).value(0));
}

// Red sits in the lowest byte and blue in the highest, the reverse of the HTML order: 33023 is 255
// + 128 * 256, so red is FF, green 80, blue 00, giving "#FF8000".
QString ColorToHtml(long color)
{
    const long red = color % 256;
    const long green = (color / 256) % 256;
    const long blue = color / 65536;
    auto hex = [](long v) { return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper(); };
    return QLatin1Char('#') + hex(red) + hex(green) + hex(blue);
}

long HtmlToColor(const QString& html)
{
    QString digits = html;
    if (digits.startsWith(QLatin1Char('#')))
        digits.remove(0, 1);
    digits = digits.toUpper();
    long value = 0;
    long factor = 1;
    for (int i = 0; i < digits.size(); i += 2) {
        // The first pair weighs 1, the next 256, then 65536, so "#FF8000" gives 255 + 128 * 256 =
        // 33023. A pair that is not hexadecimal adds 0 and the others still count.
        value += HexToLong(digits.mid(i, 2)) * factor;
        factor *= 256;
    }
    return value;
}

// Adds up from the last digit: "1F" is 15 * 1 + 1 * 16 = 31. Either case is accepted; one foreign
// character makes the whole result 0, and an empty text gives 0 too, so 0 does not tell bad input
// from a real zero.
long HexToLong(const QString& hex)
{
    if (hex.size() > 255)
        return 0;
    static const QString digits = QStringLiteral("0123456789ABCDEF");
    long value = 0;
    long power = 1;
    for (qsizetype i = hex.size() - 1; i >= 0; --i) {
        const qsizetype d = digits.indexOf(hex.at(i).toUpper());
        if (d < 0)
            return 0;
        value += long(d) * power;
        power *= 16;
    }
    return value;
}

} // namespace core::widgets
