// The program's own help window: the help file's contents tree beside its pages, read from the compiled file in
// process, so help shows where no outside help viewer is installed. Links between pages stay in the window; web
// addresses go to the desktop's browser.
#pragma once

#include "ebooks/helpbook.h"

#include <QTextBrowser>
#include <QWidget>

class QCheckBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace core {
class ProgramContext;
}

namespace ebooks {

class HelpBrowser : public QTextBrowser
{
public:
    HelpBrowser(const HelpBook& book, QWidget* parent);
    QVariant loadResource(int type, const QUrl& name) override;
    // "help:/page" for a page of the book.
    static QUrl pageUrl(const QString& page, const QString& fragment = QString());
    static QString scheme() { return QStringLiteral("help"); }

private:
    const HelpBook& book_;
};

class frmHelp : public QWidget
{
    Q_OBJECT
public:
    // A window of owner's (one over a modal dialog stays usable), closed and deleted with it.
    frmHelp(core::ProgramContext& ctx, QWidget* owner);

    // Shows the topic of the program's help file ("" for its start page): with the desktop's viewer when the user
    // prefers that and the viewer takes the file, else in owner's help window (made when missing, brought forward).
    // Returns the window shown; nullptr when the file cannot be read (said in a message), or when it went to the
    // desktop's viewer (whose failure, learnt later, still opens the window).
    static frmHelp* ShowHelp(core::ProgramContext& ctx, QWidget* owner, const QString& topic = QString());
    // Shows a compiled help file (the help, an e-book) in owner's help window for that file, made when missing;
    // nullptr when the file cannot be read (said in a message naming it).
    static frmHelp* ShowBook(core::ProgramContext& ctx, QWidget* owner, const QString& path,
                             const QString& topic = QString());

    bool openFile(const QString& path);
    // A page of the book, "page#fragment" allowed; the start page for "" or a page the book lacks.
    void showTopic(const QString& topic);
    QString currentPage() const;

    QWidget* buttonRow = nullptr;
    QTreeWidget* tvwContents = nullptr;
    HelpBrowser* webHelp = nullptr;
    QCheckBox* chkDesktopViewer = nullptr;

private:
    void fillContents();
    void selectTopic(const QString& page);
    void linkClicked(const QUrl& url);
    void openWithDesktop();

    core::ProgramContext& ctx_;
    HelpBook book_;
    QString path_;
};

} // namespace ebooks
