// "电子书面板设置": the viewer options of the compiled e-books (tabs, toolbar buttons, window position), the Chm
// section of the settings. OK stores all of them at once; Cancel and the close box store nothing.
#pragma once

#include <QDialog>
#include <QHash>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace core {
class ProgramContext;
}

namespace ebooks {

class frmChmSet : public QDialog
{
    Q_OBJECT
public:
    explicit frmChmSet(core::ProgramContext& ctx, QWidget* parent = nullptr);

    // By setting name: chmList ... chmBookmark for the boxes, chmHomeUrl ... chmJump2Url for the texts.
    QHash<QString, QCheckBox*> checks;
    QHash<QString, QLineEdit*> texts;
    QPushButton *cmdOK, *cmdCancel;

    void ShowChmSettings();
    // False when book.ini could not be written (reported).
    bool SaveChmSettings();

private:
    core::ProgramContext& ctx_;
};

} // namespace ebooks
