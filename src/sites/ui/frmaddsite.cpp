/*
 * Edits one search site, whose markers are either typed by hand or worked out by a
 * SearchRuleLearner from the name and address. After CheckInput, OK goes straight to store when
 * markers were edited, otherwise to the learner, whose finished signal leads to onLearnt and on
 * success to store. The boxes are the shared state: showRecord fills them, recordFromBoxes reads
 * them back over a base record, and markersEdited_ helps decide which route OK takes. store
 * changes the site table in memory and writes no file.
 */
#include "sites/ui/frmaddsite.h"

#include "core/programcontext.h"
#include "core/widgets/windowhelpers.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace sites {

frmAddSite::frmAddSite(core::ProgramContext& ctx, QNetworkAccessManager& nam, bool isAdd, int row, QWidget* parent)
    : QDialog(parent), ctx_(ctx), learner_(ctx, nam), isAdd_(isAdd), row_(row)
{
    setObjectName(QStringLiteral("frmAddSite"));
    setWindowTitle(isAdd ? QStringLiteral("新增网站") : QStringLiteral("修改网站"));
    auto box = [this](QFormLayout* form, const char* label) {
        auto* edit = new QLineEdit(this);
        form->addRow(QString::fromUtf8(label), edit);
        return edit;
    };
    auto* basic = new QGroupBox(this);
    auto* basicForm = new QFormLayout(basic);
    txtName = box(basicForm, "网站名称");
    txtUrl = box(basicForm, "网站网址");
    auto* many = new QGroupBox(QStringLiteral("多项搜索结果标志"), this);
    auto* manyForm = new QFormLayout(many);
    txtSearchStr = box(manyForm, "搜索地址");
    txtContentStart = box(manyForm, "结果开始标志");
    txtContentEnd = box(manyForm, "结果结束标志");
    txtGetUrlLeftStr = box(manyForm, "链接开始标志");
    txtGetUrlRightStr = box(manyForm, "链接结束标志");
    txtGetTitleLeftStr = box(manyForm, "标题开始标志");
    txtGetTitleRightStr = box(manyForm, "标题结束标志");
    txtGetNewLeftStr = box(manyForm, "更新开始标志");
    txtGetNewRightStr = box(manyForm, "更新结束标志");
    txtFindStr = box(manyForm, "查找项");
    txtReplaceStr = box(manyForm, "替换项");
    txtFindStr2 = box(manyForm, "查找项2");
    txtReplaceStr2 = box(manyForm, "替换项2");
    txtiType = box(manyForm, "处理方式");
    txtNameCode = box(manyForm, "网页编码方式");
    auto* one = new QGroupBox(QStringLiteral("单项搜索结果标志"), this);
    auto* oneForm = new QFormLayout(one);
    txtOneUrlCode = box(oneForm, "单项结果标志");
    txtGetUrlLeftStr2 = box(oneForm, "链接开始标志");
    txtGetUrlRightStr2 = box(oneForm, "链接结束标志");
    txtGetTitleLeftStr2 = box(oneForm, "标题开始标志");
    txtGetTitleRightStr2 = box(oneForm, "标题结束标志");
    txtGetNewLeftStr2 = box(oneForm, "更新开始标志");
    txtGetNewRightStr2 = box(oneForm, "更新结束标志");
    lblDesp = new QLabel(QStringLiteral("说明：目前仅支持可以用通用方式搜索的一些网站"), this);
    lblView = new QLabel(this);
    lblView->setTextFormat(Qt::PlainText); // sites' words
    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    cmdCancel = new QPushButton(QStringLiteral("取消"), this);
    cmdOK->setDefault(true);

    auto* columns = new QHBoxLayout;
    columns->addWidget(many, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(one);
    right->addStretch();
    columns->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblView, 1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(basic);
    layout->addWidget(lblDesp);
    layout->addLayout(columns);
    layout->addLayout(buttons);
    resize(720, 560);

    learner_.showSearchStr = [this](const QString& s) { txtSearchStr->setText(s); };
    connect(&learner_, &SearchRuleLearner::finished, this, &frmAddSite::onLearnt);
    connect(cmdOK, &QPushButton::clicked, this, &frmAddSite::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, [this] { reject(); });
    // textEdited is sent for typing but not for setText, so filling the boxes from a record does
    // not count as a correction by the user.
    for (QLineEdit* box : markerBoxes())
        connect(box, &QLineEdit::textEdited, this, [this] { markersEdited_ = true; });
    if (!isAdd_)
        FillControls();
    core::widgets::SetFormFont(this);
}

// Fills the marker boxes and leaves name and address alone. A new marker needs an entry here, in
// markerBoxes and in recordFromBoxes, or it gets lost between the record and the window.
void frmAddSite::showRecord(const core::SiteRecord& s)
{
    txtSearchStr->setText(s.SearchStr);
    txtContentStart->setText(s.ContentStart);
    txtContentEnd->setText(s.ContentEnd);
    txtGetUrlLeftStr->setText(s.GetUrlLeftStr);
    txtGetUrlRightStr->setText(s.GetUrlRightStr);
    txtGetTitleLeftStr->setText(s.GetTitleLeftStr);
    txtGetTitleRightStr->setText(s.GetTitleRightStr);
    txtGetNewLeftStr->setText(s.GetNewLeftStr);
    txtGetNewRightStr->setText(s.GetNewRightStr);
    txtFindStr->setText(s.FindStr);
    txtReplaceStr->setText(s.ReplaceStr);
    txtFindStr2->setText(s.FindStr2);
    txtReplaceStr2->setText(s.ReplaceStr2);
    txtiType->setText(QString::number(s.iType));
    txtNameCode->setText(s.NameCode);
    txtOneUrlCode->setText(s.OneUrlCode);
    txtGetUrlLeftStr2->setText(s.GetUrlLeftStr2);
    txtGetUrlRightStr2->setText(s.GetUrlRightStr2);
    txtGetTitleLeftStr2->setText(s.GetTitleLeftStr2);
    txtGetTitleRightStr2->setText(s.GetTitleRightStr2);
    txtGetNewLeftStr2->setText(s.GetNewLeftStr2);
    txtGetNewRightStr2->setText(s.GetNewRightStr2);
    // The boxes now match the record, so an OK without further typing goes to the learner.
    markersEdited_ = false;
}

// The boxes whose typing sets markersEdited_. Their order is free, but the learning could
// overwrite the user's text in a box left out here.
QList<QLineEdit*> frmAddSite::markerBoxes() const
{
    return {txtSearchStr,      txtContentStart,    txtContentEnd,       txtGetUrlLeftStr,
            txtGetUrlRightStr, txtGetTitleLeftStr, txtGetTitleRightStr, txtGetNewLeftStr,
            txtGetNewRightStr, txtFindStr,         txtReplaceStr,       txtFindStr2,
            txtReplaceStr2,    txtiType,           txtNameCode,         txtOneUrlCode,
            txtGetUrlLeftStr2, txtGetUrlRightStr2, txtGetTitleLeftStr2, txtGetTitleRightStr2,
            txtGetNewLeftStr2, txtGetNewRightStr2};
}

core::SiteRecord frmAddSite::recordFromBoxes(const core::SiteRecord& base) const
{
    // Fields without a marker box come from base, among them name, address and the flags that
    // store sets. Most markers are taken untrimmed, since a space can be part of the text to look
    // for.
    core::SiteRecord s = base;
    s.SearchStr = txtSearchStr->text();
    s.ContentStart = txtContentStart->text();
    s.ContentEnd = txtContentEnd->text();
    s.GetUrlLeftStr = txtGetUrlLeftStr->text();
    s.GetUrlRightStr = txtGetUrlRightStr->text();
    s.GetTitleLeftStr = txtGetTitleLeftStr->text();
    s.GetTitleRightStr = txtGetTitleRightStr->text();
    s.GetNewLeftStr = txtGetNewLeftStr->text();
    s.GetNewRightStr = txtGetNewRightStr->text();
    s.FindStr = txtFindStr->text();
    s.ReplaceStr = txtReplaceStr->text();
    s.FindStr2 = txtFindStr2->text();
    s.ReplaceStr2 = txtReplaceStr2->text();
    bool ok = false;
    const int type = txtiType->text().trimmed().toInt(&ok);
    // Text that is no whole number, an empty box included, gives 0.
    s.iType = ok ? qint16(type) : qint16(0);
    s.NameCode = txtNameCode->text().trimmed();
    s.OneUrlCode = txtOneUrlCode->text();
    s.GetUrlLeftStr2 = txtGetUrlLeftStr2->text();
    s.GetUrlRightStr2 = txtGetUrlRightStr2->text();
    s.GetTitleLeftStr2 = txtGetTitleLeftStr2->text();
    s.GetTitleRightStr2 = txtGetTitleRightStr2->text();
    s.GetNewLeftStr2 = txtGetNewLeftStr2->text();
    s.GetNewRightStr2 = txtGetNewRightStr2->text();
    return s;
}

void frmAddSite::FillControls()
{
    if (row_ < 0 || row_ >= ctx_.arrays.Sites.size())
        return;
    txtName->setText(ctx_.arrays.Sites.at(row_).name);
    txtUrl->setText(ctx_.arrays.Sites.at(row_).url);
    // The markers come from the first record with this address, which is row_ itself unless an
    // earlier row shares the address.
    for (const core::SiteRecord& s : ctx_.arrays.Sites) {
        if (s.url == txtUrl->text()) {
            showRecord(s);
            return;
        }
    }
}

bool frmAddSite::CheckInput()
{
    if (txtName->text().trimmed().isEmpty()) {
        ctx_.message(QStringLiteral("网站名称不能为空"), core::MessageIcon::Exclamation);
        txtName->setFocus();
        return false;
    }
    const QString url = txtUrl->text().trimmed();
    if (url.isEmpty()) {
        ctx_.message(QStringLiteral("网站网址不能为空"), core::MessageIcon::Exclamation);
        txtUrl->setFocus();
        return false;
    }
    // A syntactic test in place of a request sent to the address.
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    bool ok = parsed.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
              !parsed.host().isEmpty();
    if (!ok) {
        ctx_.message(QStringLiteral("无效的网址"), core::MessageIcon::Exclamation);
        txtUrl->setFocus();
    }
    for (int i = 0; i < ctx_.arrays.Sites.size(); ++i) {
        if (!isAdd_ && i == row_)
            continue;
        // The comparison is exact, letter case included. cmdOK_Click takes off a final slash
        // beforehand, so that this difference alone does not hide a duplicate.
        if (ctx_.arrays.Sites.at(i).url == url) {
            ctx_.message(QStringLiteral("该网站已存在列表中"), core::MessageIcon::Exclamation);
            txtUrl->setFocus();
            return false;
        }
    }
    return ok;
}

void frmAddSite::cmdOK_Click()
{
    if (learner_.isLearning())
        return;
    // Done before CheckInput so that the address is compared and stored without the slash; one
    // slash is removed per click.
    if (txtUrl->text().endsWith(QLatin1Char('/')))
        txtUrl->setText(txtUrl->text().chopped(1));
    if (!CheckInput())
        return;
    const QList<core::SiteRecord>& sites = ctx_.arrays.Sites;
    // A new site takes the record at index 7, passed through newSiteStart, as its starting point;
    // an edited one starts from its own record. With fewer than eight sites in the table an add
    // goes no further than the range check.
    const int startAt = isAdd_ ? 7 : row_;
    if (startAt < 0 || startAt >= sites.size())
        return;
    const core::SiteRecord start = isAdd_ ? SearchRuleLearner::newSiteStart(sites.at(startAt)) : sites.at(startAt);
    // Typed markers count when there is a search address as well; with that box blank the learner
    // runs even after edits.
    if (markersEdited_ && !txtSearchStr->text().trimmed().isEmpty()) {
        // The user corrected the markers: they are stored as typed, without learning again.
        core::SiteRecord record = recordFromBoxes(start);
        record.name = txtName->text().trimmed();
        record.url = txtUrl->text().trimmed();
        store(record);
        return;
    }
    lblView->setText(QStringLiteral("正在处理搜索中，请稍候..."));
    cmdOK->setEnabled(false);
    // A close request from an earlier run must not end the window when this one finishes.
    closing_ = false;
    learner_.LearnSearchRule(start, txtName->text(), txtUrl->text());
}

void frmAddSite::onLearnt(SearchRuleLearner::Outcome outcome)
{
    lblView->clear();
    cmdOK->setEnabled(true);
    // NoMarkers shows the record too but stores nothing. Unless a close is pending, the window
    // stays open: after an edit to a marker, OK can store the boxes as typed, and without one it
    // learns again.
    if (outcome == SearchRuleLearner::Outcome::Learnt || outcome == SearchRuleLearner::Outcome::NoMarkers)
        showRecord(learner_.record);
    if (outcome == SearchRuleLearner::Outcome::Learnt) {
        store(recordFromBoxes(learner_.record));
        return;
    }
    // Completes a close that done held back. The base version is called directly because the
    // override tests isLearning and could hold it back once more.
    if (closing_)
        QDialog::done(pendingResult_);
}

void frmAddSite::store(core::SiteRecord record)
{
    // A new site is appended ticked and flagged as a user site, and its name and address must
    // already be in the record. An edit sets no flags, takes both texts from the boxes and relies
    // on the range check of row_ in cmdOK_Click.
    if (isAdd_) {
        record.bIsSelect = true;
        record.bIsUserSite = true;
        ctx_.arrays.Sites.append(record);
    } else {
        record.name = txtName->text().trimmed();
        record.url = txtUrl->text().trimmed();
        ctx_.arrays.Sites[row_] = record;
    }
    QDialog::done(Accepted);
}

// QDialog's accept, reject and close box come through this method, so Cancel during the learning
// is caught here as well. The window then stays open until onLearnt runs, which reads closing_ and
// pendingResult_.
void frmAddSite::done(int result)
{
    // Closing during the learning stops its fetch; the learning then ends and the window closes.
    if (learner_.isLearning()) {
        closing_ = true;
        pendingResult_ = result;
        learner_.requestStop();
        return;
    }
    QDialog::done(result);
}

bool frmAddSite::ask(core::ProgramContext& ctx, QNetworkAccessManager& nam, bool isAdd, int row, QWidget* parent)
{
    // Runs the window modally. A true result means that store has run, so the table already holds
    // the record, at row for an edit or at the end for a new site.
    frmAddSite learner(ctx, nam, isAdd, row, parent);
    return learner.exec() == QDialog::Accepted;
}

} // namespace sites
