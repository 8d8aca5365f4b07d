// The chooser of chapter-search results: one row per result with a title; OK (or a double-click) takes the address
// of the selected row.
#pragma once

#include <QDialog>
#include <QStringList>

class QTreeWidget;

namespace core {
class ProgramContext;
}

namespace chapters {

class ContentUrlChooser : public QDialog
{
    Q_OBJECT
public:
    ContentUrlChooser(core::ProgramContext& ctx, const QStringList& urls, const QStringList& titles,
                      QWidget* parent = nullptr);

    QTreeWidget* ListView1;
    QString chosenUrl() const { return chosen_; }

public slots:
    void cmdOK_Click();

private:
    core::ProgramContext& ctx_;
    QString chosen_;
};

} // namespace chapters
