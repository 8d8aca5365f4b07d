#include "ebooks/join/ebooksjoin.h"

#include "core/dbaccess.h"
#include "core/programcontext.h"
#include "ebooks/textbookmaker.h"
#include "ebooks/ui/frmbookcase.h"
#include "mainwindow/bookwindow.h"

#include <QApplication>

namespace ebooks {

namespace {
const QString kNovelKey = QStringLiteral("栏目");
const QString kCategoryKey = QStringLiteral("组别");
const QStringList kBuildCommands = {QStringLiteral("mnuBook"), QStringLiteral("mnuBookTxt"),
                                    QStringLiteral("mnuBookMore"), QStringLiteral("mnuBackUp")};
} // namespace

EbooksJoin::EbooksJoin(core::ProgramContext& ctx, mainwindow::BookWindow& book, QWidget* window,
                       const std::function<void(const QString&, std::function<void()>)>& join)
    : QObject(window), ctx_(ctx), book_(book), window_(window)
{
    join(QStringLiteral("mnuMyBooks"), [this] { mnuMyBooks_Click(); });
    join(QStringLiteral("mnuBookTxt"), [this] { mnuBookTxt_Click(); });
}

void EbooksJoin::mnuMyBooks_Click()
{
    frmBookCase bookcase(ctx_, window_);
    bookcase.exec();
}

QString EbooksJoin::GetSelectedCategoryCode() const
{
    const QString key = book_.tree().selectedKey();
    if (key.size() <= 2)
        return QString();
    if (key.startsWith(kCategoryKey))
        return key.mid(2);
    const int parent = book_.tree().node(book_.tree().selected()).parent;
    return parent > 0 ? book_.tree().node(parent).key.mid(2) : QString();
}

QString EbooksJoin::PrepareEbook()
{
    const QString key = book_.tree().selectedKey();
    if (key.size() == 2) {
        ctx_.message(QStringLiteral("请选择具体的小说"));
        return QString();
    }
    if (!key.startsWith(kNovelKey)) {
        ctx_.message(QStringLiteral("请在左边的导航栏中选择具体的小说名再进行制作电子书"));
        return QString();
    }
    if (book_.list().count() == 0) {
        ctx_.message(QStringLiteral("没有章节"));
        return QString();
    }
    const QString novelId = key.mid(2);
    book_.bIsMakeBook = true;
    for (const QString& name : kBuildCommands)
        book_.commands().setEnabled(name, false);
    core::Recordset rs;
    core::OpenRecordset(rs, QStringLiteral("select NovelName from book_novel where NovelID=?"), ctx_.DBConnection,
                        {novelId});
    book_.setStatusText(1, QStringLiteral("正在制作电子书<<") + core::FieldText(rs.field(0)) +
                               QStringLiteral(">>，请稍候..."));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    return novelId;
}

void EbooksJoin::EndEbook()
{
    if (book_.bIsMakeBook)
        return;
    book_.setStatusText(1, QString());
    QApplication::restoreOverrideCursor();
    for (const QString& name : kBuildCommands)
        book_.commands().setEnabled(name, true);
    book_.EnableButton();
}

void EbooksJoin::mnuBookTxt_Click()
{
    if (book_.bIsMakeBook)
        return;
    book_.bIsStop = false;
    const QString novelId = PrepareEbook();
    if (novelId.isEmpty())
        return;
    TextBookMaker maker(
        ctx_, [this](const QString& text) { book_.setStatusText(1, text); }, [this] { return book_.bIsStop; });
    const TextBookMaker::Result result =
        maker.MakeTextBook(novelId, TextBookMaker::Mode::Text, GetSelectedCategoryCode());
    book_.bIsMakeBook = false;
    EndEbook();
    if (result.done)
        ctx_.shellOpen(result.file);
}

} // namespace ebooks
