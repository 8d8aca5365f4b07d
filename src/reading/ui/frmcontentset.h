// The reading style dialog "阅读设置": background, fonts, colours, line height, scrolling and the boss key, with a
// preview and named schemes; OK stores them and rebuilds the style sheet and the reading script.
#pragma once

#include "reading/readingstyle.h"

#include <QColor>
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTextEdit;

namespace reading {

class frmContentSet : public QDialog
{
    Q_OBJECT
public:
    // The values shown and stored are those of pages of `look`.
    frmContentSet(core::ProgramContext& ctx, QWidget* parent, PageLook look);
    // On the look of the pages the active chapter template makes.
    explicit frmContentSet(core::ProgramContext& ctx, QWidget* parent = nullptr);

    // Shows the dialog modally on the look of the page the pane shows (`shown`, its address): true when OK stored
    // the style, false after Cancel, Esc or the close box.
    static bool ask(core::ProgramContext& ctx, QWidget* parent, const QUrl& shown);

    // The values the controls hold now.
    StyleValues values() const;
    // Colour choosers (tests replace them): an invalid colour is a cancelled choice.
    std::function<QColor(const QColor& initial)> chooseColour;
    std::function<QString()> choosePicture;

    QComboBox* cboShowType = nullptr;
    QComboBox* cboBgImg = nullptr;
    QComboBox* cboScrollSpeed = nullptr;
    QComboBox* cboLineHeight = nullptr;
    QComboBox* cboBossKey = nullptr;
    QComboBox* cboFontName = nullptr;
    QComboBox* cboFontSize = nullptr;
    QComboBox* cboTitleFontName = nullptr;
    QComboBox* cboTitleFontSize = nullptr;
    QCheckBox* chkFontBold = nullptr;
    QCheckBox* chkFontItalic = nullptr;
    QPushButton* lblBgColor = nullptr;
    QPushButton* lblFontColor = nullptr;
    QTextEdit* rtBoxContent = nullptr;
    QLabel* Picture1 = nullptr;

    void lblBgColor_Click();
    void lblFontColor_Click();
    void cboBgImg_Click();
    void cmdBgImgSel_Click();
    void cboShowType_Click();
    void cmdSave_Click();
    void cmdDel_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

private:
    void Form_Load();
    void showValues(const StyleValues& v);
    void updatePreview();
    void setSwatch(QPushButton* swatch, const QColor& colour);
    // Chooses the entry equal to the text (letter case ignored); a font the system lacks is added, so OK keeps it.
    static void choose(QComboBox* box, const QString& text, bool addMissing = false);

    core::ProgramContext& ctx_;
    ReadingStyle style_;
    PageLook look_;
    QColor bgColour_;
    QColor fontColour_;
};

} // namespace reading
