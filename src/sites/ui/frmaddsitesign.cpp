/*
 * Lets the user fill in one rule set and puts it into the caller's list. A single index from 0 to
 * FieldCount - 1 ties everything together: label i, box i and record field i belong to the same
 * value, so the three orders must agree. The constructor builds the boxes and, for an edit, loads
 * them from the row; OK runs the list's input check and only then writes all the boxes back as one
 * record. The copy button takes its values from the program's stored rule sets, not from the list
 * being edited. Cancel leaves without writing a row.
 */
#include "sites/ui/frmaddsitesign.h"

#include "core/programcontext.h"
#include "core/widgets/windowhelpers.h"
#include "sites/sitesignlist.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace sites {

namespace {

// Label i names record field i, so a new field needs its label at the same position; a label left
// out would leave a null pointer at the end of the array.
const char* const kLabels[core::SiteSignRecord::FieldCount] = {
    "网站名称",     "网站网址",     "目录开始标志", "目录结束标志", "章节开始标志", "章节结束标志",
    "需去除的字符", "分卷开始标志", "分卷结束标志", "简介链接开始", "简介链接结束", "作者开始标志",
    "作者结束标志", "简介开始标志", "简介结束标志", "封面链接开始", "封面链接结束"};

} // namespace

frmAddSiteSign::frmAddSiteSign(core::ProgramContext& ctx, SiteSignList& list, bool isAdd, int editRow, QWidget* parent)
    : QDialog(parent), ctx_(ctx), list_(list), isAdd_(isAdd), editRow_(editRow)
{
    setObjectName(QStringLiteral("frmAddSiteSign"));
    setWindowTitle(isAdd ? QStringLiteral("新增小说正文标志") : QStringLiteral("修改小说正文标志"));
    auto* basic = new QGroupBox(QStringLiteral("基本信息"), this);
    auto* rule = new QGroupBox(QStringLiteral("正文标志"), this);
    auto* other = new QGroupBox(QStringLiteral("其他标志"), this);
    auto* basicLayout = new QFormLayout(basic);
    auto* ruleLayout = new QFormLayout(rule);
    auto* otherLayout = new QFormLayout(other);
    const QStringList names = core::SiteSignRecord::fieldNames();
    for (int i = 0; i < core::SiteSignRecord::FieldCount; ++i) {
        fields[i] = new QLineEdit(this);
        // A field called name gives the object name txtName: prefix, first letter raised, the rest
        // unchanged.
        fields[i]->setObjectName(QStringLiteral("txt") + names[i].left(1).toUpper() + names[i].mid(1));
        // Wide enough to show a whole marker ("<div id=\"content\" class=\"text\">"), two columns still inside a
        // 1024-pixel screen.
        fields[i]->setMinimumWidth(fields[i]->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 30);
        // Fields 0 and 1 are the basic pair, 2 to 8 go into the marker group, and 9 to 16 into the
        // group of other markers.
        QFormLayout* target = i < 2 ? basicLayout : (i < 9 ? ruleLayout : otherLayout);
        target->addRow(QString::fromUtf8(kLabels[i]), fields[i]);
    }
    cboSiteSign = new QComboBox(this);
    cboSiteSign->setEditable(false);
    // Items are added in the order of SiteSigns and without skipping any, because
    // cmdGetValue_Click uses the combo index directly as an index into that array.
    if (!ctx_.arrays.SiteSignsEmpty)
        for (const core::SiteSignRecord& r : ctx_.arrays.SiteSigns)
            cboSiteSign->addItem(r.name);
    cboSiteSign->setCurrentIndex(-1);
    cmdGetValue = new QPushButton(QStringLiteral("取值"), this);
    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    cmdCancel = new QPushButton(QStringLiteral("取消"), this);
    cmdOK->setDefault(true);

    auto* copyRow = new QHBoxLayout;
    copyRow->addWidget(new QLabel(QStringLiteral("从"), this));
    copyRow->addWidget(cboSiteSign, 1);
    copyRow->addWidget(cmdGetValue);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* columns = new QHBoxLayout;
    columns->addWidget(rule);
    columns->addWidget(other);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(basic);
    layout->addLayout(columns);
    layout->addLayout(copyRow);
    layout->addLayout(buttons);

    connect(cmdGetValue, &QPushButton::clicked, this, &frmAddSiteSign::cmdGetValue_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmAddSiteSign::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    // A row outside the list leaves the boxes empty instead of reading past the end.
    if (!isAdd_ && editRow_ >= 0 && editRow_ < list_.rows.size())
        for (int i = 0; i < core::SiteSignRecord::FieldCount; ++i)
            fields[i]->setText(list_.rows[editRow_].rule.field(i));
    core::widgets::SetFormFont(this);
}

core::SiteSignRecord frmAddSiteSign::boxes() const
{
    core::SiteSignRecord r;
    for (int i = 0; i < core::SiteSignRecord::FieldCount; ++i)
        r.field(i) = fields[i]->text();
    return r;
}

void frmAddSiteSign::cmdGetValue_Click()
{
    const int at = cboSiteSign->currentIndex();
    if (cboSiteSign->currentText().isEmpty() || at < 0 || at >= ctx_.arrays.SiteSigns.size()) {
        ctx_.message(QStringLiteral("请选择具体项"), core::MessageIcon::Exclamation);
        cboSiteSign->setFocus();
        return;
    }
    // The copy starts at field 0, so it replaces the name and the address along with the markers.
    const core::SiteSignRecord& r = ctx_.arrays.SiteSigns.at(at);
    for (int i = 0; i < core::SiteSignRecord::FieldCount; ++i)
        fields[i]->setText(r.field(i));
}

void frmAddSiteSign::cmdOK_Click()
{
    QString url = txtUrl->text();
    const SiteSignList::Check check = list_.checkInput(txtName->text(), url, isAdd_, editRow_);
    // The box takes the address as the check left it, before boxes() reads the boxes for the row;
    // on a refusal the user sees that same text.
    txtUrl->setText(url);
    if (!check.ok) {
        ctx_.message(check.message, core::MessageIcon::Exclamation);
        (check.focusUrl ? txtUrl : txtName)->setFocus();
        return;
    }
    list_.writeRow(isAdd_, editRow_, boxes());
    accept();
}

bool frmAddSiteSign::ask(core::ProgramContext& ctx, SiteSignList& list, bool isAdd, int editRow, QWidget* parent)
{
    frmAddSiteSign editor(ctx, list, isAdd, editRow, parent);
    return editor.exec() == QDialog::Accepted;
}

} // namespace sites
