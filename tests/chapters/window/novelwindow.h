// A started main window over one novel whose chapters a test stores in the form it chooses (GBK, UTF-8, UTF-16), made
// by the chapter writer from the shipped template, and the few steps the chapter commands' window tests share:
// choosing rows, triggering a command, looking at pages and pictures.
#pragma once

#include "libraryfixture.h"

#include "app/assembly.h"
#include "chapters/ui/frmcontentapart.h"
#include "core/storage/chapterfiles.h"
#include "core/commands/chapternames.h"
#include "core/storage/fileroutines.h"
#include "core/storage/recordset.h"
#include "download/chapterpagewriter.h"
#include "download/pagetemplates.h"
#include "mainwindow/ui/frmbook.h"
#include "support/modaldialog.h"
#include "support/waitfor.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTreeView>

#include <functional>
#include <memory>

namespace testsupport {

struct PageFormCase
{
    const char* what;
    core::PageForm form;
};
inline const PageFormCase kPageForms[] = {
    {"GBK", core::PageForm::Gbk}, {"UTF-8", core::PageForm::Utf8}, {"UTF-16", core::PageForm::Utf16Le}};

class NovelWindow : public LibraryFixture
{
public:
    inline static const QString kNovel = QStringLiteral("000151");

protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        addNovel(kNovel, "天下", QVariant());
        QDir().mkpath(dir.file("chm/" + kNovel));
        ctx->ArticleTemplate = download::PageTemplates::ReadModelTemplate(QStringLiteral("vbArticle1.htm"));
    }
    // A chapter at the end of the novel whose page, made by the chapter writer from the shipped template, holds the
    // body; the page is stored in the form. Its pictures' names hold "{id}" for the chapter's id.
    qint64 store(const QString& title, QString body, core::PageForm form)
    {
        core::Recordset rs;
        rs.open(ctx->DBConnection, "select count(*) from book_novelcontent where NovelID=?", {kNovel});
        const qint64 id = addChapter(kNovel, title, "0");
        EXPECT_TRUE(ctx->DBConnection.exec("update book_novelcontent set displayorder=? where id=?",
                                           {rs.field(0).toInt() + 1, id}));
        body.replace("{id}", QString::number(id));
        QString page = download::ChapterPageWriter::wrapChapter(ctx->ArticleTemplate, body, title);
        // A UTF-8 page says so, as one the program stores does; a UTF-16 page goes by its mark.
        if (form == core::PageForm::Utf8)
            page.replace(QStringLiteral("charset=gb2312"), QStringLiteral("charset=utf-8"));
        EXPECT_TRUE(core::WritePageFile(page, pagePath(id), form));
        return id;
    }
    // A small picture file of the novel (移除小图片 takes those below 50 000 bytes).
    void picture(const QString& name)
    {
        QImage image(30, 20, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        ASSERT_TRUE(image.save(dir.file("chm/" + kNovel + "/" + name)));
    }
    QString pagePath(qint64 id, const QString& novel = kNovel) const
    {
        return dir.file(QStringLiteral("chm/%1/%2.htm").arg(novel).arg(id));
    }
    QList<qint64> ids(const QString& novel = kNovel)
    {
        QList<qint64> out;
        core::Recordset rs;
        rs.open(ctx->DBConnection, "select id from book_novelcontent where NovelID=? order by displayorder", {novel});
        for (const auto& r : rs.rows())
            out << r[0].toLongLong();
        return out;
    }

    void start()
    {
        form = std::make_unique<mainwindow::frmBook>(*ctx, *registry, app::Assembly::assemble);
        form->Form_Load();
        form->show();
        ASSERT_TRUE(waitFor([&] { return !form->book().bIsLoading; }, 30000));
        showNovel(kNovel);
    }
    void showNovel(const QString& id)
    {
        mainwindow::BookWindow& book = form->book();
        book.CurNodeIndex = -1;
        form->tvwBar->setCurrentIndex(book.tree().indexOf(book.tree().indexOfKey("栏目" + id)));
        book.tvwBar_NodeClick(book.tree().indexOfKey("栏目" + id));
        ASSERT_EQ(book.list().count(), ids(id).size());
    }
    // The chapters' rows selected, the first one current.
    void choose(const QList<qint64>& chosen)
    {
        mainwindow::BookWindow& book = form->book();
        book.clearListSelection();
        for (qint64 id : chosen)
            for (int p = 1; p <= book.list().count(); ++p)
                if (book.chapterIdAt(p) == id)
                    book.selectRow(p, true);
        for (int p = 1; p <= book.list().count(); ++p)
            if (book.chapterIdAt(p) == chosen.first())
                book.setCurrentRow(p);
    }
    void trigger(core::CommandName name)
    {
        QAction* a = form->command(name);
        ASSERT_TRUE(a && a->isEnabled()) << name.view();
        a->trigger();
    }
    // 拆分章节 of the chapter with the dialog filled in by `fill` (Cancel when it stays open); the new chapters' ids.
    QList<qint64> split(qint64 id, const std::function<void(chapters::frmContentApart&)>& fill)
    {
        const QList<qint64> before = ids();
        choose({id});
        const auto answer = onModalDialog<chapters::frmContentApart>(form.get(), [fill](chapters::frmContentApart& d) {
            fill(d);
            if (d.isVisible())
                d.cmdCancel->click();
        });
        trigger(core::cmd::mnuContentApart);
        QList<qint64> made = ids();
        for (qint64 old : before)
            made.removeOne(old);
        return made;
    }
    // Every picture each page of the novel shows is there.
    void expectEveryPicture(const QString& novel = kNovel)
    {
        for (qint64 id : ids(novel)) {
            const QString page = core::ReadPageFile(pagePath(id, novel));
            for (const QString& name : core::PagePictureNames(page))
                EXPECT_TRUE(QFile::exists(dir.file("chm/" + novel + "/" + name)))
                    << id << " shows " << qPrintable(name);
        }
    }
    bool exists(const QString& name, const QString& novel = kNovel) const
    {
        return QFile::exists(dir.file("chm/" + novel + "/" + name));
    }

    std::unique_ptr<mainwindow::frmBook> form;
};

} // namespace testsupport
