// 字数 as every command that stores one counts it, through the main window: the same text in a page stored in GB
// (what GB lacks written "&#NNNN;"), UTF-8 or UTF-16 counts the characters a reader sees, whether it is downloaded
// with one slot or four, merged, split by length, restored by 导入以前下载的小说, imported from a folder, as local
// files or from a help file, or typed and saved in the writing workspace: a character beyond the BMP once, a letter
// with its marks once, a Hangul syllable once, whole or in conjoining jamo.
#include "core/widgets/updown.h"
#include "novelwindow.h"

#include "app/assembly.h"
#include "core/commands/chapternames.h"
#include "core/commands/ebooksnames.h"
#include "core/commands/runnames.h"
#include "core/commands/writernames.h"
#include "core/storage/dbaccess.h"
#include "core/storage/fileroutines.h"
#include "core/text/charset.h"
#include "core/storage/recordset.h"
#include "ebooks/chmfixture.h"
#include "ebooks/join/ebooksjoin.h"
#include "ebooks/ui/frmgetdownnovel.h"
#include "support/fixtureserver.h"
#include "support/modaldialog.h"
#include "support/runend.h"
#include "support/waitfor.h"
#include "writer/ui/frmwriter.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

namespace cmd = core::cmd;

namespace {

// The rows of the table: each text with the characters a reader sees in it. None holds markup or blanks, so every
// path stores exactly the text (a text file's import would write a blank as "&nbsp;", a line end as "<br>").
const struct Text
{
    const char* what;
    QString text;
    qint64 characters;
} kTexts[] = {
    {"beyond the BMP", QString::fromUcs4(U"第二章表情\U0001F600\U0001F389结束。\U00020000"), 11},
    {"combining marks", QStringLiteral("e\u0301\u0323字a\u0300，\u1E9B\u0323"), 5},
    {"Hangul", QStringLiteral("한국어로된문장，노래"), 10},
    {"Hangul in conjoining jamo", QStringLiteral("\u1112\u1161\u11AB\u1100\u116E\u11A8어"), 3},
};
constexpr int kTextCount = int(std::size(kTexts));

// The stored forms: a page in GB (its writer spells what GB lacks as references), UTF-8 or UTF-16; the imports take
// a plain text file too (with its mark: a file of a few characters beyond ASCII, most of two bytes, is read as GB).
struct Form
{
    const char* what;
    core::PageForm form;
    bool textFile = false;
};
const Form kPageForms[] = {
    {"GB", core::PageForm::Gbk}, {"UTF-8", core::PageForm::Utf8}, {"UTF-16", core::PageForm::Utf16Le}};
const Form kTextFile{"text file (UTF-8 with its mark)", core::PageForm::Utf8Bom, true};

// A split by length cuts the text repeated this often into pieces of 50 characters.
constexpr int kRepeat = 20;
constexpr int kPiece = 50;

class CharacterCounts : public testsupport::NovelWindow
{
protected:
    // What each path stored for each form: one count per text, in kTexts order.
    using Counts = QMap<QString, QList<qint64>>;
    QMap<QString, Counts> measured;

    // A page of the chapter template holding the text, in the form, as the program stores a chapter page.
    QByteArray pageBytes(const QString& text, const QString& title, const Form& f) const
    {
        if (f.textFile)
            return "\xEF\xBB\xBF" + text.toUtf8();
        QString page = download::ChapterPageWriter::wrapChapter(ctx->ArticleTemplate, text, title);
        if (f.form == core::PageForm::Utf8)
            page.replace(QStringLiteral("charset=gb2312"), QStringLiteral("charset=utf-8"));
        return core::EncodePage(page, f.form);
    }
    // The texts as files 1 … n of a folder (".htm" pages in the form, or ".txt" files); their names.
    QStringList writeFolder(const QString& folder, const Form& f)
    {
        QStringList names;
        for (int k = 0; k < kTextCount; ++k) {
            names << QString::number(k + 1) + (f.textFile ? ".txt" : ".htm");
            dir.write(folder + "/" + names.last(), pageBytes(kTexts[k].text, QString::number(k + 1), f));
        }
        return names;
    }
    QList<qint64> column(const QString& sql, const QVariantList& params)
    {
        QList<qint64> out;
        core::Recordset rs;
        EXPECT_TRUE(rs.open(ctx->DBConnection, sql, params));
        for (const auto& r : rs.rows())
            out << r[0].toLongLong();
        return out;
    }
    // The WordNums of a novel's chapters titled "1" … "n", in that order.
    QList<qint64> byTitle(const QString& novel)
    {
        QList<qint64> out;
        for (int k = 1; k <= kTextCount; ++k) {
            const QList<qint64> n = column("select WordNums from book_novelcontent where NovelID=? and Title=?",
                                           {novel, QString::number(k)});
            out << (n.size() == 1 ? n.first() : -1);
        }
        return out;
    }
    QList<qint64> inOrder(const QString& novel)
    {
        return column("select WordNums from book_novelcontent where NovelID=? order by Displayorder", {novel});
    }
    QStringList novels()
    {
        QStringList out;
        core::Recordset rs;
        rs.open(ctx->DBConnection, "select NovelID from book_novel order by NovelID");
        for (const auto& r : rs.rows())
            out << r[0].toString();
        return out;
    }
    // The novel an import made: the one not there before.
    QString madeSince(const QStringList& before)
    {
        QStringList now = novels();
        for (const QString& id : before)
            now.removeOne(id);
        EXPECT_EQ(now.size(), 1) << qPrintable(sink.messages.join('|'));
        return now.value(0);
    }
    ebooks::EbooksJoin& join()
    {
        auto* j = form->findChild<ebooks::EbooksJoin*>();
        EXPECT_NE(j, nullptr);
        return *j;
    }
    void selectNovel(const QString& id)
    {
        mainwindow::BookWindow& book = form->book();
        form->tvwBar->setCurrentIndex(book.tree().indexOf(book.tree().indexOfKey("栏目" + id)));
        ASSERT_TRUE(testsupport::waitFor([&] { return book.selectedNovelId() == id; }, 30000));
    }

    // 更新小说 of a site novel whose chapter k·3 + f holds text k served in page form f, with `lanes` slots.
    void download(const QString& novel, const QString& folder, const char* lanes)
    {
        QString contents = "<html><head><title>目录</title></head><body><!--LIST START--><ul>";
        int n = 0;
        for (const Form& f : kPageForms)
            for (int k = 0; k < kTextCount; ++k) {
                const QString path = QStringLiteral("%1/c%2.htm").arg(folder).arg(++n);
                contents += QStringLiteral("<li><a href=\"%1\">%2 %3</a></li>").arg(path, f.what).arg(k + 1);
                const char* charset = f.form == core::PageForm::Gbk    ? "gb2312"
                                      : f.form == core::PageForm::Utf8 ? "utf-8"
                                                                       : "utf-16";
                const QString page = QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" "
                                                    "content=\"text/html; charset=%1\"><title>章</title></head>"
                                                    "<body><div id=content>%2</div></body></html>")
                                         .arg(charset, kTexts[k].text);
                const QByteArray bytes = f.form == core::PageForm::Gbk
                                             ? core::charset::toGbk(page, core::charset::Unencodable::NumericEntity)
                                         : f.form == core::PageForm::Utf8 ? page.toUtf8()
                                                                          : core::charset::toUtf16LeWithBom(page);
                server.addBytes(path, bytes,
                                f.form == core::PageForm::Utf16Le ? QByteArray("text/html")
                                                                  : "text/html; charset=" + QByteArray(charset));
            }
        server.addBytes(folder + "/", (contents + "</ul><!--LIST END--></body></html>").toUtf8(),
                        "text/html; charset=utf-8");
        ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection, "update book_novel set ListUrl=? where NovelID=?",
                                     {server.url(folder + "/"), novel}));
        ctx->settings.MultGetNums = lanes;
        selectNovel(novel);
        trigger(cmd::mnuReNew);
        ASSERT_TRUE(testsupport::waitForRuns());
        Counts& counts = measured[QStringLiteral("download, %1 slot(s)").arg(lanes)];
        for (const Form& f : kPageForms)
            for (int k = 0; k < kTextCount; ++k)
                counts[f.what] << column("select WordNums from book_novelcontent where NovelID=? and Title=?",
                                         {novel, QStringLiteral("%1 %2").arg(f.what).arg(k + 1)})
                                      .value(0, -1);
    }

    // Loads the chapter into the writing workspace by a click on its node.
    static void openInWorkspace(writer::frmWriter& w, qint64 id)
    {
        const QString key = QStringLiteral("章节") + QString::number(id);
        QTreeWidgetItem* node = nullptr;
        for (QTreeWidgetItemIterator it(w.tvwNovel); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toString() == key)
                node = *it;
        ASSERT_NE(node, nullptr) << qPrintable(key);
        node->parent()->setExpanded(true);
        w.tvwNovel->scrollToItem(node);
        QTest::mouseClick(w.tvwNovel->viewport(), Qt::LeftButton, {}, w.tvwNovel->visualItemRect(node).center());
    }

    testsupport::FixtureServer server;
};

} // namespace

TEST_F(CharacterCounts, EveryPathCountsTheCharactersAReaderSeesInEveryStoredForm)
{
    for (const char* id : {"000301", "000302"}) {
        ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection,
                                     "insert into book_novel (NovelID, NovelName, ListUrl, ListStart, ListEnd, "
                                     "ContentStart, ContentEnd, bIsEnd, Displayorder) values (?, ?, '', "
                                     "'<!--LIST START-->', '<!--LIST END-->', '<div id=content>', '</div>', '0', 2)",
                                     {id, QStringLiteral("站上%1").arg(id)}));
        QDir().mkpath(dir.file(QStringLiteral("chm/%1").arg(id)));
    }
    ctx->settings.NovelConnTimeOut = "5";
    ctx->settings.bIsNovelPicDown = "0";
    // The novels 导入本地文件 adds to, one for each page form.
    for (int f = 0; f < 3; ++f) {
        addNovel(QStringLiteral("00041%1").arg(f), QStringLiteral("本地%1").arg(f), QVariant(), "0", 3);
        QDir().mkpath(dir.file(QStringLiteral("chm/00041%1").arg(f)));
    }
    // The chapters the merge, the split and the workspace work on, in every page form.
    struct Stored
    {
        qint64 merged[kTextCount][2], split[kTextCount], typed[kTextCount];
    };
    QMap<QString, Stored> stored;
    for (const Form& f : kPageForms) {
        Stored& s = stored[f.what];
        for (int k = 0; k < kTextCount; ++k) {
            s.merged[k][0] = store(QStringLiteral("合一"), kTexts[k].text, f.form);
            s.merged[k][1] = store(QStringLiteral("合二"), kTexts[k].text, f.form);
            s.split[k] = store(QStringLiteral("长章"), kTexts[k].text.repeated(kRepeat), f.form);
            s.typed[k] = store(QStringLiteral("写作"), QStringLiteral("草稿"), f.form);
        }
    }
    // Folders of earlier downloads, one for each page form, for 导入以前下载的小说.
    for (int f = 0; f < 3; ++f)
        for (int k = 0; k < kTextCount; ++k)
            dir.write(QStringLiteral("chm/00050%1/%2.htm").arg(f).arg(k + 1),
                      pageBytes(kTexts[k].text, QString::number(k + 1), kPageForms[f]));
    start();

    // Downloads, with one slot and with four.
    download("000301", "/one", "1");
    download("000302", "/four", "4");

    // The workspace: each text typed over a chapter's and saved.
    bool worked = false;
    const auto dialogAnswer = testsupport::onModalDialog<writer::frmWriter>(form.get(), [&](writer::frmWriter& w) {
        worked = true;
        for (const Form& f : kPageForms)
            for (int k = 0; k < kTextCount; ++k) {
                openInWorkspace(w, stored[f.what].typed[k]);
                ASSERT_EQ(w.txtContent->toPlainText(), QStringLiteral("草稿"));
                w.txtContent->selectAll();
                w.txtContent->insertPlainText(kTexts[k].text);
                w.findChild<QAction*>(QStringLiteral("Toolbar1.Save"))->trigger();
                measured["workspace"][f.what]
                    << column("select WordNums from book_novelcontent where id=?", {stored[f.what].typed[k]})
                           .value(0, -1);
            }
        w.findChild<QAction*>(QStringLiteral("Toolbar1.Exit"))->trigger();
    });
    selectNovel(kNovel);
    trigger(cmd::mnuWriter);
    ASSERT_TRUE(worked);

    // Merges of two chapters of the text, and splits of one holding it kRepeat times.
    showNovel(kNovel);
    for (const Form& f : kPageForms)
        for (int k = 0; k < kTextCount; ++k) {
            const qint64 first = stored[f.what].merged[k][0];
            choose({first, stored[f.what].merged[k][1]});
            sink.answer = true;
            trigger(cmd::mnuContentTogether);
            measured["merge (two chapters)"][f.what]
                << column("select WordNums from book_novelcontent where id=?", {first}).value(0, -1);

            const QList<qint64> made = split(stored[f.what].split[k], [](chapters::frmContentApart& d) {
                d.optType[1]->click();
                d.txtWordNums->textBox()->setText(QString::number(kPiece));
                d.cmdOK->click();
            });
            qint64 total = 0;
            for (qsizetype p = 0; p < made.size(); ++p) {
                const qint64 n = column("select WordNums from book_novelcontent where id=?", {made[p]}).value(0);
                // Every piece but the last holds just the characters asked for.
                if (p + 1 < made.size()) {
                    EXPECT_EQ(n, kPiece) << f.what << ", " << kTexts[k].what << ", piece " << p + 1;
                }
                total += n;
            }
            EXPECT_EQ(made.size(), (kRepeat * kTexts[k].characters + kPiece - 1) / kPiece)
                << f.what << ", " << kTexts[k].what;
            measured["split by length (all pieces)"][f.what] << total;
        }

    // 导入以前下载的小说 of the three folders.
    const auto importAnswer =
        testsupport::onModalDialog<ebooks::frmGetDownNovel>(form.get(), [](ebooks::frmGetDownNovel& d) {
            for (int row = 0; row < d.ListView1->topLevelItemCount(); ++row)
                d.ListView1->topLevelItem(row)->setCheckState(0, Qt::Checked);
            d.cmdOK->click();
        });
    trigger(cmd::mnuGetDownNovel);
    for (int f = 0; f < 3; ++f)
        measured["导入以前下载的小说"][kPageForms[f].what] = inOrder(QStringLiteral("00050%1").arg(f));

    // 导入本地文件夹 and 导入本地文件 of the same texts, as pages in every form and as a text file.
    QList<Form> importForms(std::begin(kPageForms), std::end(kPageForms));
    importForms << kTextFile;
    for (qsizetype f = 0; f < importForms.size(); ++f) {
        const QString folder = dir.file(QStringLiteral("import/%1").arg(f));
        const QStringList names = writeFolder(QStringLiteral("import/%1").arg(f), importForms[f]);
        join().chooseSourceFolder = [folder](const QString&) { return folder; };
        const QStringList before = novels();
        trigger(cmd::mnuGetFolder);
        measured["导入本地文件夹"][importForms[f].what] = byTitle(madeSince(before));
        if (f < 3) {
            const QString novel = QStringLiteral("00041%1").arg(f);
            selectNovel(novel);
            join().chooseFiles = [folder, names](const QString&, const QString&) {
                QStringList paths;
                for (const QString& name : names)
                    paths << folder + QLatin1Char('/') + name;
                return paths;
            };
            trigger(cmd::mnuGetLocalFile);
            measured["导入本地文件"][importForms[f].what] = byTitle(novel);
        }
    }

    // 导入chm文件 of help files made of such pages (chmcmd makes them).
    const bool chmcmd = !QStandardPaths::findExecutable(QStringLiteral("chmcmd")).isEmpty();
    if (chmcmd) {
        for (const Form& f : kPageForms) {
            QList<chmtest::Page> pages;
            QList<chmtest::Entry> contents;
            for (int k = 0; k < kTextCount; ++k) {
                pages.append({QStringLiteral("%1.htm").arg(k + 1), pageBytes(kTexts[k].text, "章", f)});
                contents.append({QString::number(k + 1), pages.last().name});
            }
            const QString chm = chmtest::build(dir.file(QStringLiteral("chmsrc/%1").arg(int(f.form))), "book", pages,
                                               chmtest::contentsFile(contents));
            ASSERT_FALSE(chm.isEmpty());
            join().chooseFile = [chm](const QString&, const QString&) { return chm; };
            const QStringList before = novels();
            trigger(cmd::mnuGetchm);
            measured["导入chm文件"][f.what] = byTitle(madeSince(before));
        }
    }

    // The table: every path, every form, every text.
    for (auto path = measured.cbegin(); path != measured.cend(); ++path)
        for (auto f = path->cbegin(); f != path->cend(); ++f) {
            ASSERT_EQ(f->size(), kTextCount) << qPrintable(path.key()) << ", " << qPrintable(f.key());
            for (int k = 0; k < kTextCount; ++k) {
                const qint64 times = path.key().startsWith("merge") ? 2 : path.key().startsWith("split") ? kRepeat : 1;
                EXPECT_EQ(f->at(k), times * kTexts[k].characters)
                    << qPrintable(path.key()) << ", " << qPrintable(f.key()) << ": " << kTexts[k].what;
            }
        }
    EXPECT_EQ(measured.size(), chmcmd ? 9 : 8) << "chmcmd (fp-utils) counts the help-file import";
    EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.messages.join('|'));
}

// 字数 of pages with markup is what a reader sees too, whichever path wrote them: a picture is one, a table's cells
// are their text. A picture chapter of 导入本地文件, a page of a table and a picture, and both saved again in the
// writing workspace, downloaded with one slot and with four, or imported from a help file, count alike.
TEST_F(CharacterCounts, PicturesAndTablesCountWhatAReaderSeesOnEveryPath)
{
    const QString table = QStringLiteral("<table border=1><tr><td width=50%>甲乙</td><td>丙&amp;丁</td></tr></table>"
                                         "<br>\r\n<img src=\"http://127.0.0.1/x.png\">天地<br>");
    const qint64 tableCount = 8; // 甲乙丙&丁天地 and the picture
    ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection,
                                 "insert into book_novel (NovelID, NovelName, ListUrl, ListStart, ListEnd, "
                                 "ContentStart, ContentEnd, bIsEnd, Displayorder) values ('000303', '站上', '', "
                                 "'<!--LIST START-->', '<!--LIST END-->', '<div id=content>', '</div>', '0', 2)"));
    QDir().mkpath(dir.file("chm/000303"));
    addNovel("000413", "本地图", QVariant(), "0", 3);
    QDir().mkpath(dir.file("chm/000413"));
    ctx->settings.NovelConnTimeOut = "5";
    ctx->settings.bIsNovelPicDown = "0";
    const qint64 typed = store(QStringLiteral("表格"), table, core::PageForm::Gbk);
    const qint64 typedPicture =
        store(QStringLiteral("图"), QStringLiteral("<center><img src=000151_9_0.png border=0></center>"),
              core::PageForm::Utf16Le);
    start();

    // 导入本地文件: a picture file and the page.
    dir.write("local/1.png", QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c489000"
                                                 "0000b49444154789c6360000200000500017a5eab3f0000000049454e44ae426082"));
    dir.write("local/2.htm", core::EncodePage(download::ChapterPageWriter::wrapChapter(ctx->ArticleTemplate, table, "2"),
                                              core::PageForm::Utf8));
    selectNovel("000413");
    join().chooseFiles = [this](const QString&, const QString&) {
        return QStringList{dir.file("local/1.png"), dir.file("local/2.htm")};
    };
    trigger(cmd::mnuGetLocalFile);
    EXPECT_EQ(byTitle("000413").mid(0, 2), (QList<qint64>{1, tableCount})) << qPrintable(sink.messages.join('|'));
    const QList<qint64> imported =
        column("select id from book_novelcontent where NovelID='000413' order by Displayorder", {});
    ASSERT_EQ(imported.size(), 2);

    // Downloaded, with one slot and with four.
    server.addBytes("/t/c1.htm",
                    ("<html><head><meta charset=utf-8></head><body><div id=content>" + table + "</div></body></html>")
                        .toUtf8(),
                    "text/html; charset=utf-8");
    server.addBytes("/t/", "<html><body><!--LIST START--><a href=\"/t/c1.htm\">表</a><!--LIST END--></body></html>",
                    "text/html; charset=utf-8");
    ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection, "update book_novel set ListUrl=? where NovelID='000303'",
                                 {server.url("/t/")}));
    for (const char* lanes : {"1", "4"}) {
        ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection, "delete from book_novelcontent where NovelID='000303'"));
        ctx->settings.MultGetNums = lanes;
        selectNovel("000303");
        trigger(cmd::mnuReNew);
        ASSERT_TRUE(testsupport::waitForRuns());
        EXPECT_EQ(column("select WordNums from book_novelcontent where NovelID='000303'", {}),
                  QList<qint64>{tableCount})
            << lanes << " slot(s)";
    }

    // The writing workspace: a picture chapter and a page of the table, saved again as loaded.
    const auto dialogAnswer = testsupport::onModalDialog<writer::frmWriter>(form.get(), [&](writer::frmWriter& w) {
        for (const qint64 id : {typedPicture, typed}) {
            openInWorkspace(w, id);
            w.findChild<QAction*>(QStringLiteral("Toolbar1.Save"))->trigger();
        }
        w.findChild<QAction*>(QStringLiteral("Toolbar1.Exit"))->trigger();
    });
    selectNovel(kNovel);
    trigger(cmd::mnuWriter);
    EXPECT_EQ(column("select WordNums from book_novelcontent where id=?", {typedPicture}), QList<qint64>{1});
    EXPECT_EQ(column("select WordNums from book_novelcontent where id=?", {typed}), QList<qint64>{tableCount});

    // 导入chm文件 of the two pages (chmcmd makes the help file).
    if (!QStandardPaths::findExecutable(QStringLiteral("chmcmd")).isEmpty()) {
        const QList<chmtest::Page> pages{
            {"1.htm", core::EncodePage(download::ChapterPageWriter::wrapChapter(
                                           ctx->ArticleTemplate, "<center><img src=1.png border=0></center>", "1"),
                                       core::PageForm::Gbk)},
            {"2.htm", dir.read("local/2.htm")}};
        const QString chm = chmtest::build(dir.file("chmsrc/t"), "book", pages,
                                           chmtest::contentsFile({{"1", "1.htm"}, {"2", "2.htm"}}));
        ASSERT_FALSE(chm.isEmpty());
        join().chooseFile = [chm](const QString&, const QString&) { return chm; };
        const QStringList before = novels();
        trigger(cmd::mnuGetchm);
        EXPECT_EQ(byTitle(madeSince(before)).mid(0, 2), (QList<qint64>{1, tableCount}));
    }
}
