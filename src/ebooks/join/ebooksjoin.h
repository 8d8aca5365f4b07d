// The e-book and bookcase commands on the main window: the bookcase window and the text e-book of the selected
// novel, each joined to its menu entry by name.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace core {
class ProgramContext;
}
namespace mainwindow {
class BookWindow;
}

namespace ebooks {

class EbooksJoin : public QObject
{
    Q_OBJECT
public:
    // join: the window's joining of a command name with its handler.
    EbooksJoin(core::ProgramContext& ctx, mainwindow::BookWindow& book, QWidget* window,
               const std::function<void(const QString&, std::function<void()>)>& join);

    void mnuMyBooks_Click();
    void mnuBookTxt_Click();
    void mnuBookDoc_Click();
    void mnuBookText2_Click();
    void mnuVolText2_Click();

    // Asks for the export folder; "" when cancelled. Tests replace it.
    std::function<QString()> chooseFolder;

    // The selection's novel when an e-book can be made of it; otherwise the refusal is shown and "" returned.
    QString PrepareEbook();
    // The category code of the selection: the category node's own, a novel's parent's, "" for the root.
    QString GetSelectedCategoryCode() const;
    void EndEbook();

private:
    // Runs one export of the selected novel inside PrepareEbook and EndEbook.
    bool makeTextBook(int mode, const QString& folder, QString* file);

    core::ProgramContext& ctx_;
    mainwindow::BookWindow& book_;
    QWidget* window_;
};

} // namespace ebooks
