/*
 * Asks where the chapters selected in the main list should go and carries out two of the three
 * ways itself. The radio buttons decide which list is shown, this novel's chapters or the other
 * novels, and which one cmdOK_Click reads. Moving within the novel and copying run through
 * ChapterMover while the dialog is open, and it closes only if they succeed; a move to another
 * novel just leaves target_ for the caller. Both lists come from queries that share one recordset
 * and run again whenever their search box changes.
 */
#include "chapters/ui/frmmovecontent.h"

#include "chapters/chaptercommands.h"
#include "chapters/chapterdeleter.h"
#include "chapters/chaptermover.h"
#include "chapters/ui/dialogbuttons.h"
#include "core/storage/dbaccess.h"
#include "core/programcontext.h"
#include "core/widgets/windowhelpers.h"
#include "mainwindow/bookwindow.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace chapters {

namespace {
QString likeText(const QString& text)
{
    QString t = text.trimmed();
    // Backslashes go first; done later, this would double the ones added for % and _ and undo
    // their escaping.
    t.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    t.replace(QLatin1Char('%'), QLatin1String("\\%"));
    t.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + t + QLatin1Char('%');
}

// The dialog's own small pictures: an unread chapter, a read one, one still waiting for its text, a novel.
QIcon picture(const QString& key)
{
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (key == QLatin1String("Book")) {
        p.setPen(QColor(0x55, 0x33, 0x11));
        p.setBrush(QColor(0xc0, 0x80, 0x40));
        p.drawRect(2, 1, 8, 10);
    } else if (key == QLatin1String("Wait")) {
        p.setPen(QPen(QColor(0xbb, 0xbb, 0xbb), 1, Qt::DotLine));
        p.drawEllipse(2, 2, 8, 8);
    } else {
        // Any key other than Book, Wait and Read ends as the filled blue circle; fillChapters
        // passes NotRead for it.
        const bool read = key == QLatin1String("Read");
        p.setPen(read ? QColor(0x99, 0x99, 0x99) : QColor(0x1e, 0x5a, 0xc8));
        p.setBrush(read ? Qt::NoBrush : QBrush(QColor(0x1e, 0x5a, 0xc8)));
        p.drawEllipse(2, 2, 8, 8);
    }
    return QIcon(pixmap);
}

QTreeWidget* makeList(QWidget* parent, const QStringList& headers, const QList<int>& widths)
{
    auto* list = new QTreeWidget(parent);
    list->setRootIsDecorated(false);
    // The labels come first because they create the columns that resizeSection sizes.
    list->setHeaderLabels(headers);
    for (int i = 0; i < widths.size(); ++i)
        list->header()->resizeSection(i, widths[i]);
    return list;
}
} // namespace

frmMoveContent::frmMoveContent(core::ProgramContext& ctx, ChapterCommands& commands, QWidget* parent)
    : QDialog(parent), ctx_(ctx), commands_(commands), novelId_(commands.novelId())
{
    setWindowTitle(QStringLiteral("章节内容移至"));
    auto* frame4 = new QGroupBox(QStringLiteral("移动方式"), this);
    auto* modes = new QHBoxLayout(frame4);
    const char* captions[] = {"本小说内移动", "小说间移动", "小说间复制"};
    // The index is the meaning used by the other methods: 0 moves within the novel, 1 moves to
    // another, 2 copies to another. Reordering the captions means changing cmdOK_Click and
    // copied() too.
    for (int i = 0; i < 3; ++i) {
        optType[i] = new QRadioButton(QString::fromUtf8(captions[i]), frame4);
        modes->addWidget(optType[i]);
        // One change toggles two buttons, so this can run twice; it reads optType[0] and not the
        // sender, so the repeat does no harm.
        connect(optType[i], &QRadioButton::toggled, this, [this] {
            fra1->setVisible(optType[0]->isChecked());
            fra2->setVisible(!optType[0]->isChecked());
        });
    }
    fra1 = new QWidget(this);
    auto* l1 = new QVBoxLayout(fra1);
    l1->setContentsMargins(0, 0, 0, 0);
    l1->addWidget(new QLabel(QStringLiteral("选择您需要插入的位置"), fra1));
    ListView1 = makeList(fra1, {QString(), QStringLiteral("标题"), QStringLiteral("分卷名")}, {20, 303, 200});
    l1->addWidget(ListView1, 1);
    auto* f1 = new QHBoxLayout;
    f1->addWidget(new QLabel(QStringLiteral("按标题查找："), fra1));
    txtFind = new QLineEdit(fra1);
    f1->addWidget(txtFind);
    l1->addLayout(f1);

    fra2 = new QWidget(this);
    auto* l2 = new QVBoxLayout(fra2);
    l2->setContentsMargins(0, 0, 0, 0);
    l2->addWidget(new QLabel(QStringLiteral("选择您需要移至的小说"), fra2));
    lstViewBook = makeList(fra2, {QString(), QStringLiteral("小说名称"), QStringLiteral("分类")}, {20, 370, 133});
    l2->addWidget(lstViewBook, 1);
    auto* f2 = new QHBoxLayout;
    f2->addWidget(new QLabel(QStringLiteral("按名称查找："), fra2));
    txtBook = new QLineEdit(fra2);
    f2->addWidget(txtBook);
    l2->addLayout(f2);

    // okCancel supplies cmdOK and cmdCancel, so it has to come before the connects below.
    QHBoxLayout* buttons = DialogButtons::okCancel(this, cmdOK, cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame4);
    layout->addWidget(fra1, 1);
    layout->addWidget(fra2, 1);
    layout->addLayout(buttons);
    resize(600, 480);
    core::widgets::SetFormFont(this);

    // Fires toggled, whose handler uses fra1 and fra2, so both must exist by now.
    optType[0]->setChecked(true);
    fra2->hide();
    connect(txtFind, &QLineEdit::textChanged, this, &frmMoveContent::fillChapters);
    connect(txtBook, &QLineEdit::textChanged, this, &frmMoveContent::fillNovels);
    connect(cmdOK, &QPushButton::clicked, this, &frmMoveContent::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Both lists are loaded here, since switching the way only shows or hides them and runs no
    // query.
    fillChapters();
    fillNovels();
}

bool frmMoveContent::copied() const
{
    return optType[2]->isChecked();
}

void frmMoveContent::fillChapters()
{
    // Cleared before the query, so a failed one leaves an empty list and not the rows of the last
    // search.
    ListView1->clear();
    core::Recordset& rs = ctx_.SharedRecordset1;
    // The values fill the question marks in order, novel first. The SQL sees a single backslash as
    // escape character, the one likeText adds.
    if (!core::OpenRecordset(rs,
                             QStringLiteral("select id, Title, Volume, bisRead from book_novelcontent where NovelID=? "
                                            "and Title like ? escape '\\' order by displayorder"),
                             ctx_.DBConnection, {novelId_, likeText(txtFind->text())}))
        return;
    for (const auto& r : rs.rows()) {
        auto* item = new QTreeWidgetItem(ListView1, {QString(), core::FieldText(r[1]), core::FieldText(r[2])});
        // The key is a two-character prefix and the id, such as 章节42. cmdOK_Click cuts off exactly
        // two characters, so both lists must keep prefixes of that length.
        item->setData(0, Qt::UserRole, QStringLiteral("章节") + QString::number(r[0].toLongLong()));
        // A chapter without a read mark waits for its text: no unread one, as the counts have it.
        item->setIcon(0, picture(core::FieldText(r[3]) == QLatin1String("1") ? QStringLiteral("Read")
                                 : r[3].isNull()                             ? QStringLiteral("Wait")
                                                                             : QStringLiteral("NotRead")));
    }
}

// Leaves out the current novel, as this list serves the ways that go to another one. The left join
// keeps novels whose LB has no entry in dic_noveltype.
void frmMoveContent::fillNovels()
{
    lstViewBook->clear();
    core::Recordset& rs = ctx_.SharedRecordset1;
    if (!core::OpenRecordset(rs,
                             QStringLiteral("select a.NovelID, a.NovelName, b.MC from book_novel a left join "
                                            "dic_noveltype b on a.LB=b.DM where a.NovelID<>? and a.NovelName like ? "
                                            "escape '\\' order by b.DM, a.displayorder"),
                             ctx_.DBConnection, {novelId_, likeText(txtBook->text())}))
        return;
    for (const auto& r : rs.rows()) {
        auto* item = new QTreeWidgetItem(lstViewBook, {QString(), core::FieldText(r[1]), core::FieldText(r[2])});
        item->setData(0, Qt::UserRole, QStringLiteral("小说") + core::FieldText(r[0]));
        item->setIcon(0, picture(QStringLiteral("Book")));
    }
}

std::optional<frmMoveContent::Moved> frmMoveContent::ask(core::ProgramContext& ctx, ChapterCommands& commands,
                                                         QWidget* parent)
{
    frmMoveContent dialog(ctx, commands, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Gives an empty target and false within the novel, the novel's id and false for a move, the
    // id and true for a copy.
    return Moved{dialog.target(), dialog.copied()};
}

void frmMoveContent::cmdOK_Click()
{
    // Only the visible list counts; a row still selected in the hidden one is ignored.
    QTreeWidget* list = optType[0]->isChecked() ? ListView1 : lstViewBook;
    const QList<QTreeWidgetItem*> chosen = list->selectedItems();
    if (chosen.isEmpty()) {
        ctx_.message(ChapterMover::nothingChosenText(), core::MessageIcon::Exclamation);
        return;
    }
    if (optType[1]->isChecked() && commands_.book().bIsDownloading) {
        // A move between novels is a run of its own: it waits until the running one has ended.
        ctx_.message(ChapterDeleter::busyText(), core::MessageIcon::Exclamation);
        return;
    }
    // 章节42 gives 42, a chapter id, and 小说7 gives 7, a NovelID. The lists keep Qt's default single
    // selection, so first() is the whole choice.
    const QString key = chosen.first()->data(0, Qt::UserRole).toString().mid(2);
    if (optType[1]->isChecked()) {
        // The window runs the move once the dialog has gone.
        target_ = key;
        accept();
        return;
    }
    // Read from the main list at the moment of OK, not when the dialog opened.
    const QList<qint64> ids = commands_.selectedIds();
    // Disabled so that a second click cannot start the mover again before this run ends.
    cmdOK->setEnabled(false);
    ChapterMover mover(ctx_);
    bool done = false;
    if (optType[0]->isChecked()) {
        done = mover.moveWithin(novelId_, key.toLongLong(), ids);
    } else {
        done = mover.copyToNovel(novelId_, key, ids);
        if (done)
            target_ = key;
    }
    cmdOK->setEnabled(true);
    // After a failure the dialog stays open with its choice intact, for another try or Cancel.
    if (!done)
        return;
    accept();
}

} // namespace chapters
