/*
 * Lets the user edit the reading style with a live preview and hands the result to ReadingStyle.
 * Values move as one StyleValues: showValues spreads it over the controls and values() collects it
 * again, and loading, schemes and OK all go through this pair. The two colours have no control
 * that holds them and live in bgColour_ and fontColour_, which must change together with their
 * swatches. The page look given at construction decides whose values are shown and which pages get
 * the background on OK.
 */
#include "reading/ui/frmcontentset.h"


#include "core/programcontext.h"
#include "core/widgets/keyboardaccess.h"
#include "core/widgets/windowhelpers.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

namespace reading {

namespace {
// Kept in ascending order, because choose inserts a missing size before the first larger number.
const char* const kSizes[] = {"9",  "10.5", "12", "14", "16", "18", "19", "20",
                              "22", "24",   "28", "32", "36", "48", "60", "72"};
// This entry must stay at index 0 of the picture and hotkey boxes: values() takes any index above
// 0 for a real choice.
const QString kNone = QStringLiteral("无");
} // namespace

// Without a shown page, the empty address makes lookOfPane fall back on the look the active
// chapter template gives.
frmContentSet::frmContentSet(core::ProgramContext& ctx, QWidget* parent)
    : frmContentSet(ctx, parent, ReadingStyle(ctx).lookOfPane(QUrl()))
{}

// Builds the controls, loads them, and connects the change signals last. The control pointers must
// be set before Form_Load, which fills them all.
frmContentSet::frmContentSet(core::ProgramContext& ctx, QWidget* parent, PageLook look)
    : QDialog(parent), ctx_(ctx), style_(ctx), look_(look)
{
    setWindowTitle(QStringLiteral("阅读设置"));
    // The two choosers are held as replaceable callables, so the click handlers depend on their
    // results alone and not on the system dialogs.
    chooseColour = [this](const QColor& initial) { return QColorDialog::getColor(initial, this); };
    choosePicture = [this] {
        return core::widgets::ChooseOpenFile(this, ctx_.dialogFolders, QStringLiteral("background"), QString(),
                                             QStringLiteral("图片(*.gif *.jpg *.bmp)"));
    };
    auto combo = [this](const char* name, bool editable = false) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        c->setEditable(editable);
        return c;
    };
    // Editable, since a new scheme is saved under a name typed here.
    cboShowType = combo("cboShowType", true);
    cboBgImg = combo("cboBgImg");
    cboScrollSpeed = combo("cboScrollSpeed");
    cboLineHeight = combo("cboLineHeight");
    cboBossKey = combo("cboBossKey");
    cboFontName = combo("cboFontName");
    cboFontSize = combo("cboFontSize");
    cboTitleFontName = combo("cboTitleFontName");
    cboTitleFontSize = combo("cboTitleFontSize");
    chkFontBold = new QCheckBox(QStringLiteral("粗体"), this);
    chkFontItalic = new QCheckBox(QStringLiteral("斜体"), this);
    lblBgColor = new QPushButton(this);
    lblFontColor = new QPushButton(this);
    for (QPushButton* swatch : {lblBgColor, lblFontColor}) {
        swatch->setFixedSize(48, 20);
        swatch->setCursor(Qt::PointingHandCursor);
    }
    // The swatches show a colour, no caption: a screen reader says which colour each one chooses.
    lblBgColor->setAccessibleName(QStringLiteral("背景颜色"));
    lblFontColor->setAccessibleName(QStringLiteral("字体颜色"));
    // The body's and the title's font boxes have the same labels: their names say which text each sets.
    cboFontName->setAccessibleName(QStringLiteral("正文字体"));
    cboFontSize->setAccessibleName(QStringLiteral("正文字体大小"));
    cboTitleFontName->setAccessibleName(QStringLiteral("标题字体"));
    cboTitleFontSize->setAccessibleName(QStringLiteral("标题字体大小"));
    cboShowType->lineEdit()->setAccessibleName(QStringLiteral("方案名称"));
    // Each field is named by the label before it.
    const auto label = [](const QString& text, QWidget* field) {
        auto* l = new QLabel(text);
        l->setBuddy(field);
        return l;
    };
    rtBoxContent = new QTextEdit(this);
    rtBoxContent->setReadOnly(true);
    rtBoxContent->setAccessibleName(QStringLiteral("预览"));
    Picture1 = new QLabel(this);
    Picture1->setFixedSize(120, 90);
    Picture1->setScaledContents(true);

    auto* schemes = new QGroupBox(QStringLiteral("阅读外观方案"), this);
    auto* sl = new QHBoxLayout(schemes);
    sl->addWidget(label(QStringLiteral("方案名称："), cboShowType));
    sl->addWidget(cboShowType, 1);
    auto* cmdSave = new QPushButton(QStringLiteral("方案另存"));
    auto* cmdDel = new QPushButton(QStringLiteral("删除"));
    sl->addWidget(cmdSave);
    sl->addWidget(cmdDel);

    auto* basic = new QGroupBox(QStringLiteral("基本设置"), this);
    auto* bl = new QGridLayout(basic);
    bl->addWidget(label(QStringLiteral("背景颜色："), lblBgColor), 0, 0);
    bl->addWidget(lblBgColor, 0, 1);
    bl->addWidget(label(QStringLiteral("滚屏速度："), cboScrollSpeed), 0, 2);
    bl->addWidget(cboScrollSpeed, 0, 3);
    bl->addWidget(label(QStringLiteral("行间距："), cboLineHeight), 1, 0);
    bl->addWidget(cboLineHeight, 1, 1);
    bl->addWidget(label(QStringLiteral("隐藏热键："), cboBossKey), 1, 2);
    bl->addWidget(cboBossKey, 1, 3);
    bl->addWidget(label(QStringLiteral("背景图片："), cboBgImg), 2, 0);
    bl->addWidget(cboBgImg, 2, 1, 1, 2);
    auto* cmdBgImgSel = new QPushButton(QStringLiteral("自选图片"));
    bl->addWidget(cmdBgImgSel, 2, 3);

    auto* body = new QGroupBox(QStringLiteral("正文字体设置"), this);
    auto* fl = new QGridLayout(body);
    fl->addWidget(label(QStringLiteral("字        体："), cboFontName), 0, 0);
    fl->addWidget(cboFontName, 0, 1, 1, 3);
    fl->addWidget(label(QStringLiteral("字体大小："), cboFontSize), 1, 0);
    fl->addWidget(cboFontSize, 1, 1);
    fl->addWidget(label(QStringLiteral("字体颜色："), lblFontColor), 1, 2);
    fl->addWidget(lblFontColor, 1, 3);
    fl->addWidget(chkFontBold, 2, 1);
    fl->addWidget(chkFontItalic, 2, 2);

    auto* title = new QGroupBox(QStringLiteral("标题字体设置"), this);
    auto* tl = new QGridLayout(title);
    tl->addWidget(label(QStringLiteral("字        体："), cboTitleFontName), 0, 0);
    tl->addWidget(cboTitleFontName, 0, 1);
    tl->addWidget(label(QStringLiteral("字体大小："), cboTitleFontSize), 1, 0);
    tl->addWidget(cboTitleFontSize, 1, 1);

    auto* preview = new QHBoxLayout;
    preview->addWidget(rtBoxContent, 1);
    preview->addWidget(Picture1);
    auto* cmdOK = new QPushButton(QStringLiteral("确定"));
    auto* cmdCancel = new QPushButton(QStringLiteral("取消"));
    cmdOK->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(schemes);
    layout->addWidget(basic);
    layout->addWidget(body);
    layout->addWidget(title);
    layout->addWidget(new QLabel(QStringLiteral("预览：")));
    layout->addLayout(preview);
    layout->addLayout(buttons);

    connect(cmdSave, &QPushButton::clicked, this, &frmContentSet::cmdSave_Click);
    connect(cmdDel, &QPushButton::clicked, this, &frmContentSet::cmdDel_Click);
    connect(cmdBgImgSel, &QPushButton::clicked, this, &frmContentSet::cmdBgImgSel_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmContentSet::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmContentSet::cmdCancel_Click);
    connect(lblBgColor, &QPushButton::clicked, this, &frmContentSet::lblBgColor_Click);
    connect(lblFontColor, &QPushButton::clicked, this, &frmContentSet::lblFontColor_Click);
    // Runs before the connections below, so filling the boxes does not call the preview handlers
    // over and over; showValues refreshes the preview once itself.
    Form_Load();
    // The activated signal comes only from the user's choice, so changing this box's index in
    // code, as after saving or deleting, does not load a scheme over the current values.
    connect(cboShowType, &QComboBox::activated, this, &frmContentSet::cboShowType_Click);
    // This signal also fires on changes made in code, which is how a newly imported picture
    // reaches the preview.
    connect(cboBgImg, &QComboBox::currentIndexChanged, this, &frmContentSet::cboBgImg_Click);
    for (QComboBox* c : {cboFontName, cboFontSize})
        connect(c, &QComboBox::currentIndexChanged, this, &frmContentSet::updatePreview);
    for (QCheckBox* c : {chkFontBold, chkFontItalic})
        connect(c, &QCheckBox::toggled, this, &frmContentSet::updatePreview);
    core::widgets::PrepareForKeyboard(this);
}

// Selects the entry equal to the text, ignoring letter case. A text not listed is inserted if
// addMissing is set; otherwise the box is left with no choice.
void frmContentSet::choose(QComboBox* box, const QString& text, bool addMissing)
{
    int index = -1;
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    }
    if (index < 0 && addMissing && !text.isEmpty()) {
        QStringList listed;
        for (int i = 0; i < box->count(); ++i)
            listed << box->itemText(i);
        // Keeps number lists sorted: "13.5" goes between 12 and 14 at index 3, and "150%" between
        // 140% and 160%. A font name is no number and goes to the end.
        index = ReadingStyle::placeAmongNumbers(listed, text);
        box->insertItem(index, text);
    }
    // An index of -1 clears the choice, so the box does not go on showing the value of an earlier
    // scheme.
    box->setCurrentIndex(index);
}

// Fills the lists first and shows the current values last, because choose can only select or place
// a value among entries already there.
void frmContentSet::Form_Load()
{
    cboShowType->addItems(style_.loadSchemes());
    // Adding items to an empty box selects the first; undoing that keeps the dialog from naming a
    // scheme whose values are not the ones shown.
    cboShowType->setCurrentIndex(-1);
    rtBoxContent->setPlainText(
        QStringLiteral("江南好，\r\n风景旧曾谙。\r\n日出江花红胜火，\r\n春来江水绿如蓝。\r\n能不忆江南？"));
    cboBgImg->addItem(kNone);
    cboBgImg->addItems(style_.pictures());
    for (int i = 1; i <= 10; ++i)
        cboScrollSpeed->addItem(QString::number(i));
    // Gives 100%, 120% and so on up to 300%, with the sign as part of the text because the stored
    // line height has it too.
    for (int i = 100; i <= 300; i += 20)
        cboLineHeight->addItem(QString::number(i) + QLatin1Char('%'));
    for (const char* size : kSizes) {
        cboFontSize->addItem(QString::fromLatin1(size));
        cboTitleFontSize->addItem(QString::fromLatin1(size));
    }
    const QStringList families = QFontDatabase::families();
    cboFontName->addItems(families);
    cboTitleFontName->addItems(families);
    cboBossKey->addItem(kNone);
    for (char c = 'A'; c <= 'Z'; ++c)
        cboBossKey->addItem(QString(QLatin1Char(c)));
    // The hotkeys are "A" to "Z" and then "Shift+A" to "Shift+Z"; the text of the entry itself is
    // the stored value.
    for (char c = 'A'; c <= 'Z'; ++c)
        cboBossKey->addItem(QStringLiteral("Shift+") + QLatin1Char(c));
    showValues(style_.current(look_));
}

// Sets every control except the scheme box. The colours come first, since the preview refreshes
// set off by the later changes read them.
void frmContentSet::showValues(const StyleValues& v)
{
    bgColour_ = QColor(v.BgColor);
    fontColour_ = QColor(v.FontColor);
    setSwatch(lblBgColor, bgColour_);
    setSwatch(lblFontColor, fontColour_);
    choose(cboBgImg, v.BgImg.isEmpty() ? kNone : v.BgImg);
    choose(cboScrollSpeed, v.ScrollSpeed);
    // A size or height the sheet uses beyond the lists is shown as it is, so OK keeps it.
    choose(cboLineHeight, v.LineHeight, true);
    choose(cboFontSize, v.FontSize, true);
    choose(cboFontName, v.FontName, true);
    chkFontBold->setChecked(v.FontBold);
    chkFontItalic->setChecked(v.FontItalic);
    choose(cboTitleFontSize, v.TitleFontSize, true);
    choose(cboTitleFontName, v.TitleFontName, true);
    choose(cboBossKey, v.BossKey.isEmpty() ? kNone : v.BossKey);
    // Called directly, because an unchanged index emits no signal and during loading nothing is
    // connected yet.
    cboBgImg_Click();
    updatePreview();
}

// Collects the controls into the stored forms, the reverse of showValues. The scheme's name is not
// part of the values.
StyleValues frmContentSet::values() const
{
    StyleValues v;
    // QColor::name returns lower case, so "#e7f4fe" is raised to "#E7F4FE", the form the defaults
    // use.
    v.BgColor = bgColour_.name(QColor::HexRgb).toUpper();
    v.FontColor = fontColour_.name(QColor::HexRgb).toUpper();
    // Index 0 is "无" and -1 is no choice; both are stored as an empty name.
    v.BgImg = cboBgImg->currentIndex() > 0 ? cboBgImg->currentText() : QString();
    v.FontSize = cboFontSize->currentText();
    v.FontName = cboFontName->currentText();
    v.FontBold = chkFontBold->isChecked();
    v.FontItalic = chkFontItalic->isChecked();
    v.TitleFontName = cboTitleFontName->currentText();
    v.TitleFontSize = cboTitleFontSize->currentText();
    v.ScrollSpeed = cboScrollSpeed->currentText();
    v.LineHeight = cboLineHeight->currentText();
    v.BossKey = cboBossKey->currentIndex() > 0 ? cboBossKey->currentText() : QString();
    return v;
}

void frmContentSet::setSwatch(QPushButton* swatch, const QColor& colour)
{
    swatch->setStyleSheet(QStringLiteral("background: %1; border: 1px solid #808080;").arg(colour.name()));
}

// Redraws the sample text from the controls and the two colour members. The title font, line
// height and background picture have no part in it.
void frmContentSet::updatePreview()
{
    QFont font(cboFontName->currentText());
    // The preview takes whole points, a half going to the even neighbour.
    const double size = cboFontSize->currentText().toDouble();
    // With the default rounding mode 10.5 becomes 10 and 13.5 becomes 14. A text that is no number
    // reads as 0 and falls back to 12 points, as setPointSize needs a value above 0.
    font.setPointSize(size > 0 ? int(std::nearbyint(size)) : 12);
    font.setBold(chkFontBold->isChecked());
    font.setItalic(chkFontItalic->isChecked());
    rtBoxContent->setFont(font);
    rtBoxContent->setStyleSheet(
        QStringLiteral("QTextEdit { background: %1; color: %2; }").arg(bgColour_.name(), fontColour_.name()));
}

void frmContentSet::lblBgColor_Click()
{
    // Cancelling the colour dialog yields an invalid colour, and the old one is kept.
    const QColor c = chooseColour(bgColour_);
    if (!c.isValid())
        return;
    bgColour_ = c;
    setSwatch(lblBgColor, c);
    updatePreview();
}

void frmContentSet::lblFontColor_Click()
{
    const QColor c = chooseColour(fontColour_);
    if (!c.isValid())
        return;
    fontColour_ = c;
    setSwatch(lblFontColor, c);
    updatePreview();
}

// Shows the chosen picture beside the preview text. The label is hidden for "无", for no choice and
// for a file that cannot be loaded.
void frmContentSet::cboBgImg_Click()
{
    const QString path = ctx_.ProgramFolder + QStringLiteral("/bgimage/") + cboBgImg->currentText();
    const QPixmap picture(path);
    const bool shown = cboBgImg->currentIndex() > 0 && !picture.isNull();
    if (shown)
        Picture1->setPixmap(picture);
    Picture1->setVisible(shown);
}

// Imports a picture and selects it at once. An empty name means it was refused or not copied, and
// the list stays as it was.
void frmContentSet::cmdBgImgSel_Click()
{
    const QString path = choosePicture();
    if (path.isEmpty())
        return;
    QStringList listed;
    // Starts at 1 to leave out "无", which is no picture name and must not count as one already
    // listed.
    for (int i = 1; i < cboBgImg->count(); ++i)
        listed << cboBgImg->itemText(i);
    const QString name = style_.importPicture(path, listed);
    if (name.isEmpty())
        return;
    cboBgImg->addItem(name);
    // Changing the index triggers cboBgImg_Click, so the new picture is shown without a further
    // call.
    cboBgImg->setCurrentIndex(cboBgImg->count() - 1);
}

// Passes the present values as the base, so what a scheme does not hold keeps whatever the user
// has set in the dialog, even if it is not yet applied.
void frmContentSet::cboShowType_Click()
{
    const int index = style_.findScheme(cboShowType->currentText());
    if (index >= 0)
        showValues(style_.withScheme(values(), index));
}

// Schemes are stored right away, apart from OK: cancelling the dialog afterwards does not take a
// saved scheme back.
void frmContentSet::cmdSave_Click()
{
    bool added = false;
    const int index = style_.saveScheme(cboShowType->currentText(), values(), &added);
    if (index < 0) {
        cboShowType->setFocus();
        return;
    }
    // The box lists schemes in the same order as ctx_.arrays.ShowTypes, so one index serves both.
    // An overwritten scheme already has its entry; only a new one is added, under the trimmed name
    // as stored.
    if (added)
        cboShowType->addItem(ctx_.arrays.ShowTypes[index].Name);
    cboShowType->setCurrentIndex(index);
}

// Looks up the text in the box rather than the current index, because the user may have typed
// another name since choosing. A name not listed gives -1, and deleteScheme gets the text as well.
void frmContentSet::cmdDel_Click()
{
    const int index = cboShowType->findText(cboShowType->currentText());
    if (!style_.deleteScheme(index, cboShowType->currentText())) {
        cboShowType->setFocus();
        return;
    }
    // Removes the entry at the index the scheme had, which keeps the box and the scheme list in
    // step for later calls.
    cboShowType->removeItem(index);
    cboShowType->setCurrentIndex(-1);
    cboShowType->setEditText(QString());
}

// The look is worked out from the page shown when the dialog opens and stays fixed until it
// closes.
bool frmContentSet::ask(core::ProgramContext& ctx, QWidget* parent, const QUrl& shown)
{
    frmContentSet dialog(ctx, parent, ReadingStyle(ctx).lookOfPane(shown));
    return dialog.exec() == QDialog::Accepted;
}

void frmContentSet::cmdOK_Click()
{
    // Passes the same look the values were read for, so the background goes back to the kind of
    // page it came from.
    style_.apply(values(), look_);
    accept();
}

void frmContentSet::cmdCancel_Click()
{
    reject();
}

} // namespace reading
