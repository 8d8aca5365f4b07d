// 拆分章节 through the main window over pages stored in GBK, UTF-8 and UTF-16: the pieces of a body wrapped in
// paragraphs or indented with references are chapters of text with whole markup, and the pieces share the split
// chapter's pictures without losing them to a delete, 移除小图片 or a move of either side.
#include "novelwindow.h"

#include "app/assembly.h"
#include "chapters/chaptersplitter.h"
#include "chapters/ui/frmcontentapart.h"
#include "chapters/ui/frmmovecontent.h"
#include "core/chapterfiles.h"
#include "core/charactercount.h"
#include "core/commands/chapternames.h"
#include "core/commands/editornames.h"
#include "core/commands/runnames.h"
#include "core/dbaccess.h"
#include "core/fileroutines.h"
#include "core/stringroutines.h"
#include "download/chapterpagewriter.h"
#include "download/pagetemplates.h"
#include "editor/chaptertoolrun.h"
#include "editor/ui/frmfindcontent.h"
#include "mainwindow/ui/frmbook.h"
#include "support/modaldialog.h"
#include "support/runend.h"
#include "support/waitfor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTreeView>
#include <QTreeWidget>

namespace cmd = core::cmd;

namespace {

using Form = testsupport::PageFormCase;
const auto& kForms = testsupport::kPageForms;

// Whether every element the page opens is closed in order (void elements and comments aside).
bool wellFormed(const QString& page, QString* why)
{
    static const QRegularExpression tag(QStringLiteral("<(/?)([a-zA-Z][a-zA-Z0-9]*)\\b[^>]*?(/?)>|<!--[\\s\\S]*?-->"));
    static const QStringList voids = {"br", "img", "meta", "link", "hr", "input"};
    QStringList open;
    for (auto it = tag.globalMatch(page); it.hasNext();) {
        const auto m = it.next();
        const QString name = m.captured(2).toLower();
        if (name.isEmpty() || voids.contains(name) || !m.captured(3).isEmpty())
            continue;
        if (m.captured(1).isEmpty()) {
            open << name;
        } else if (open.isEmpty() || open.takeLast() != name) {
            *why = QStringLiteral("stray </%1> at %2").arg(name).arg(m.capturedStart());
            return false;
        }
    }
    *why = open.join(QLatin1Char(','));
    return open.isEmpty();
}

} // namespace

class SplitChapters : public testsupport::NovelWindow
{
protected:
    void SetUp() override
    {
        NovelWindow::SetUp();
        addNovel("000200", "别处", QVariant(), "0", 2);
        QDir().mkpath(dir.file("chm/000200"));
    }
    QVariant column(qint64 id, const char* name)
    {
        core::Recordset rs;
        rs.open(ctx->DBConnection, QStringLiteral("select %1 from book_novelcontent where id=?").arg(name), {id});
        return rs.atEnd() ? QVariant() : rs.field(0);
    }

    QList<qint64> split(qint64 id, const std::function<void(chapters::frmContentApart&)>& fill)
    {
        sink.answer = true;
        return NovelWindow::split(id, fill);
    }
    QList<qint64> splitByLength(qint64 id, int n)
    {
        return split(id, [n](chapters::frmContentApart& d) {
            d.optType[1]->click();
            d.txtWordNums->setText(QString::number(n));
            d.cmdOK->click();
        });
    }
    void splitByPattern(qint64 id, QList<qint64>& made)
    {
        made = split(id, [](chapters::frmContentApart& d) { d.cmdOK->click(); });
    }
    void remove(const QList<qint64>& chosen)
    {
        choose(chosen);
        sink.answer = true;
        trigger(cmd::extTitleDel);
    }
    // A run of the chapter tool over the chosen chapters; `press` clicks its button.
    void tool(const QList<qint64>& chosen, const std::function<void(editor::frmFindContent&)>& press)
    {
        choose(chosen);
        trigger(cmd::mnuFind);
        editor::frmFindContent* w = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<editor::frmFindContent*>(top); f && f->isVisible())
                w = f;
        ASSERT_NE(w, nullptr);
        w->chkAll->setChecked(false);
        sink.answer = true;
        press(*w);
        // The run goes on beside the window: the pages are looked at once it has ended.
        ASSERT_TRUE(testsupport::waitFor([w] { return !w->run().running(); }, 30000));
        w->close();
        QApplication::processEvents();
    }
};

// A body in paragraphs and one indented with &nbsp;: the pieces are the chapters, each of text, titled by its
// heading, each page well formed; no chapter of bare markup.
TEST_F(SplitChapters, PiecesOfMarkedUpBodiesAreChaptersOfTextWithWholeMarkup)
{
    const QString bodies[] = {
        QStringLiteral("<p>第3章 出山</p>\r\n<p>秦羽站在山顶。</p>\r\n<p>第4章 下山</p>\r\n<p>他走下山去。</p>"),
        QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;第3章 出山<br>\r\n&nbsp;&nbsp;&nbsp;&nbsp;秦羽站在山顶。<br>\r\n"
                       "&nbsp;&nbsp;&nbsp;&nbsp;第4章 下山<br>\r\n&nbsp;&nbsp;&nbsp;&nbsp;他走下山去。<br>")};
    QList<std::pair<qint64, core::PageForm>> split;
    for (const QString& body : bodies)
        for (const Form& f : kForms)
            split.append({store(QStringLiteral("合章"), body, f.form), f.form});
    start();
    for (const auto& [id, pageForm] : split) {
        SCOPED_TRACE(id);
        QList<qint64> made;
        splitByPattern(id, made);
        ASSERT_EQ(made.size(), 2) << qPrintable(sink.messages.join('|'));
        EXPECT_EQ(sink.questions.last(), chapters::ChapterSplitter::confirmText(2));
        const QStringList titles = {QStringLiteral("第3章 出山"), QStringLiteral("第4章 下山")};
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(column(made[k], "Title").toString(), titles[k]);
            core::PageForm stored = core::PageForm::Gbk;
            const QString page = core::ReadPageFile(pagePath(made[k]), &stored);
            EXPECT_EQ(stored, pageForm);
            const QString body = core::GetBetween(page, "<!--BookContent Start-->", "<!--BookContent End-->");
            EXPECT_EQ(column(made[k], "WordNums").toLongLong(), body.size());
            EXPECT_TRUE(body.contains(k == 0 ? QStringLiteral("秦羽站在山顶") : QStringLiteral("他走下山去")));
            QString why;
            EXPECT_TRUE(wellFormed(body, &why)) << qPrintable(body) << " " << qPrintable(why);
        }
    }
    EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.messages.join('|'));
}

// 按字数拆分 with a number no whole number of the program holds: the number is out of range, said as for any number
// beyond the chapter's length, and nothing is made.
TEST_F(SplitChapters, ASplitByANumberTooLargeSaysSoAndMakesNothing)
{
    const qint64 id = store(QStringLiteral("长章"), QString(300, QChar(u'字')), core::PageForm::Gbk);
    start();
    const QList<qint64> made = split(id, [](chapters::frmContentApart& d) {
        d.optType[1]->click();
        d.txtWordNums->setText("99999999999");
        d.cmdOK->click();
    });
    EXPECT_TRUE(made.isEmpty());
    EXPECT_EQ(sink.messages, QStringList{"字数大于章节总字数"});
}

// 按字数拆分 counts and cuts characters, not UTF-16 units: a character outside the BMP is never cut in two, a mark
// never leaves its letter, in GBK, UTF-8 and UTF-16 pages (GBK keeps what it lacks as references, which the cut
// passes whole). The pieces hold the body between them, each one's 字数 its characters; a number between the body's
// characters and its units is beyond the body.
TEST_F(SplitChapters, ASplitByLengthCutsBetweenWholeCharacters)
{
    QString pairs, marked, mixed;
    for (int k = 0; k < 60; ++k) {
        pairs += QString::fromUcs4(std::u32string{char32_t(0x20000 + k)}.c_str()) + QStringLiteral("字");
        marked += QStringLiteral("e\u0301\u0323字");
        mixed += (k % 3 == 0 ? QStringLiteral("<b>\U0001D11E</b>") : QStringLiteral("\u1E9B\u0323")) +
                 QStringLiteral("노래");
    }
    const struct
    {
        const char* what;
        QString body;
        int n;
        int firstPiece; // characters of the first piece where the page holds every character itself
    } cases[] = {
        {"pairs beyond the BMP", pairs, 52, 52},
        {"letters with two marks", marked, 51, 51},
        {"marked letters, Hangul and markup", mixed, 50, -1},
    };
    struct Split
    {
        const char* what;
        const char* form;
        core::PageForm pageForm;
        qint64 id;
        int n;
        int firstPiece;
    };
    QList<Split> splits;
    for (const auto& c : cases)
        for (const Form& f : kForms)
            splits.append({c.what, f.what, f.form, store(QStringLiteral("长章"), c.body, f.form), c.n, c.firstPiece});
    const qint64 tooLarge = store(QStringLiteral("长章"), pairs, core::PageForm::Utf8);
    start();
    for (const Split& sp : splits) {
        SCOPED_TRACE(std::string(sp.what) + ", " + sp.form);
        const QString source =
            core::GetBetween(core::ReadPageFile(pagePath(sp.id)), "<!--BookContent Start-->", "<!--BookContent End-->");
        const QList<qint64> made = splitByLength(sp.id, sp.n);
        ASSERT_GE(made.size(), 2) << qPrintable(sink.messages.join('|'));
        QString joined;
        for (qsizetype k = 0; k < made.size(); ++k) {
            core::PageForm stored = core::PageForm::Gbk;
            const QString page = core::ReadPageFile(pagePath(made[k]), &stored);
            EXPECT_EQ(stored, sp.pageForm);
            const QString body = core::GetBetween(page, "<!--BookContent Start-->", "<!--BookContent End-->");
            EXPECT_EQ(column(made[k], "WordNums").toLongLong(), core::CharacterCount(body)) << k;
            EXPECT_FALSE(body.contains(QChar(u'?')) || body.contains(QChar(0xFFFD))) << qPrintable(body);
            ASSERT_FALSE(body.isEmpty());
            // Neither end of a piece holds half a character, and none begins with a mark.
            EXPECT_FALSE(body.front().isLowSurrogate() || body.back().isHighSurrogate()) << qPrintable(body);
            EXPECT_NE(body.front().category(), QChar::Mark_NonSpacing) << qPrintable(body);
            if (k == 0 && sp.firstPiece > 0 && sp.pageForm != core::PageForm::Gbk)
                EXPECT_EQ(core::CharacterCount(body), sp.firstPiece) << qPrintable(body);
            joined += body;
        }
        // Between them the pieces hold the text (a piece cut inside an element closes or opens it again).
        static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
        EXPECT_EQ(QString(joined).remove(tags), QString(source).remove(tags));
    }
    // 120 characters in 180 units: 150 is more than the chapter holds.
    EXPECT_TRUE(splitByLength(tooLarge, 150).isEmpty());
    EXPECT_EQ(sink.messages, QStringList{"字数大于章节总字数"});
}

// A chapter showing two pictures, split in two: each piece shows one of them. Deleting the chapter and 移除小图片 on
// one side keep every picture another page shows; a picture goes once no page shows it.
TEST_F(SplitChapters, PicturesThePiecesShareStayWhileAnyPageShowsThem)
{
    const QString body =
        QStringLiteral(
            "<p>第1章 甲</p><p><img src=\"%1_{id}_1.png\"></p><p>第2章 乙</p><p><img src=\"%1_{id}_2.png\"></p>")
            .arg(kNovel);
    QList<qint64> shown;
    for (const Form& f : kForms)
        shown << store(QStringLiteral("图章"), body, f.form) << store(QStringLiteral("另章"), body, f.form);
    for (qint64 id : shown)
        for (int k = 1; k <= 2; ++k)
            picture(QStringLiteral("%1_%2_%3.png").arg(kNovel).arg(id).arg(k));
    start();
    for (qsizetype i = 0; i < shown.size(); i += 2) {
        SCOPED_TRACE(kForms[i / 2].what);
        const qint64 a = shown[i];
        const qint64 b = shown[i + 1];
        const auto name = [](qint64 id, int k) { return QStringLiteral("%1_%2_%3.png").arg(kNovel).arg(id).arg(k); };
        QList<qint64> pa, pb;
        splitByPattern(a, pa);
        splitByPattern(b, pb);
        ASSERT_EQ(pa.size(), 2);
        ASSERT_EQ(pb.size(), 2);
        EXPECT_EQ(core::PagePictureNames(core::ReadPageFile(pagePath(pa[1]))), QStringList{name(a, 2)});

        // The split chapter goes: its pieces still show both pictures.
        remove({a});
        EXPECT_TRUE(exists(name(a, 1)) && exists(name(a, 2)));
        expectEveryPicture();
        // 移除小图片 on the first piece: no page shows its picture any more, so it goes; the other stays.
        tool({pa[0]}, [](editor::frmFindContent& w) { w.cmdDelSmallPic->click(); });
        EXPECT_FALSE(exists(name(a, 1)));
        EXPECT_TRUE(exists(name(a, 2)));

        // 移除小图片 on the chapter itself: its pieces still show the pictures.
        tool({b}, [](editor::frmFindContent& w) { w.cmdDelSmallPic->click(); });
        EXPECT_TRUE(core::PagePictureNames(core::ReadPageFile(pagePath(b))).isEmpty());
        EXPECT_TRUE(exists(name(b, 1)) && exists(name(b, 2)));
        // 清空图片 on the second piece and a delete of the first: each picture goes with the last page showing it.
        tool({pb[1]}, [](editor::frmFindContent& w) {
            w.optType[3]->click();
            w.cmdDelPic->click();
        });
        EXPECT_FALSE(exists(name(b, 2)));
        EXPECT_TRUE(exists(name(b, 1)));
        remove({pb[0]});
        EXPECT_FALSE(exists(name(b, 1)));
        expectEveryPicture();
    }
    EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.messages.join('|'));
}

// A piece moved to another novel takes a copy of the picture the split chapter still shows; the chapter moved after
// it takes the picture along, and no copy stays behind.
TEST_F(SplitChapters, APictureTwoPagesShowIsCopiedWithTheFirstToMove)
{
    const QString body =
        QStringLiteral("<p>第1章 甲</p><p><img src=\"%1_{id}_1.png\"></p><p>第2章 乙</p><p>正文</p>").arg(kNovel);
    const qint64 a = store(QStringLiteral("图章"), body, core::PageForm::Utf16Le);
    const QString shared = QStringLiteral("%1_%2_1.png").arg(kNovel).arg(a);
    picture(shared);
    start();
    QList<qint64> pieces;
    splitByPattern(a, pieces);
    ASSERT_EQ(pieces.size(), 2);
    const auto move = [&](qint64 id) {
        choose({id});
        const auto answer =
            testsupport::onModalDialog<chapters::frmMoveContent>(form.get(), [](chapters::frmMoveContent& d) {
                d.optType[1]->setChecked(true);
                const QList<QTreeWidgetItem*> found = d.lstViewBook->findItems("别处", Qt::MatchExactly, 1);
                ASSERT_EQ(found.size(), 1);
                found.first()->setSelected(true);
                d.cmdOK->click();
            });
        trigger(cmd::mnuContentMove);
        ASSERT_TRUE(testsupport::waitForRuns());
    };
    move(pieces[0]);
    EXPECT_EQ(ids("000200"), QList<qint64>{pieces[0]});
    EXPECT_TRUE(exists(shared) && exists(shared, "000200"));
    expectEveryPicture();
    expectEveryPicture("000200");
    showNovel(kNovel);
    move(a);
    EXPECT_FALSE(exists(shared));
    EXPECT_TRUE(exists(shared, "000200"));
    expectEveryPicture("000200");
    EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.messages.join('|'));
}
