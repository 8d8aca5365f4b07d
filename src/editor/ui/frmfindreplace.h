// The HTML editor's find-and-replace dialog: on the design tab it searches the document through the design script,
// on the source tab the source box's text by position. The last find and replace texts are the program's.
#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace editor {

class frmHtmlEdit;

class frmFindReplace : public QDialog
{
    Q_OBJECT
public:
    explicit frmFindReplace(frmHtmlEdit& editor);

    QLineEdit *txtFindText, *txtReplaceText;
    QCheckBox *chkMatchCase, *chkMatchWord;
    QPushButton *cmdFind, *cmdReplace, *cmdReplaceAll, *cmdCancel;

    bool CheckFindText();
    int GetFindFlags() const;
    void FindNext();
    void cmdReplace_Click();
    void cmdReplaceAll_Click();
    // True when no design-view search started here is still waiting for its result.
    bool isIdle() const { return waiting_ == 0; }

    void done(int result) override;

private:
    void findInDesign();
    void findInSource();
    void call(const QString& script, std::function<void(const QVariant&)> then);

    frmHtmlEdit& editor_;
    int waiting_ = 0;
};

} // namespace editor
