#include "library/ui/frmfilter.h"

#include "core/programcontext.h"
#include "core/widgets/windowhelpers.h"
#include "library/librarycommands.h"
#include "library/ui/dialogbuttons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace library {

frmFilter::frmFilter(core::ProgramContext& ctx, LibraryCommands& commands, QWidget* parent)
    : QDialog(parent), commands_(commands)
{
    setWindowTitle(QStringLiteral("总体过滤设置"));
    auto* main = new QVBoxLayout(this);
    auto* intro =
        new QLabel(QStringLiteral("在这里您可以进行总体过滤设置，凡符合过滤标题或过滤链接的内容都不下载"), this);
    intro->setWordWrap(true);
    main->addWidget(intro);
    lblTitle = new QLabel(
        QStringLiteral("需要过滤的链接标题，用||分隔；如果是正则表达式，表达式左边加上[[，右边加上]]"), this);
    txtTitle = new QPlainTextEdit(ctx.FilterTitles, this);
    lblUrl = new QLabel(QStringLiteral("需要过滤的链接网址，用||分隔；如果是正则表达式，表达式左边加上[[，右边加上]]"),
                        this);
    txtUrl = new QPlainTextEdit(ctx.FilterUrls, this);
    for (QWidget* w : std::initializer_list<QWidget*>{lblTitle, txtTitle, lblUrl, txtUrl})
        main->addWidget(w);
    main->addLayout(DialogButtons::row(this, {{QStringLiteral("确定"), &cmdOK}, {QStringLiteral("取消"), &cmdCancel}}));
    resize(560, 420);
    connect(cmdOK, &QPushButton::clicked, this, &frmFilter::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    core::widgets::SetFormFont(this);
}

void frmFilter::cmdOK_Click()
{
    // A list that could not be written keeps the dialog open with what was typed.
    if (commands_.saveFilters(txtTitle->toPlainText(), txtUrl->toPlainText()))
        accept();
}

} // namespace library
