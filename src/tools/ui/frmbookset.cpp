/*
 * Builds the options dialog in code and moves values between its controls and an OptionsForm;
 * loading, checking and storing are left to OptionsModel. The constructor creates the controls,
 * registers check boxes and number boxes by setting key, then loads the form and shows it. On OK
 * the controls are read back by form(), checked, saved, and the chapter template is reloaded
 * before the dialog closes. Object names matter here, because a refused entry names its control by
 * them.
 */
#include "tools/ui/frmbookset.h"

#include "core/programcontext.h"
#include "core/widgets/keyboardaccess.h"
#include "core/widgets/updown.h"
#include "core/widgets/windowhelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tools {

namespace {

// Puts the widgets side by side, with a stretch that keeps them to the left. Adding them to the
// layout makes the new box their parent, so labels created without a parent are owned and deleted
// with the dialog.
QWidget* row(const QList<QWidget*>& widgets)
{
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : widgets)
        layout->addWidget(w);
    layout->addStretch();
    return box;
}

QGroupBox* group(const QString& name, const QString& caption, const QList<QWidget*>& widgets)
{
    auto* box = new QGroupBox(caption);
    box->setObjectName(name);
    auto* layout = new QVBoxLayout(box);
    for (QWidget* w : widgets)
        layout->addWidget(w);
    return box;
}

// The stretch at the end keeps the groups at the top when the page is taller than its contents.
QWidget* page(const QList<QWidget*>& widgets)
{
    auto* p = new QWidget;
    auto* layout = new QVBoxLayout(p);
    for (QWidget* w : widgets)
        layout->addWidget(w);
    layout->addStretch();
    return p;
}

} // namespace

// Creates the box and enters it in checks, which showForm() and form() walk. A flag placed on a
// page through this method is therefore shown and read back without further code there.
QCheckBox* frmBookSet::check(const QString& key)
{
    auto* box = new QCheckBox(OptionsModel::flagCaption(key), this);
    box->setObjectName(QStringLiteral("chk") + key);
    checks.insert(key, box);
    return box;
}

// The limits come from OptionsModel::range(), so they are not repeated here. The object name is
// "upd" plus the key, and cmdOK_Click() relies on that three-letter prefix to find the box again
// in spins.
core::widgets::UpDown* frmBookSet::spin(const QString& key)
{
    auto* box = new core::widgets::UpDown(this);
    box->setObjectName(QStringLiteral("upd") + key);
    const SpinRange& r = OptionsModel::range(key);
    box->setMin(r.min);
    box->setMax(r.max);
    box->setFixedWidth(70);
    spins.insert(key, box);
    return box;
}

frmBookSet::frmBookSet(core::ProgramContext& ctx, OptionsModel& model, QWidget* parent)
    : QDialog(parent), ctx_(ctx), model_(model)
{
    setWindowTitle(QStringLiteral("设置"));
    setObjectName(QStringLiteral("frmBookSet"));
    auto label = [](const QString& text) { return new QLabel(text); };

    cboArticleStyle = new QComboBox(this);
    cboArticleStyle->setObjectName(QStringLiteral("cboArticleStyle"));
    cboInterval = new QComboBox(this);
    cboInterval->setObjectName(QStringLiteral("cboInterval"));
    cboCharSet = new QComboBox(this);
    cboCharSet->setObjectName(QStringLiteral("cboCharSet"));
    txtPath = new QLineEdit(this);
    txtPath->setObjectName(QStringLiteral("txtPath"));
    // The limit also cuts text set from code, so form() returns at most 250 characters for this
    // path.
    txtPath->setMaxLength(250);
    txtPath->setMinimumWidth(260);
    txtChmAuthor = new QLineEdit(this);
    txtChmAuthor->setObjectName(QStringLiteral("txtChmAuthor"));
    txtChmAuthor->setMaxLength(50);
    txtOtherEditor = new QLineEdit(this);
    txtOtherEditor->setObjectName(QStringLiteral("txtOtherEditor"));
    txtOtherEditor->setMaxLength(250);
    txtOtherEditor->setMinimumWidth(260);
    cmdBrowse = new QPushButton(QStringLiteral("浏览"), this);
    cmdSelect = new QPushButton(QStringLiteral("选择"), this);
    cmdChmSet = new QPushButton(QStringLiteral("高级(&V)..."), this);
    cmdFilter = new QPushButton(QStringLiteral("总体过滤设置"), this);
    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    cmdCancel = new QPushButton(QStringLiteral("取消"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdOK->setDefault(true);
    // Both buttons stay disabled until setChmSetDialog() or setFilterDialog() supplies something
    // to open.
    cmdChmSet->setEnabled(false);
    cmdFilter->setEnabled(false);

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    SSTab1->addTab(
        page({group(QStringLiteral("fraBasic"), QStringLiteral("基本设置"),
                    {check(QStringLiteral("bIsNovelPicDown")), check(QStringLiteral("bIsJudgePicExt")),
                     check(QStringLiteral("bIsNovelNewDown")), check(QStringLiteral("bIsNewMessageView")),
                     check(QStringLiteral("bIsManualSelect")), check(QStringLiteral("bIsAutoDisplayorder"))}),
              group(QStringLiteral("Frame7"), QStringLiteral("连接设置"),
                    {row({label(QStringLiteral("连接超时")), spin(QStringLiteral("NovelConnTimeOut")),
                          label(QStringLiteral("秒"))}),
                     row({label(QStringLiteral("最大下载任务数 ")), spin(QStringLiteral("MultGetNums"))}),
                     row({label(QStringLiteral("自动更新间隔")), cboInterval}),
                     row({label(QStringLiteral("最大链接深度")), spin(QStringLiteral("LinkDepth"))})}),
              group(QStringLiteral("Frame8"), QStringLiteral("内容设置"),
                    {check(QStringLiteral("bIsCenterPic")), check(QStringLiteral("bIsAutoType")),
                     check(QStringLiteral("bIsNovelSetGood")),
                     row({label(QStringLiteral("章节显示样式")), cboArticleStyle})})}),
        QStringLiteral("下载设置"));
    SSTab1->addTab(page({check(QStringLiteral("bIsAutoMin")), check(QStringLiteral("bIsAutoAllReNew")),
                         check(QStringLiteral("bIsAutoStart")), row({label(QStringLiteral("选择语言")), cboCharSet}),
                         check(QStringLiteral("bIsAutoShutdown")), check(QStringLiteral("bIsStartLastArticle")),
                         check(QStringLiteral("bIsNotify")),
                         row({label(QStringLiteral("每章下载后等待")), spin(QStringLiteral("DelayTime")),
                              label(QStringLiteral("秒"))})}),
                   QStringLiteral("运行设置"));
    SSTab1->addTab(page({check(QStringLiteral("bIsVolumeSet")),
                         row({label(QStringLiteral("电子书存放目录：")), txtPath, cmdBrowse}),
                         check(QStringLiteral("bIsNotReadChm")),
                         row({label(QStringLiteral("目录页每行")), spin(QStringLiteral("ListPerLineNums")),
                              label(QStringLiteral("个章节标题"))}),
                         check(QStringLiteral("bIsChmDefine")), row({label(QStringLiteral("制作人：")), txtChmAuthor}),
                         row({cmdChmSet})}),
                   QStringLiteral("电子书设置"));
    SSTab1->addTab(page({check(QStringLiteral("bIsSearchSelSite")), check(QStringLiteral("bIsEndSearchOnce"))}),
                   QStringLiteral("搜索设置"));
    // Created ahead of its page because the tool tip needs the pointer; the group below takes it
    // over.
    QCheckBox* ieButton = check(QStringLiteral("bIsIERButton"));
    // There is no browser menu to extend here: the option lets links and bookmarks of the program's own scheme hand
    // an address to the add-novel dialog; web addresses stay the browsers'.
    ieButton->setToolTip(QStringLiteral("让以 pelvora-addnew: 开头的链接（例如浏览器书签）打开“新增小说”对话框；"
                                        "Pelvora 不会成为网页链接的打开程序"));
    // This must stay the fifth tab: cmdOK_Click() turns to it by the index 4.
    SSTab1->addTab(
        page({group(QStringLiteral("Frame15"), QStringLiteral("编辑设置"),
                    {check(QStringLiteral("bIsOtherEditor")), row({txtOtherEditor, cmdSelect})}),
              group(QStringLiteral("Frame9"), QStringLiteral("书签设置"), {check(QStringLiteral("bIsOneBookMark"))}),
              group(QStringLiteral("Frame10"), QStringLiteral("过滤设置"),
                    {row({cmdFilter}), check(QStringLiteral("bIsDeleteUrl"))}),
              group(QStringLiteral("Frame11"), QStringLiteral("全屏设置"), {check(QStringLiteral("bIsEntireScreen"))}),
              group(QStringLiteral("Frame12"), QStringLiteral("浏览器设置"), {ieButton})}),
        QStringLiteral("其他设置"));

    // The editor's path box has no label of its own (the check box above it names only itself).
    txtOtherEditor->setAccessibleName(QStringLiteral("外部编辑器"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SSTab1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);

    // Connected after the pages are built, since check() has to have entered the box in checks
    // first. The signal comes only when the state changes, so showForm() sets the starting state
    // of the style list itself.
    connect(checks.value(QStringLiteral("bIsNovelSetGood")), &QCheckBox::toggled, cboArticleStyle,
            &QWidget::setEnabled);
    connect(cmdOK, &QPushButton::clicked, this, &frmBookSet::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmBookSet::cmdCancel_Click);
    connect(cmdBrowse, &QPushButton::clicked, this, &frmBookSet::cmdBrowse_Click);
    connect(cmdSelect, &QPushButton::clicked, this, &frmBookSet::cmdSelect_Click);
    // The function is looked up at the click, so it may be set or replaced after this connection
    // is made.
    connect(cmdChmSet, &QPushButton::clicked, this, [this] {
        if (showChmSet_)
            showChmSet_();
    });
    connect(cmdFilter, &QPushButton::clicked, this, [this] {
        if (showFilter_)
            showFilter_();
    });

    core::widgets::SetFormFont(this);
    // Tab in reading order, page by page; each field named by its own label.
    core::widgets::PrepareForKeyboard(this);
    // Loading comes last because showForm() writes to the controls created above. The loaded form
    // is kept, as form() starts from it.
    loaded_ = model_.LoadOptions();
    showForm(loaded_);
    SSTab1->setCurrentIndex(0);
}

// An empty function disables the button again.
void frmBookSet::setChmSetDialog(std::function<void()> show)
{
    showChmSet_ = std::move(show);
    cmdChmSet->setEnabled(bool(showChmSet_));
}

void frmBookSet::setFilterDialog(std::function<void()> show)
{
    showFilter_ = std::move(show);
    cmdFilter->setEnabled(bool(showFilter_));
}

void frmBookSet::showForm(const OptionsForm& form)
{
    // A flag missing from the form shows as unchecked.
    for (auto it = checks.cbegin(); it != checks.cend(); ++it)
        it.value()->setChecked(form.flags.value(it.key()));
    cboArticleStyle->clear();
    cboArticleStyle->addItems(form.styles);
    // Filling an empty combo box selects its first entry, so the index has to be set after
    // addItems(). A style that is not in the list gives -1, which leaves nothing selected instead
    // of silently showing the first style. The interval and language lists below follow the same
    // order for the same reason.
    cboArticleStyle->setCurrentIndex(form.styles.indexOf(form.ArticleStyle));
    // Needed besides the toggled connection: a box that was unchecked and stays unchecked sends no
    // signal, and the style list would remain enabled.
    cboArticleStyle->setEnabled(checks.value(QStringLiteral("bIsNovelSetGood"))->isChecked());
    spins.value(QStringLiteral("NovelConnTimeOut"))->setValue(form.NovelConnTimeOut);
    spins.value(QStringLiteral("MultGetNums"))->setValue(form.MultGetNums);
    spins.value(QStringLiteral("LinkDepth"))->setValue(form.LinkDepth);
    spins.value(QStringLiteral("ListPerLineNums"))->setValue(form.ListPerLineNums);
    spins.value(QStringLiteral("DelayTime"))->setValue(form.DelayTime);
    txtPath->setText(form.NovelChmPath);
    cboInterval->clear();
    cboInterval->addItems(OptionsModel::intervalEntries());
    cboInterval->setCurrentIndex(form.intervalIndex);
    cboCharSet->clear();
    cboCharSet->addItems(form.charsets);
    cboCharSet->setCurrentIndex(form.charsetIndex);
    txtChmAuthor->setText(form.chmAuthor);
    txtOtherEditor->setText(form.OtherEditor);
}

// Reads the controls into a copy of the loaded form, so that values without a control to read,
// such as notifyAtLoad and the lists of styles and charsets, keep what LoadOptions() gave.
// showForm() does not replace loaded_, so after showing another form those values still come from
// the load.
OptionsForm frmBookSet::form() const
{
    OptionsForm f = loaded_;
    for (auto it = checks.cbegin(); it != checks.cend(); ++it)
        f.flags.insert(it.key(), it.value()->isChecked());
    // No selection is passed on as an empty style name, as OptionsForm defines it.
    f.ArticleStyle = cboArticleStyle->currentIndex() < 0 ? QString() : cboArticleStyle->currentText();
    f.NovelConnTimeOut = spins.value(QStringLiteral("NovelConnTimeOut"))->Value();
    f.MultGetNums = spins.value(QStringLiteral("MultGetNums"))->Value();
    f.LinkDepth = spins.value(QStringLiteral("LinkDepth"))->Value();
    f.ListPerLineNums = spins.value(QStringLiteral("ListPerLineNums"))->Value();
    f.DelayTime = spins.value(QStringLiteral("DelayTime"))->Value();
    f.NovelChmPath = txtPath->text();
    f.intervalIndex = cboInterval->currentIndex();
    f.charsetIndex = cboCharSet->currentIndex();
    f.chmAuthor = txtChmAuthor->text();
    f.OtherEditor = txtOtherEditor->text();
    return f;
}

// Refuses or stores the whole form. A complaint leaves the dialog open with nothing saved. A
// failed save is reported but still closes the dialog, because SaveOptions() carries out its other
// steps regardless.
void frmBookSet::cmdOK_Click()
{
    const OptionsForm f = form();
    const OptionsComplaint complaint = model_.CheckOptions(f);
    if (!complaint.ok()) {
        // The page is turned before the focus is set, so that the control is visible when it
        // receives it.
        if (complaint.turnToOtherPage)
            SSTab1->setCurrentIndex(4);
        // "updLinkDepth" loses its first three letters and finds the box LinkDepth, whose inner
        // text field takes the focus. "txtPath" becomes "Path", which is no key, so the lookup
        // gives null and the control is found by object name. The prefix test keeps another kind
        // of control with the same ending from being taken for a number box.
        if (auto* spinBox = spins.value(complaint.control.mid(3));
            spinBox && complaint.control.startsWith(QLatin1String("upd")))
            spinBox->textBox()->setFocus();
        else if (auto* w = findChild<QWidget*>(complaint.control))
            w->setFocus();
        ctx_.message(complaint.message, core::MessageIcon::Exclamation);
        return;
    }
    QString error;
    if (!model_.SaveOptions(f, &error))
        ctx_.message(QStringLiteral("设置未能全部保存：") + error, core::MessageIcon::Exclamation);
    // Has to follow SaveOptions(): the template is picked by the ArticleStyle in the settings,
    // which the save has just stored.
    model_.ReloadArticleTemplate();
    accept();
}

void frmBookSet::cmdCancel_Click()
{
    reject();
}

// Escape takes the same way out as the cancel button. Other keys go on to QDialog, where Enter
// presses the default button, cmdOK.
void frmBookSet::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        cmdCancel_Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmBookSet::cmdBrowse_Click()
{
    const QString folder = core::widgets::BrowseForFolder(this, ctx_.dialogFolders, QStringLiteral("ebook-folder"),
                                                          QStringLiteral("浏览文件夹"), txtPath->text());
    // An empty result keeps the folder already entered.
    if (!folder.isEmpty())
        txtPath->setText(folder);
}

void frmBookSet::cmdSelect_Click()
{
    // Programs on Linux carry no extension: any executable file may be the editor.
    // A program is looked for where programs are installed, or beside the one chosen before.
    const QString current = txtOtherEditor->text().trimmed();
    // The starting place is the current entry when it is an absolute path: "/opt/tools/edit" is
    // passed on as it stands, while an empty box or a bare "edit" starts in /usr/bin.
    const QString file = core::widgets::ChooseOpenFile(
        this, ctx_.dialogFolders, QStringLiteral("editor-program"), QString(), QStringLiteral("HTML编辑器(*)"),
        QFileInfo(current).isAbsolute() ? current : QStringLiteral("/usr/bin"));
    if (!file.isEmpty())
        txtOtherEditor->setText(file);
}

} // namespace tools
