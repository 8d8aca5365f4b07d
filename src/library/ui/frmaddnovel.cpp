/*
 * Shows one novel's fields for adding or editing and hands the result to LibraryCommands for
 * saving. NovelData is the working copy: FillControls writes it to the fields, ReadControls takes
 * it back once the input check has passed. Typing a list address looks up the site's rule set in
 * arrays_ and fills the seven marker boxes, so the order in which fields are set matters. Closing
 * goes through done(), which waits for a running search, and the answers for the caller are left
 * in the program context.
 */
#include "library/ui/frmaddnovel.h"

#include "core/data/datatablexml.h"
#include "core/storage/fileroutines.h"
#include "core/programcontext.h"
#include "core/data/recordarrays.h"
#include "core/data/sitesigns.h"
#include "core/widgets/keyboardaccess.h"
#include "core/widgets/mnemonics.h"
#include "core/widgets/windowhelpers.h"
#include "library/categorystore.h"
#include "library/librarycommands.h"
#include "library/novelinput.h"
#include "library/novelstore.h"
#include "library/ui/frmneeddelurl.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace library {

namespace {

QLineEdit* lineEdit(QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setMinimumWidth(180);
    return e;
}

} // namespace

// Builds the widgets, connects them and only then loads data, because filling the address relies
// on the connected textChanged signal. novelId is used only when editing, handOff only when
// adding. The search and the rule-set manager are not passed in; they arrive later through
// joinSearch and joinSiteSignManager.
frmAddNovel::frmAddNovel(core::ProgramContext& ctx, LibraryCommands& commands, core::RecordArrays& arrays, bool isAdd,
                         const QString& novelId, const QString& handOff, const QString& categoryName, QWidget* parent)
    : QDialog(parent), ctx_(ctx), commands_(commands), arrays_(arrays), isAdd_(isAdd)
{
    setObjectName(QStringLiteral("frmAddNovel"));
    auto* main = new QVBoxLayout(this);

    fraBasic = new QGroupBox(QStringLiteral("基本信息"), this);
    auto* basic = new QGridLayout(fraBasic);
    txtNovelName = lineEdit(fraBasic);
    txtListUrl = lineEdit(fraBasic);
    cmdFind = new QToolButton(fraBasic);
    cmdFind->setText(QStringLiteral("搜索"));
    cmdFind->setPopupMode(QToolButton::MenuButtonPopup);
    auto* findMenu = new QMenu(cmdFind);
    // The second value is the key given to the search tool when the entry is chosen; the first is
    // only the caption.
    const std::pair<const char16_t*, const char*> findItems[] = {{u"按作者进行搜索", "Author"},
                                                                 {u"上次搜索结果", "LastSearch"},
                                                                 {u"更多小说网站设置", "MoreSite"},
                                                                 {u"搜索漫画（需带首字）", "Cartoon"}};
    for (const auto& [caption, key] : findItems) {
        QAction* item = findMenu->addAction(QString::fromUtf16(caption));
        const QString itemKey = QString::fromLatin1(key);
        // The tool is looked at when the entry is chosen, not now, since joinSearch can set it
        // only after construction.
        connect(item, &QAction::triggered, this, [this, itemKey] {
            if (searchTool_)
                searchTool_(itemKey);
        });
    }
    cmdFind->setMenu(findMenu);
    core::widgets::OpenMenuByKeys(cmdFind); // its entries exist nowhere else: the keyboard reaches them too
    cmdFind->setEnabled(false); // the multi-site search comes with the site rules
    cboLB = new QComboBox(fraBasic);
    basic->addWidget(new QLabel(QStringLiteral("小说名称"), fraBasic), 0, 0);
    basic->addWidget(txtNovelName, 0, 1);
    basic->addWidget(cmdFind, 0, 2);
    basic->addWidget(new QLabel(QStringLiteral("目录页网址"), fraBasic), 1, 0);
    basic->addWidget(txtListUrl, 1, 1, 1, 2);
    basic->addWidget(new QLabel(QStringLiteral("选择分类"), fraBasic), 2, 0);
    basic->addWidget(cboLB, 2, 1, 1, 2);
    lblNoRule = new QLabel(QStringLiteral("尚未对该网站的正文标志进行设定"), fraBasic);
    lblNoRule->setStyleSheet(QStringLiteral("color: #b00000;"));
    // Stays hidden until showRuleState finds a usable address without a rule set.
    lblNoRule->hide();
    basic->addWidget(lblNoRule, 3, 1, 1, 2);
    main->addWidget(fraBasic);

    fraRule = new QGroupBox(QStringLiteral("正文标志"), this);
    auto* rule = new QGridLayout(fraRule);
    txtListStart = lineEdit(fraRule);
    txtListEnd = lineEdit(fraRule);
    txtContentStart = lineEdit(fraRule);
    txtContentEnd = lineEdit(fraRule);
    txtVolumeStart = lineEdit(fraRule);
    txtVolumeEnd = lineEdit(fraRule);
    txtNeedDelStr = lineEdit(fraRule);
    const std::pair<const char16_t*, QLineEdit*> markers[] = {
        {u"目录开始标志", txtListStart},  {u"目录结束标志", txtListEnd},     {u"章节开始标志", txtContentStart},
        {u"章节结束标志", txtContentEnd}, {u"分卷开始标志", txtVolumeStart}, {u"分卷结束标志", txtVolumeEnd},
        {u"需去除的字符", txtNeedDelStr}};
    int row = 0;
    // Two markers share a grid row, each as label and box: index 3 goes to row 3 / 2 = 1, columns
    // 2 and 3. Seven markers fill rows 0 to 3, which is why the buttons below stand in row 4.
    for (const auto& [label, box] : markers) {
        rule->addWidget(new QLabel(QString::fromUtf16(label), fraRule), row / 2, (row % 2) * 2);
        rule->addWidget(box, row / 2, (row % 2) * 2 + 1);
        ++row;
    }
    auto* ruleButtons = new QHBoxLayout;
    cmdNeedDelUrl = new QPushButton(QStringLiteral("过滤链接管理"), fraRule);
    cmdSiteSign = new QPushButton(QStringLiteral("正文标志管理"), fraRule);
    cmdSiteSign->setEnabled(false); // the rule-set manager comes with the site rules
    cmdSiteSignGet = new QPushButton(QStringLiteral("取出设定标志"), fraRule);
    cmdSiteSignSave = new QPushButton(QStringLiteral("存为设定标志"), fraRule);
    for (QPushButton* b : {cmdNeedDelUrl, cmdSiteSign, cmdSiteSignGet, cmdSiteSignSave})
        ruleButtons->addWidget(b);
    rule->addLayout(ruleButtons, 4, 0, 1, 4);
    main->addWidget(fraRule);

    fraOther = new QGroupBox(QStringLiteral("其他信息"), this);
    auto* other = new QGridLayout(fraOther);
    txtAuthor = lineEdit(fraOther);
    txtBrief = new QPlainTextEdit(fraOther);
    txtBrief->setMaximumHeight(80);
    txtBookImg = lineEdit(fraOther);
    cmdBookImage = new QPushButton(QStringLiteral("浏览"), fraOther);
    chkbIsEnd = new QCheckBox(QStringLiteral("不再更新"), fraOther);
    chkAutoRead = new QCheckBox(QStringLiteral("读取其他信息"), fraOther);
    other->addWidget(new QLabel(QStringLiteral("作者姓名"), fraOther), 0, 0);
    other->addWidget(txtAuthor, 0, 1, 1, 2);
    other->addWidget(new QLabel(QStringLiteral("内容简介"), fraOther), 1, 0);
    other->addWidget(txtBrief, 1, 1, 1, 2);
    other->addWidget(new QLabel(QStringLiteral("封面图片"), fraOther), 2, 0);
    other->addWidget(txtBookImg, 2, 1);
    other->addWidget(cmdBookImage, 2, 2);
    other->addWidget(chkbIsEnd, 3, 1);
    other->addWidget(chkAutoRead, 3, 2);
    main->addWidget(fraOther);

    auto* buttons = new QHBoxLayout;
    cmdMoreSet = new QPushButton(this);
    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    cmdCancel = new QPushButton(QStringLiteral("退出"), this);
    lblDownInfo = new QLabel(this);
    lblDownInfo->setTextFormat(Qt::PlainText); // what the search found: sites' words
    buttons->addWidget(cmdMoreSet);
    buttons->addWidget(lblDownInfo, 1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    main->addLayout(buttons);
    main->addStretch();
    cmdOK->setDefault(true);

    connect(cmdOK, &QPushButton::clicked, this, &frmAddNovel::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmAddNovel::cmdCancel_Click);
    connect(cmdMoreSet, &QPushButton::clicked, this, &frmAddNovel::cmdMoreSet_Click);
    connect(cmdSiteSignGet, &QPushButton::clicked, this, &frmAddNovel::cmdSiteSignGet_Click);
    connect(cmdSiteSignSave, &QPushButton::clicked, this, &frmAddNovel::cmdSiteSignSave_Click);
    connect(cmdNeedDelUrl, &QPushButton::clicked, this, &frmAddNovel::cmdNeedDelUrl_Click);
    connect(cmdBookImage, &QPushButton::clicked, this, &frmAddNovel::cmdBookImage_Click);
    // Also fires for setText, not just for typing, so FillControls triggers the rule lookup too.
    connect(txtListUrl, &QLineEdit::textChanged, this, &frmAddNovel::txtListUrl_Change);
    connect(txtNovelName, &QLineEdit::returnPressed, this, &frmAddNovel::cmdOK_Click);
    connect(txtListUrl, &QLineEdit::returnPressed, this, &frmAddNovel::cmdOK_Click);

    // Drives the repeated closing in done(): one shot after 300 ms, started again for as long as a
    // search is still running.
    Timer2.setInterval(300);
    Timer2.setSingleShot(true);
    connect(&Timer2, &QTimer::timeout, this, [this] { done(pendingResult_); });
    connect(cmdFind, &QToolButton::clicked, this, [this] {
        if (searchTool_)
            searchTool_(QStringLiteral("Search"));
    });
    connect(cmdSiteSign, &QPushButton::clicked, this, [this] {
        if (!showSiteSignManager_)
            return;
        // Set only while the manager is open, and cleared as soon as it returns.
        ctx_.DialogParam = QStringLiteral("frmAddNovel");
        showSiteSignManager_();
        ctx_.DialogParam.clear();
    });

    // Loading: the rule sets anew, the layout from the setting, the categories, then the novel.
    ctx_.DialogParam.clear();
    QString path;
    // The rule sets have to be in arrays_ before FillControls sets the address, or the lookup has
    // nothing to search.
    core::LoadSiteSigns(arrays_, ctx_.ProgramFolder, path);
    bIsShowMore = ctx_.settings.bIsAddMore == QStringLiteral("1");
    SetLayoutMode();
    for (const Category& c : CategoryStore(ctx_).categories())
        cboLB->addItem(c.name, c.code);
    // A combo box selects its first item by itself once items are added, so -1 is set explicitly
    // to leave the choice empty. A name that is not found gives -1 as well.
    cboLB->setCurrentIndex(categoryName.isEmpty() ? -1 : cboLB->findText(categoryName));
    // The category can be chosen only for a new novel.
    cboLB->setEnabled(isAdd_);
    // The skip list is reached through a NovelID, which a new novel does not have yet.
    cmdNeedDelUrl->setEnabled(!isAdd_);
    if (isAdd_) {
        setWindowTitle(QStringLiteral("新增小说"));
        chkAutoRead->setChecked(true);
        ClearData(handOff);
    } else {
        setWindowTitle(QStringLiteral("小说属性"));
        NovelStore(ctx_).load(novelId, NovelData);
        OldNovelName = NovelData.NovelName;
        // Kept as loaded, because saveEditedNovel receives it next to the edited record.
        OldListUrl = NovelData.ListUrl;
    }
    FillControls();
    core::widgets::SetFormFont(this);
}

// The order here must match the list of values in fillMarkers, which pairs the two by index. It
// differs from the order on screen, where the chapter markers come before the volume markers.
QList<QLineEdit*> frmAddNovel::markerBoxes() const
{
    return {txtListStart, txtListEnd, txtVolumeStart, txtVolumeEnd, txtContentStart, txtContentEnd, txtNeedDelStr};
}

// Enables the search button only for a callable tool; an empty function turns it off again.
// cmdOK_Click checks that state too before it starts a search.
void frmAddNovel::joinSearch(std::function<void(const QString&)> searchTool)
{
    searchTool_ = std::move(searchTool);
    cmdFind->setEnabled(bool(searchTool_));
}

void frmAddNovel::joinSiteSignManager(std::function<void()> showManager)
{
    showSiteSignManager_ = std::move(showManager);
    cmdSiteSign->setEnabled(bool(showSiteSignManager_));
}

// accept(), reject() and the close box all end up here, so this is the one place that can hold the
// dialog open. While bIsSearching is set, the wanted result is remembered and the call repeated by
// Timer2; QDialog::done runs once the search has ended.
void frmAddNovel::done(int result)
{
    // Esc, the close box and 取消 all cancel, whatever a chooser inside the dialog answered before.
    if (result == Rejected)
        core::SetDialogCancel(ctx_, true); // bIsCancel hand-off
    // A running search ends first: ask it to stop and try again shortly.
    if (bIsSearching) {
        // Only a request: the search has to notice the flag and clear bIsSearching itself,
        // meanwhile the dialog stays open.
        bIsStop = true;
        pendingResult_ = result;
        Timer2.start();
        return;
    }
    QDialog::done(result);
}

void frmAddNovel::SetLayoutMode()
{
    // One key for both captions, whichever the dialog opens with.
    cmdMoreSet->setText(bIsShowMore ? QStringLiteral("简略模式(&M)") : QStringLiteral("更多选项(&M)"));
    fraRule->setVisible(bIsShowMore);
    fraOther->setVisible(bIsShowMore);
    // The room of the hidden sections goes with them, also where the fields stand in a scroll area (a small
    // screen): each layout between them and the window takes its new size before the window takes its own.
    for (QWidget* w = fraBasic->parentWidget(); w; w = w->parentWidget()) {
        if (w->layout())
            w->layout()->activate();
        w->updateGeometry();
        // Stops at the dialog, so that the layout of its parent window is left alone.
        if (w == this)
            break;
    }
    adjustSize();
}

// Switches between the short and the full form, then centres the dialog vertically on its screen,
// since its height has changed. With 1040 available pixels from the top at 0 and a height of 600,
// y becomes 220; x stays as it was.
void frmAddNovel::cmdMoreSet_Click()
{
    bIsShowMore = !bIsShowMore;
    // In memory only: the next start takes the file's value again.
    ctx_.settings.bIsAddMore = bIsShowMore ? QStringLiteral("1") : QStringLiteral("0");
    SetLayoutMode();
    if (const QScreen* s = screen())
        move(x(), s->availableGeometry().top() + (s->availableGeometry().height() - height()) / 2);
}

// Prepares the record for a new novel. Text handed in by the caller wins; the clipboard is read
// only when there is none. Either way the text is split into address and name, and all other
// fields start at their defaults.
void frmAddNovel::ClearData(const QString& handOff)
{
    QString text = handOff;
    if (text.isEmpty() && QApplication::clipboard()) {
        text = QApplication::clipboard()->text();
        QString address, name;
        NovelInput::parseHandOff(text, address, name);
        // Remembered only if the clipboard held an address. cmdOK_Click uses this text to decide
        // whether it may clear the clipboard after saving.
        if (!address.isEmpty())
            clipboardTaken_ = text;
    }
    QString address, name;
    NovelInput::parseHandOff(text, address, name);
    NovelData = core::NovelRecord();
    NovelData.ListUrl = address;
    NovelData.NovelName = name;
}

// Where the address is set decides which markers win, because setting it makes txtListUrl_Change
// fill in the site's rule. When editing it comes first, so the novel's own stored markers
// overwrite the rule's. When adding it comes last, so the rule's markers replace the empty ones.
void frmAddNovel::FillControls()
{
    if (!isAdd_)
        txtListUrl->setText(NovelData.ListUrl);
    txtNovelName->setText(NovelData.NovelName);
    txtAuthor->setText(NovelData.Author);
    txtBrief->setPlainText(NovelData.Brief);
    chkbIsEnd->setChecked(NovelData.bIsEnd);
    txtBookImg->setText(NovelData.BookImg);
    fillMarkers(NovelData.ListStart, NovelData.ListEnd, NovelData.VolumeStart, NovelData.VolumeEnd,
                NovelData.ContentStart, NovelData.ContentEnd, NovelData.NeedDelStr);
    // Last when adding, so that the site's rule markers fill the empty boxes.
    if (isAdd_)
        txtListUrl->setText(NovelData.ListUrl);
}

void frmAddNovel::fillMarkers(const QString& listStart, const QString& listEnd, const QString& volumeStart,
                              const QString& volumeEnd, const QString& contentStart, const QString& contentEnd,
                              const QString& needDelStr)
{
    const QStringList values{listStart, listEnd, volumeStart, volumeEnd, contentStart, contentEnd, needDelStr};
    // Takes the boxes in the order of markerBoxes(); a marker added to one list must be added to
    // the other at the same position.
    const QList<QLineEdit*> boxes = markerBoxes();
    for (int i = 0; i < boxes.size(); ++i)
        boxes[i]->setText(values[i]);
}

// Copies the fields into NovelData, trimmed except for the description, whose blanks and line
// breaks are kept. Category and skip list are not touched here. Runs after the input check, when
// the name field already holds the checked name.
void frmAddNovel::ReadControls()
{
    if (isAdd_)
        NovelData.NovelID.clear(); // the store gives the new id
    NovelData.NovelName = txtNovelName->text().trimmed();
    NovelData.Author = txtAuthor->text().trimmed();
    NovelData.bIsEnd = chkbIsEnd->isChecked();
    NovelData.ListUrl = txtListUrl->text().trimmed();
    NovelData.ListStart = txtListStart->text().trimmed();
    NovelData.ListEnd = txtListEnd->text().trimmed();
    NovelData.VolumeStart = txtVolumeStart->text().trimmed();
    NovelData.VolumeEnd = txtVolumeEnd->text().trimmed();
    NovelData.ContentStart = txtContentStart->text().trimmed();
    NovelData.ContentEnd = txtContentEnd->text().trimmed();
    NovelData.NeedDelStr = txtNeedDelStr->text().trimmed();
    NovelData.Brief = txtBrief->toPlainText();
    NovelData.BookImg = txtBookImg->text().trimmed();
}

// Looks up the rule set for the current address and shows or hides the notice to match. A
// default-constructed record means that none was found. The notice needs a new novel and an
// address from which a site can be read, so a half-typed one does not raise it.
core::SiteSignRecord frmAddNovel::showRuleState()
{
    core::SiteSignRecord rule;
    if (!arrays_.SiteSignsEmpty)
        core::FindSiteSignForUrl(arrays_, rule, txtListUrl->text());
    // A new novel of a site without a rule set would be stored with the site's menus and ads: say so, and open
    // the markers for the user to fill.
    const bool noRule =
        isAdd_ && rule == core::SiteSignRecord() && !NovelInput::siteAddressOf(txtListUrl->text()).isEmpty();
    lblNoRule->setVisible(noRule);
    txtListUrl->setAccessibleDescription(noRule ? lblNoRule->text() : QString());
    // Only ever opens the full form; finding a rule later does not fold it again.
    if (noRule && !bIsShowMore) {
        bIsShowMore = true;
        SetLayoutMode();
    }
    return rule;
}

void frmAddNovel::txtListUrl_Change()
{
    const core::SiteSignRecord rule = showRuleState();
    // Without a rule the boxes keep what they hold, so markers typed by hand survive further
    // changes to the address.
    if (rule == core::SiteSignRecord())
        return;
    fillMarkers(rule.ListStart, rule.ListEnd, rule.VolumeStart, rule.VolumeEnd, rule.ContentStart, rule.ContentEnd,
                rule.NeedDelStr);
}

// Fetches the markers on request, for example to replace ones edited by hand. Sites are compared
// by siteAddressCore of both addresses, and the first match is used. An unusable address and a
// site without a rule set each get their own message, and the boxes stay as they are.
void frmAddNovel::cmdSiteSignGet_Click()
{
    const QString site = NovelInput::siteAddressOf(txtListUrl->text());
    if (site.isEmpty()) {
        ctx_.message(NovelInput::badAddressMessage(), core::MessageIcon::Exclamation);
        return;
    }
    if (!arrays_.SiteSignsEmpty) {
        for (core::SiteSignRecord& r : arrays_.SiteSigns) {
            // r is a reference, so the slash is added to the shared rule set itself and not to a
            // copy.
            if (!r.url.isEmpty() && !r.url.endsWith(QLatin1Char('/')))
                r.url += QLatin1Char('/');
            if (!r.url.isEmpty() && core::siteAddressCore(r.url) == core::siteAddressCore(site)) {
                fillMarkers(r.ListStart, r.ListEnd, r.VolumeStart, r.VolumeEnd, r.ContentStart, r.ContentEnd,
                            r.NeedDelStr);
                return;
            }
        }
    }
    ctx_.message(QStringLiteral("尚未对该网站的正文标志进行设定"), core::MessageIcon::Exclamation);
}

// Stores the seven marker boxes as the site's rule set, replacing an existing one or appending a
// new one, and writes the file. Empty boxes are stored too, so they erase the earlier marker of
// that rule.
void frmAddNovel::cmdSiteSignSave_Click()
{
    const QString site = NovelInput::siteAddressOf(txtListUrl->text());
    if (site.isEmpty()) {
        ctx_.message(NovelInput::badAddressMessage(), core::MessageIcon::Exclamation);
        return;
    }
    core::SiteSignRecord* target = nullptr;
    // The flag marks the array as holding no rule sets. It is cleared and the array emptied first,
    // so that the file receives only real entries.
    if (arrays_.SiteSignsEmpty) {
        arrays_.SiteSignsEmpty = false;
        arrays_.SiteSigns.clear();
    }
    for (core::SiteSignRecord& r : arrays_.SiteSigns) {
        if (!r.url.isEmpty() && !r.url.endsWith(QLatin1Char('/')))
            r.url += QLatin1Char('/');
        if (!r.url.isEmpty() && core::siteAddressCore(r.url) == core::siteAddressCore(site)) {
            target = &r;
            break;
        }
    }
    if (!target) {
        arrays_.SiteSigns.append(core::SiteSignRecord());
        // The pointer is taken after append, which may move the elements in memory.
        target = &arrays_.SiteSigns.last();
        target->name = NovelInput::ruleNameFor(site, ctx_.arrays.Sites);
        target->url = site;
    }
    target->ListStart = txtListStart->text().trimmed();
    target->ListEnd = txtListEnd->text().trimmed();
    target->VolumeStart = txtVolumeStart->text().trimmed();
    target->VolumeEnd = txtVolumeEnd->text().trimmed();
    target->ContentStart = txtContentStart->text().trimmed();
    target->ContentEnd = txtContentEnd->text().trimmed();
    target->NeedDelStr = txtNeedDelStr->text().trimmed();
    QString error;
    // The whole array is written, not just the changed rule, so the file's other rule sets must be
    // present in arrays_.
    if (!core::WriteTextFile(core::GetSiteSignDataTableXML(arrays_.SiteSigns),
                             ctx_.theDir + QStringLiteral("sitesign.xml"), &error)) {
        ctx_.message(error, core::MessageIcon::Exclamation);
        return;
    }
    // The site has its rule set now: the notice that it has none goes.
    showRuleState();
    ctx_.message(QStringLiteral("标志内容已存入到设定中"), core::MessageIcon::Information);
}

void frmAddNovel::cmdNeedDelUrl_Click()
{
    if (isAdd_) {
        ctx_.message(QStringLiteral("没有过滤链接"), core::MessageIcon::Exclamation);
        return;
    }
    // The dialog's constructor takes no novel id; it is passed through the context and therefore
    // set beforehand.
    ctx_.CurrentNovelID = NovelData.NovelID;
    frmNeedDelUrl dialog(ctx_, commands_, this);
    dialog.exec();
}

// Returns the path to store for a chosen picture. It is the chosen path itself when the file
// already lies in the program folder, when the user declines the copy or when there is nobody to
// ask; otherwise it is the path of the copy. An empty result means that copying failed.
QString frmAddNovel::takeCoverPicture(const QString& chosen)
{
    const QString folder = QFileInfo(ctx_.ProgramFolder).absoluteFilePath();
    // The added slash keeps a sibling folder from matching: "D:/app" would otherwise also be the
    // start of "D:/app2/x.jpg".
    if (chosen.startsWith(folder + QLatin1Char('/')))
        return chosen;
    if (!ctx_.messageSink || !ctx_.messageSink->ask(QStringLiteral(
                                 "封面图片如果需要在电子书中显示，需要复制到小说的下载目录中，您是否确定复制？")))
        return chosen;
    // The extension of the file's own name (a dot in a folder name does not count); a name without one is a jpg.
    QString extension = QFileInfo(chosen).suffix();
    if (extension.isEmpty())
        extension = QStringLiteral("jpg");
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    QString target = ctx_.theDir + QStringLiteral("chm/") + stamp + QLatin1Char('.') + extension;
    // The stamp counts whole seconds, so two pictures can share one; the second then gets "_1"
    // before the dot. A free name is required because QFile::copy does not overwrite an existing
    // file.
    for (int n = 1; QFile::exists(target); ++n)
        target = ctx_.theDir + QStringLiteral("chm/") + stamp + QLatin1Char('_') + QString::number(n) +
                 QLatin1Char('.') + extension;
    if (!QFile::copy(chosen, target))
        return QString();
    return target;
}

void frmAddNovel::cmdBookImage_Click()
{
    const QString chosen = core::widgets::ChooseOpenFile(
        this, ctx_.dialogFolders, QStringLiteral("cover"), QStringLiteral("选择图片文件"),
        QStringLiteral("所有图片 *.gif, *.jpg,*.png,*.bmp,*.tif (*.gif *.jpg *.png *.bmp *.tif)"));
    if (chosen.isEmpty())
        return;
    const QString path = takeCoverPicture(chosen);
    // After a failed copy the field keeps its former picture.
    if (!path.isEmpty())
        txtBookImg->setText(path);
}

// Checks the input, saves the novel and closes, or starts a search when the check asks for neither
// saving nor a refusal. While the button reads "停止" a click only requests the stop and restores
// the caption.
void frmAddNovel::cmdOK_Click()
{
    if (core::widgets::PlainCaption(cmdOK->text()) == QStringLiteral("停止")) {
        core::widgets::SetCaption(cmdOK, QStringLiteral("确定"));
        bIsStop = true;
        bIsSearchStop = true;
        return;
    }
    // Enter in the name or address field calls this slot directly, and a disabled button does not
    // prevent that. The test keeps a second call out while the first is still checking or saving.
    if (!cmdOK->isEnabled())
        return;
    cmdOK->setEnabled(false);
    // The novel's own id goes along when editing; a new novel has none and passes an empty one.
    const NovelInput::Check check = NovelInput(ctx_).check(isAdd_, txtNovelName->text(), txtListUrl->text(),
                                                           isAdd_ ? QString() : NovelData.NovelID);
    if (check.outcome != NovelInput::Outcome::Save) {
        cmdOK->setEnabled(true);
        if (check.outcome == NovelInput::Outcome::Refused) {
            ctx_.message(check.message, core::MessageIcon::Exclamation);
            (check.focus == NovelInput::Field::Name ? txtNovelName : txtListUrl)->setFocus();
        } else if (cmdFind->isEnabled() && searchTool_) {
            searchTool_(QStringLiteral("Search"));
        }
        return;
    }
    // Put into the field first, so that ReadControls picks up the checked name instead of the
    // typed one.
    txtNovelName->setText(check.name);
    ReadControls();
    // A new novel is saved under the category's name, empty when none is chosen. An edited one is
    // saved with its former address alongside.
    const bool saved = isAdd_ ? commands_.saveNewNovel(NovelData, cboLB->currentText())
                              : commands_.saveEditedNovel(NovelData, OldListUrl);
    cmdOK->setEnabled(true);
    // The dialog stays open with all entries, so the user can try again.
    if (!saved)
        return;
    core::SetDialogCancel(ctx_, false); // bIsCancel hand-off
    // A handed-in address is used once; the clipboard is cleared only while it still holds what was taken.
    if (!clipboardTaken_.isEmpty() && QApplication::clipboard() && QApplication::clipboard()->text() == clipboardTaken_)
        QApplication::clipboard()->clear();
    // Set before accept(), since the caller may go on as soon as the dialog closes.
    ctx_.bIsGetOtherInfo = chkAutoRead->isChecked();
    accept();
}

void frmAddNovel::cmdCancel_Click()
{
    // Leads to done(Rejected), where the cancel mark is set and a running search is waited for.
    reject();
}

} // namespace library
