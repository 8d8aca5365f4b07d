// The chapter properties dialog: adds a chapter at the end of the open novel, inserts one before the chosen
// chapter, or edits a chapter's title and address; it can search the web for a chapter's address.
#pragma once

#include "core/storage/novelrecord.h"
#include "core/net/fetchresult.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <optional>

class QLineEdit;
class QNetworkAccessManager;
class QPushButton;

namespace core {
class ProgramContext;
}

namespace chapters {

class ChapterCommands;
class ChapterSearch;

class frmAddContent : public QDialog
{
    Q_OBJECT
public:
    enum class Mode { Add, Insert, Edit };

    // position: the list position of the chapter the insert goes before or the edit changes (from 1).
    frmAddContent(core::ProgramContext& ctx, ChapterCommands& commands, QNetworkAccessManager& nam, Mode mode,
                  int position, QWidget* parent = nullptr);
    ~frmAddContent() override;

    // Shows the dialog modally: the chapter as stored after OK, nothing after Cancel or the close box.
    static std::optional<core::ChapterRecord> ask(core::ProgramContext& ctx, ChapterCommands& commands,
                                                  QNetworkAccessManager& nam, Mode mode, int position,
                                                  QWidget* parent = nullptr);

    QLineEdit *txtTitle, *txtUrl;
    QPushButton *cmdFind, *cmdOK, *cmdCancel;

    core::ChapterRecord CurContent;
    QString NovelName;
    Mode mode() const { return mode_; }
    ChapterSearch& search() { return *search_; }
    // Shows the search results and returns the chosen address (empty when none was taken). The chooser by default.
    // Called when the engine's answer has come; the search itself runs while the dialog stays live.
    std::function<QString(const QStringList& urls, const QStringList& titles)> chooseResult;

    bool CheckInput();

public slots:
    void cmdOK_Click();
    void cmdFind_Click();
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setBusy(bool busy);
    void showSearchResult(const update::FetchResult& result);
    core::ProgramContext& ctx_;
    ChapterCommands& commands_;
    Mode mode_;
    int position_;
    ChapterSearch* search_;
    QString searchedTitle_; // the title box as the running search took it
};

} // namespace chapters
