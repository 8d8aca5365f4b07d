// Access keys for buttons and menu entries. A caption that names none gets one the way Chinese desktop programs
// write it: the letter in brackets after the text, "删除(&D)", before a trailing "..." ("浏览(&B)..."). The letter is
// the initial of the caption's meaning in English where a word of it is known ("删除" Delete, "浏览" Browse), else
// a letter the caption holds ("导入chm文件"), else the first free one; each letter is used once in a window's
// buttons and once in a menu, as far as letters last.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QAbstractButton;
class QAction;
class QMenu;
class QWidget;

namespace core::widgets {

// The caption's access key in upper case ("删除(&D)" → 'D', "&Open" → 'O'), or a null QChar ("A && B" has none).
QChar MnemonicOf(const QString& caption);
// The caption as read without its access key: "删除(&D)..." → "删除...", "&Open" → "Open", "A && B" → "A & B".
QString PlainCaption(const QString& caption);
// The caption with letter as its access key, in brackets before a trailing ellipsis or colon.
QString WithMnemonic(const QString& caption, QChar letter);
// The letters that suit a caption, best first, before the letters every caption may take.
QString SuitableLetters(const QString& caption);
// The captions, in order, each given an access key where it has none; letters in taken and those the captions
// already use are not given again. A caption of one known word claims its letter first (the buttons that end a
// dialog before the others), so 确定, 取消 and 退出 have the same key in every window. A caption that is empty, that
// holds no letter or word of its own ("...", which would read "(B)..."), or for which no letter is left, stays as it
// is. A caption ending in a bare "(X)" gets that letter marked.
QStringList GiveMnemonics(const QStringList& captions, const QString& taken = {});

// The window's push buttons, captioned tool buttons, check boxes and radio boxes (hidden ones too, in their place) and
// its menu bar's titles, which share the window's Alt keys; buttons on different pages of a tab or stack control,
// which never show together, may share a letter (a hidden button's key does nothing). A button keeps a letter it was
// given before while that letter is free, so its key stays when the window is shown again with another caption.
void GiveWindowMnemonics(QWidget* window);
// The pages of tab and stack controls the control stands on inside its window, outermost first.
QList<QWidget*> PagesOf(const QWidget* control);
// Whether two controls of a window can show at once: neither stands on a page that hides the other.
bool ShowTogether(const QWidget* a, const QWidget* b);
// A menu's entries (submenus included) that have none.
void GiveMenuMnemonics(QMenu* menu);
// Sets a button's caption; a caption without access key keeps the letter the button had.
void SetCaption(QAbstractButton* button, const QString& text);
// Sets a menu entry's caption ("暂停" becoming "继续"); a caption without access key keeps the entry's letter.
void SetCaption(QAction* entry, const QString& text);

} // namespace core::widgets
