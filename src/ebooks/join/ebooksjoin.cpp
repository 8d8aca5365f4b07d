#include "ebooks/join/ebooksjoin.h"

#include "core/dbaccess.h"
#include "core/messagesink.h"
#include "core/programcontext.h"
#include "core/widgets/windowhelpers.h"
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
    join(QStringLiteral("mnuBookDoc"), [this] { mnuBookDoc_Click(); });
    join(QStringLiteral("mnuBookText2"), [this] { mnuBookText2_Click(); });
    join(QStringLiteral("mnuVolText2"), [this] { mnuVolText2_Click(); });
    chooseFolder = [this] {
        return core::widgets::BrowseForFolder(window_, QStringLiteral("请选择导出文件的存放文件夹"),
                                              ctx_.ProgramFolder);
    };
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

bool EbooksJoin::makeTextBook(int mode, const QString& folder, QString* file)
{
    if (book_.bIsMakeBook)
        return false;
    book_.bIsStop = false;
    const QString novelId = PrepareEbook();
    if (novelId.isEmpty())
        return false;
    TextBookMaker maker(
        ctx_, [this](const QString& text) { book_.setStatusText(1, text); }, [this] { return book_.bIsStop; });
    const TextBookMaker::Result result =
        maker.MakeTextBook(novelId, TextBookMaker::Mode(mode), GetSelectedCategoryCode(), folder);
    book_.bIsMakeBook = false;
    EndEbook();
    if (file)
        *file = result.file;
    return result.done;
}

void EbooksJoin::mnuBookTxt_Click()
{
    QString file;
    if (makeTextBook(int(TextBookMaker::Mode::Text), QString(), &file))
        ctx_.shellOpen(file);
}

void EbooksJoin::mnuBookDoc_Click()
{
    QString file;
    if (makeTextBook(int(TextBookMaker::Mode::Document), QString(), &file) && ctx_.messageSink &&
        ctx_.messageSink->ask(QStringLiteral("小说已制作到") + file + QStringLiteral("，是否打开此文件")))
        ctx_.shellOpen(file);
}

void EbooksJoin::mnuBookText2_Click()
{
    if (book_.bIsMakeBook)
        return;
    const QString folder = chooseFolder();
    if (folder.isEmpty())
        return;
    if (makeTextBook(int(TextBookMaker::Mode::Chapters), folder, nullptr) && ctx_.messageSink &&
        ctx_.messageSink->ask(QStringLiteral("相应各章节txt文件制作完成，已存入到\"") + folder +
                              QStringLiteral("\"目录下，是否打开此目录")))
        ctx_.shellOpen(folder);
}

void EbooksJoin::mnuVolText2_Click()
{
    const QString key = book_.tree().selectedKey();
    if (!key.startsWith(kNovelKey) || key.size() <= 2 || book_.list().count() == 0 || book_.bIsMakeBook)
        return;
    const QString folder = chooseFolder();
    if (folder.isEmpty())
        return;
    const QStringList deleteCommands = {QStringLiteral("extTitleDel"), QStringLiteral("mnuDelete")};
    book_.bIsMakeBook = true;
    book_.bIsStop = false;
    for (const QString& name : deleteCommands)
        book_.commands().setEnabled(name, false);
    TextBookMaker maker(
        ctx_, [this](const QString& text) { book_.setStatusText(1, text); }, [this] { return book_.bIsStop; });
    const TextBookMaker::Result result = maker.MakeVolumeTexts(key.mid(2), folder);
    for (const QString& name : deleteCommands)
        book_.commands().setEnabled(name, true);
    book_.bIsMakeBook = false;
    book_.EnableButton();
    if (result.done && ctx_.messageSink &&
        ctx_.messageSink->ask(QStringLiteral("相应各分卷txt文件制作完成，已存入到\"") + folder +
                              QStringLiteral("\"目录下，是否打开此目录")))
        ctx_.shellOpen(folder);
}

} // namespace ebooks
