// 拆分章节 through the main window over pages stored in GBK, UTF-8 and UTF-16: the pieces of a body wrapped in
// paragraphs or indented with references are chapters of text with whole markup, and the pieces share the split
// chapter's pictures without losing them to a delete, 移除小图片 or a move of either side.
#include "core/widgets/updown.h"
#include "novelwindow.h"

#include "app/assembly.h"
#include "chapters/chaptersplitter.h"
#include "chapters/ui/frmcontentapart.h"
#include "chapters/ui/frmmovecontent.h"
#include "core/storage/chapterfiles.h"
#include "core/html/chaptermarkup.h"
#include "core/text/charactercount.h"
#include "core/commands/chapternames.h"
#include "core/commands/editornames.h"
#include "core/commands/runnames.h"
#include "core/storage/dbaccess.h"
#include "core/storage/fileroutines.h"
#include "core/text/stringroutines.h"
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
#include <QMap>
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

    // A chapter for each body (case c) in each page form.
    struct Split
    {
        int c;
        const char* form;
        core::PageForm pageForm;
        qint64 id;
    };
    QList<Split> storeInEveryForm(const QString& title, const QStringList& bodies)
    {
        QList<Split> out;
        for (int c = 0; c < int(bodies.size()); ++c)
            for (const Form& f : kForms)
                out.append({c, f.what, f.form, store(title, bodies[c], f.form)});
        return out;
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
            d.txtWordNums->textBox()->setText(QString::number(n));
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

// A body in paragraphs, one indented with &nbsp; and one whose headings hold what GB lacks: the pieces are the
// chapters, each of text, titled by its heading as the page shows it (a long heading by its first 59 characters,
// never cut inside a reference), each page well formed; no chapter of bare markup. A GB page gives the titles and the
// 字数 of its UTF-8 and UTF-16 twins.
TEST_F(SplitChapters, PiecesOfMarkedUpBodiesAreChaptersOfTextWithWholeMarkup)
{
    const QString longHeading = QStringLiteral("第4章 ") + QStringLiteral("한국어").repeated(25);
    const struct
    {
        QString body;
        QStringList titles;
    } cases[] = {
        {QStringLiteral("<p>第3章 出山</p>\r\n<p>秦羽站在山顶。</p>\r\n<p>第4章 下山</p>\r\n<p>他走下山去。</p>"),
         {QStringLiteral("第3章 出山"), QStringLiteral("第4章 下山")}},
        {QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;第3章 出山<br>\r\n&nbsp;&nbsp;&nbsp;&nbsp;秦羽站在山顶。<br>\r\n"
                        "&nbsp;&nbsp;&nbsp;&nbsp;第4章 下山<br>\r\n&nbsp;&nbsp;&nbsp;&nbsp;他走下山去。<br>"),
         {QStringLiteral("第3章 出山"), QStringLiteral("第4章 下山")}},
        {QString::fromUcs4(U"<p>第3章 한국\U0001F600e\u0301</p>\r\n<p>秦羽站在山顶。</p>\r\n<p>") + longHeading +
             QStringLiteral("</p>\r\n<p>他走下山去。</p>"),
         {QString::fromUcs4(U"第3章 한국\U0001F600e\u0301"), longHeading.left(59)}},
    };
    QStringList bodies;
    for (const auto& c : cases)
        bodies << c.body;
    const QList<Split> splits = storeInEveryForm(QStringLiteral("合章"), bodies);
    start();
    QMap<int, QList<qint64>> lengths; // a case's pieces' 字数, from its first form
    for (const Split& sp : splits) {
        SCOPED_TRACE(std::to_string(sp.c) + ", " + sp.form);
        QList<qint64> made;
        splitByPattern(sp.id, made);
        ASSERT_EQ(made.size(), 2) << qPrintable(sink.messages.join('|'));
        EXPECT_EQ(sink.questions.last(), chapters::ChapterSplitter::confirmText(2));
        QList<qint64> counted;
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(column(made[k], "Title").toString(), cases[sp.c].titles[k]);
            core::PageForm stored = core::PageForm::Gbk;
            const QString page = core::ReadPageFile(pagePath(made[k]), &stored);
            EXPECT_EQ(stored, sp.pageForm);
            const QString body = core::GetBetween(page, "<!--BookContent Start-->", "<!--BookContent End-->");
            counted << column(made[k], "WordNums").toLongLong();
            // What a reader sees of the piece, as every writer counts it.
            if (sp.c < 2) {
                EXPECT_EQ(counted.last(), core::ShownLength(body));
            }
            EXPECT_TRUE(body.contains(k == 0 ? QStringLiteral("秦羽站在山顶") : QStringLiteral("他走下山去")));
            QString why;
            EXPECT_TRUE(wellFormed(body, &why)) << qPrintable(body) << " " << qPrintable(why);
        }
        if (!lengths.contains(sp.c))
            lengths[sp.c] = counted;
        EXPECT_EQ(counted, lengths[sp.c]);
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
        d.txtWordNums->textBox()->setText("99999999999");
        d.cmdOK->click();
    });
    EXPECT_TRUE(made.isEmpty());
    EXPECT_EQ(sink.messages, QStringList{"字数大于章节总字数"});
}

// 按字数拆分 counts and cuts characters, not UTF-16 units nor the page's spelling: a character outside the BMP is never
// cut in two, a mark never leaves its letter, a Hangul syllable written in jamo stays whole, and a GB page (which
// keeps what GB lacks as references) is cut into the same pieces as the UTF-8 and UTF-16 pages of the same text. The
// pieces hold the body between them, each one's 字数 its characters; a number between the body's characters and its
// units or references is beyond the body.
TEST_F(SplitChapters, ASplitByLengthCutsTheSameWholeCharactersInEveryForm)
{
    QString pairs, marked, mixed;
    for (int k = 0; k < 60; ++k) {
        pairs += QString::fromUcs4(std::u32string{char32_t(0x20000 + k)}.c_str()) + QStringLiteral("字");
        marked += QStringLiteral("e\u0301\u0323字");
        mixed += (k % 3 == 0 ? QStringLiteral("<b>\U0001D11E</b>") : QStringLiteral("\u1E9B\u0323")) +
                 QStringLiteral("노래\u1112\u1161\u11AB");
    }
    const struct
    {
        const char* what;
        QString body;
        int n;
        int pieces;     // how many the split makes
        int firstPiece; // characters of the first piece, -1 where markup counts in
    } cases[] = {
        {"pairs beyond the BMP", pairs, 52, 3, 52},
        {"letters with two marks", marked, 51, 3, 51},
        // 400 characters: counted as GB spells them ("e&#769;&#803;字" for 2), they would make several times as many
        // pieces, some cut between a letter and its marks' references.
        {"letters with two marks, by 50", marked + marked + marked + QStringLiteral("e\u0301\u0323字").repeated(20), 50,
         8, 50},
        {"marked letters, Hangul whole and in jamo, and markup", mixed, 50, -1, -1},
    };
    QStringList bodies;
    for (const auto& c : cases)
        bodies << c.body;
    const QList<Split> splits = storeInEveryForm(QStringLiteral("长章"), bodies);
    QList<qint64> tooLarge;
    for (const Form& f : kForms)
        tooLarge << store(QStringLiteral("长章"), pairs, f.form);
    start();
    QMap<int, QStringList> shownPieces; // a case's pieces as a reader sees them, from its first form
    for (const Split& sp : splits) {
        const auto& c = cases[sp.c];
        SCOPED_TRACE(std::string(c.what) + ", " + sp.form);
        const QString source =
            core::GetBetween(core::ReadPageFile(pagePath(sp.id)), "<!--BookContent Start-->", "<!--BookContent End-->");
        const QList<qint64> made = splitByLength(sp.id, c.n);
        ASSERT_GE(made.size(), 2) << qPrintable(sink.messages.join('|'));
        if (c.pieces > 0) {
            EXPECT_EQ(made.size(), c.pieces);
        }
        QString joined;
        QStringList shown;
        for (qsizetype k = 0; k < made.size(); ++k) {
            core::PageForm stored = core::PageForm::Gbk;
            const QString page = core::ReadPageFile(pagePath(made[k]), &stored);
            EXPECT_EQ(stored, sp.pageForm);
            const QString body = core::GetBetween(page, "<!--BookContent Start-->", "<!--BookContent End-->");
            EXPECT_EQ(column(made[k], "WordNums").toLongLong(), core::ShownLength(body)) << k;
            EXPECT_FALSE(body.contains(QChar(u'?')) || body.contains(QChar(0xFFFD))) << qPrintable(body);
            ASSERT_FALSE(body.isEmpty());
            // Neither end of a piece holds half a character or half a reference, and none begins with a mark.
            EXPECT_FALSE(body.front().isLowSurrogate() || body.back().isHighSurrogate()) << qPrintable(body);
            const QString text = core::DecodeHtmlEntities(body);
            EXPECT_NE(text.front().category(), QChar::Mark_NonSpacing) << qPrintable(body);
            EXPECT_FALSE(text.front().unicode() >= 0x1160 && text.front().unicode() <= 0x11FF) << qPrintable(body);
            if (k == 0 && c.firstPiece > 0) {
                EXPECT_EQ(core::CharacterCount(body), c.firstPiece) << qPrintable(body);
            }
            joined += body;
            shown << text;
        }
        // Between them the pieces hold the text (a piece cut inside an element closes or opens it again).
        static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
        EXPECT_EQ(QString(joined).remove(tags), QString(source).remove(tags));
        // Every form makes the same pieces.
        if (!shownPieces.contains(sp.c))
            shownPieces[sp.c] = shown;
        EXPECT_EQ(shown, shownPieces[sp.c]);
    }
    // 120 characters in 180 units (in GB 600, most in references): 150 is more than the chapter holds.
    for (qint64 id : tooLarge) {
        sink.messages.clear();
        EXPECT_TRUE(splitByLength(id, 150).isEmpty());
        EXPECT_EQ(sink.messages, QStringList{"字数大于章节总字数"});
    }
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
