// 关于: the about box: a picture filling the window, the version and the maker's contact data. A click on the
// picture, the version or the maker's name, or Esc, closes it; the home page opens in the browser and the Email line
// in the mail program, by a click or, as Tab stops, by Enter or Space.
#pragma once

#include <QDialog>

#include <functional>

class QLabel;

namespace core {
class ProgramContext;
}

namespace mainwindow {

class frmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit frmAbout(core::ProgramContext& ctx, QWidget* parent = nullptr);

    QWidget* Pic = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblLeftHomePage = nullptr;
    QLabel* lblHomePage = nullptr;
    QLabel* lblPhone = nullptr;
    QLabel* lblRight = nullptr;

    void lblHomePage_Click();
    // The Email line: a link too, to the maker's address.
    void lblPhone_Click();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    core::ProgramContext& ctx_;
};

} // namespace mainwindow
