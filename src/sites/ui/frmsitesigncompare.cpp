/*
 * Lays two sets of rule values side by side as an HTML table and asks whether the imported set
 * should replace the existing one. The constructor renders the table once through BuildPage, so
 * later changes to the values do not reach an open dialog. Each button stores its answer in
 * CompareResult before it closes the dialog, and the opener reads that together with applyAll()
 * afterwards.
 */
#include "sites/ui/frmsitesigncompare.h"

#include "core/text/webroutines.h"
#include "core/widgets/windowhelpers.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace sites {

namespace {

// Indexed by position in CompareValues: a title that is moved here without its value labels the
// wrong row, and BuildPage reads one title per old value.
const char* const kRowTitles[16] = {
    "网站名称",     "目录开始标志", "目录结束标志",         "分卷开始标志",        "分卷结束标志", "章节开始标志",
    "章节结束标志", "需去除的字符", "简介页链接开始标志",   "简介页链接结束标志",  "作者开始标志", "作者结束标志",
    "简介开始标志", "简介结束标志", "封面图片链接开始标志", "封面图片链接结束标志"};

// "&" first, so a marker such as "&nbsp;" is shown as typed.
QString shown(QString value)
{
    value.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    // The pair is folded before the lone "\n": "a\r\nb" becomes "a\rb", whereas the other order
    // would give "a\r\rb", a doubled break.
    value.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    value.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return core::HtmlEncode(value);
}

} // namespace

QString frmSiteSignCompare::BuildPage(const CompareValues& oldValues, const CompareValues& newValues)
{
    QString page = QStringLiteral(
        "<title>比较结果</title><style type=\"text/css\"><!--body{  font-size: 9pt; line-height: 17pt;Font-FAMILY: "
        "宋体}td{font-FAMILY:宋体;font-size: 9pt; line-height: 160%}--></style><body topmargin=6 bottommargin=0 "
        "leftmargin=0 rightmargin=0><table id=t_body align=center border=1 width=99% cellspacing=1 "
        "style='border-collapse: collapse;word-break:break-all;' cellpadding=3 ><tr><td "
        "align=center>标志名称</td><td align=center>原始设定标志</td><td align=center>新导入标志</td></tr>");
    for (size_t k = 0; k < oldValues.size(); ++k) {
        const QString o = shown(oldValues[k]);
        QString n = shown(newValues[k]);
        // The displayed forms are compared, so values that differ only in line-break style are not
        // marked. The font tag is added after encoding, or it would show as text.
        if (n != o)
            n = QStringLiteral("<font color=red>") + n + QStringLiteral("</font>");
        page += QStringLiteral("<tr><td align=center>") + QString::fromUtf8(kRowTitles[k]) +
                QStringLiteral("</td><td>") + o + QStringLiteral("</td><td>") + n + QStringLiteral("</td>");
    }
    return page;
}

frmSiteSignCompare::frmSiteSignCompare(const CompareValues& oldValues, const CompareValues& newValues, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSiteSignCompare"));
    setWindowTitle(QStringLiteral("是否覆盖正文标志"));
    Web1 = new QTextBrowser(this);
    Web1->setOpenLinks(false);
    Web1->setAccessibleName(QStringLiteral("原有标志与导入标志"));
    Web1->setHtml(BuildPage(oldValues, newValues));
    chkAll = new QCheckBox(QStringLiteral("全部照此处理"), this);
    cmdOK = new QPushButton(QStringLiteral("覆盖"), this);
    cmdCancel = new QPushButton(QStringLiteral("取消"), this);
    cmdOK->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(chkAll);
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Web1);
    layout->addLayout(buttons);
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        CompareResult = 1;
        accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        CompareResult = 2;
        reject();
    });
    resize(560, 520);
    core::widgets::SetFormFont(this);
}

bool frmSiteSignCompare::applyAll() const
{
    return chkAll->isChecked();
}

// QDialog's own Esc handling calls reject() directly, which would leave CompareResult at 0; going
// through the button sets it to 2.
void frmSiteSignCompare::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cmdCancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace sites
