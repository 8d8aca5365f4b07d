// Moving one novel: into another category (or to the root), or before another novel of its own category.
#pragma once

#include <QDialog>

#include <optional>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QWidget;

namespace core {
class ProgramContext;
}

namespace library {

class LibraryCommands;

class frmTypeMove : public QDialog
{
    Q_OBJECT
public:
    // code: the novel's category ("" under the root).
    frmTypeMove(core::ProgramContext& ctx, LibraryCommands& commands, const QString& novelId, const QString& code,
                QWidget* parent = nullptr);

    // Shows the dialog modally: the chosen key after OK, nothing after Cancel or the close box.
    static std::optional<QString> ask(core::ProgramContext& ctx, LibraryCommands& commands, const QString& novelId,
                                      const QString& code, QWidget* parent = nullptr);

    QRadioButton *optType0, *optType1;
    QWidget *fra1, *fra2;
    QTreeWidget* tvwBar;
    QLineEdit* txtBook;
    QTreeWidget* lstViewBook;
    QPushButton *cmdOK, *cmdCancel;
    // After OK: the chosen tree key, or "小说" + the novel it was put before.
    QString result() const { return result_; }

public slots:
    void cmdOK_Click();
    void FillNovelList();

private:
    core::ProgramContext& ctx_;
    LibraryCommands& commands_;
    const QString novelId_;
    const QString code_;
    QString result_;
};

} // namespace library
