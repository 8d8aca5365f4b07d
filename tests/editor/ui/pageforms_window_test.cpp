// Every command of the main window that rewrites or makes a chapter page from a stored one, run through the real
// window over the shared page-form novel (a chapter in every form the program stores): afterwards each page reads
// back in its own form with exactly the text the command should have given it, and the program's markup as made.
#include "core/widgets/updown.h"
#include "libraryfixture.h"

#include "app/assembly.h"
#include "chapters/chaptersplitter.h"
#include "chapters/ui/frmaddcontent.h"
#include "chapters/ui/frmcontentapart.h"
#include "core/commands/chapternames.h"
#include "core/commands/editornames.h"
#include "core/commands/readingnames.h"
#include "core/html/htmlcleanup.h"
#include "designscript_wait.h"
#include "editor/chaptertexttool.h"
#include "editor/chaptertoolrun.h"
#include "editor/picturetotext.h"
#include "editor/ui/frmfindcontent.h"
#include "editor/ui/frmhtmledit.h"
#include "mainwindow/ui/frmbook.h"
#include "support/focus.h"
#include "support/modaldialog.h"
#include "support/pageforms.h"
#include "support/panegesture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWebEngineView>

namespace cmd = core::cmd;

using namespace testsupport::pageforms;

class PageFormsWindow;

namespace {

constexpr const char* kNovel = "000151";

// One command of the table: it runs through the window over every chapter of the novel and checks each page.
struct Command
{
    const char* name;
    void (*run)(PageFormsWindow&);
};
// The command's name where a test is listed, not the bytes of its entry.
void PrintTo(const Command& c, std::ostream* os)
{
    *os << c.name;
}

} // namespace

class PageFormsWindow : public testsupport::LibraryFixture, public ::testing::WithParamInterface<Command>
{
public:
    using LibraryFixture::sink;

    // The novel (twice over when `twice`: a merge needs a partner for every chapter) under the real main window,
    // each chapter with the body `body` gives it.
    void open(bool twice = false, QString (*body)(int) = bodyFor)
    {
        addCategory("01", "玄幻");
        novel = std::make_unique<Novel>(*ctx, kNovel, "天下", "01", body);
        ASSERT_TRUE(novel->ok);
        if (twice) {
            partner = std::make_unique<Novel>(*ctx, kNovel, "天下", "01");
            ASSERT_TRUE(partner->ok);
        }
        form = std::make_unique<mainwindow::frmBook>(*ctx, *registry, app::Assembly::assemble);
        form->Form_Load();
        form->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->book().bIsLoading; }, 30000));
        const int node = form->book().tree().indexOfKey(QStringLiteral("栏目") + kNovel);
        form->tvwBar->setCurrentIndex(form->book().tree().indexOf(node));
        ASSERT_EQ(form->book().list().count(), int(std::size(kKinds)) * (twice ? 2 : 1));
    }
    int position(qint64 id) const
    {
        for (int p = 1; p <= form->book().list().count(); ++p)
            if (form->book().chapterIdAt(p) == id)
                return p;
        return 0;
    }
    // Selects the chapters' rows, the first one current.
    void choose(std::initializer_list<qint64> ids)
    {
        form->book().clearListSelection();
        for (qint64 id : ids)
            form->book().selectRow(position(id), true);
        form->book().setCurrentRow(position(*ids.begin()));
    }
    void trigger(core::CommandName name)
    {
        QAction* a = form->command(name);
        ASSERT_TRUE(a && a->isEnabled()) << name.view();
        a->trigger();
    }
    QList<qint64> chapterIds()
    {
        QList<qint64> ids;
        core::Recordset rs;
        rs.open(ctx->DBConnection, "select id from book_novelcontent where NovelID=? order by id", {kNovel});
        for (const auto& r : rs.rows())
            ids << r[0].toLongLong();
        return ids;
    }
    QString title(qint64 id)
    {
        core::Recordset rs;
        rs.open(ctx->DBConnection, "select Title from book_novelcontent where id=?", {id});
        return rs.atEnd() ? QString() : rs.text("Title");
    }
    QString pagePath(qint64 id) const { return dir.file(QStringLiteral("chm/%1/%2.htm").arg(kNovel).arg(id)); }
    // 查找/替换 from the chapter menu over every chapter, in the mode.
    editor::frmFindContent* openTool(int mode)
    {
        form->command(cmd::mnuFind)->trigger();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<editor::frmFindContent*>(w); f && f->isVisible()) {
                f->optType[mode]->click();
                f->chkAll->setChecked(true);
                return f;
            }
        return nullptr;
    }
    // Runs the chapter tool once over every chapter; `act` fills it in and presses its button.
    void withTool(int mode, const std::function<void(editor::frmFindContent&)>& act)
    {
        editor::frmFindContent* tool = openTool(mode);
        ASSERT_NE(tool, nullptr);
        sink.answer = true;
        act(*tool);
        // The run goes on beside the window: the pages are looked at once it has ended.
        if (tool->run().running()) {
            QSignalSpy ended(&tool->run(), &editor::ChapterToolRun::finished);
            ASSERT_TRUE(ended.wait(30000));
        }
        tool->close();
        QApplication::processEvents();
        EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.messages.join('|'));
    }
    // Every chapter's body after the change, the rest of each page as made.
    void expectBodies(const std::function<QString(const QString&)>& change)
    {
        for (const Chapter& c : novel->chapters)
            EXPECT_TRUE(StoredAs(c.path, c.form, c.pageWith(change(c.body)))) << c.what;
    }
    // Puts a picture of the chapter at the end of its body, written back in the page's form by the page writer.
    QString addPicture(const Chapter& c)
    {
        const QString name = QStringLiteral("%1_%2_1.png").arg(kNovel).arg(c.id);
        QImage pic(40, 20, QImage::Format_RGB32);
        pic.fill(Qt::black);
        EXPECT_TRUE(pic.save(dir.file(QStringLiteral("chm/%1/%2").arg(kNovel, name))));
        const QString tag = QStringLiteral("<img src=\"%1\">").arg(name);
        EXPECT_TRUE(core::WritePageFile(c.pageWith(c.body + tag), c.path, c.form));
        return tag;
    }
    // Runs the HTML editor over the chapter; `inEditor` works it once it has its page, and must close it.
    void edit(const Chapter& c, const std::function<void(editor::frmHtmlEdit&)>& inEditor)
    {
        choose({c.id});
        bool ran = false;
        QObject frame; // the timer goes with this call, fired or not
        QTimer::singleShot(0, &frame, [&] {
            editor::frmHtmlEdit* e = nullptr;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return (e = qobject_cast<editor::frmHtmlEdit*>(QApplication::activeModalWidget())) != nullptr; },
                30000));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(e, 30000));
            ASSERT_TRUE(QTest::qWaitFor([&] { return e->isIdle(); }, 20000));
            ran = true;
            inEditor(*e);
        });
        trigger(cmd::extContentEdit);
        EXPECT_TRUE(ran) << c.what;
    }

    std::unique_ptr<Novel> novel;
    std::unique_ptr<Novel> partner;
    std::unique_ptr<mainwindow::frmBook> form;
};

namespace {

// 合并章节: every form as the first chapter, joined with a chapter of the next form; the merged page is the first
// page with both bodies under the title the list shows, the second chapter's page and row are gone.
void merge(PageFormsWindow& t)
{
    t.open(true);
    const qsizetype n = t.novel->chapters.size();
    for (qsizetype k = 0; k < n; ++k) {
        const Chapter& first = t.novel->chapters[k];
        const Chapter& second = t.partner->chapters[(k + 1) % n];
        t.choose({first.id, second.id});
        t.sink.answer = true;
        t.trigger(cmd::mnuContentTogether);
        EXPECT_TRUE(StoredAs(first.path, first.form,
                             first.pageWith(first.body + second.body, core::PlainTextToHtml(first.title))))
            << first.what << " + " << second.what;
        EXPECT_FALSE(QFile::exists(second.path)) << second.what;
        EXPECT_FALSE(t.chapterIds().contains(second.id)) << second.what;
    }
    EXPECT_TRUE(t.sink.messages.isEmpty()) << qPrintable(t.sink.messages.join('|'));
}

// 编辑章节属性 with a new title: the page shows it where it showed the old one; every other byte stays.
void properties(PageFormsWindow& t)
{
    t.open();
    int n = 0;
    for (const Chapter& c : t.novel->chapters) {
        const QString title = QStringLiteral("新的题目%1 <b>&$1").arg(++n);
        t.choose({c.id});
        const auto answer =
            testsupport::onModalDialog<chapters::frmAddContent>(t.form.get(), [title](chapters::frmAddContent& d) {
                d.txtTitle->setText(title);
                d.cmdOK->click();
            });
        t.trigger(cmd::extContentProp);
        EXPECT_EQ(t.title(c.id), title) << c.what;
        EXPECT_TRUE(StoredAs(c.path, c.form, c.pageWith(c.body, core::PlainTextToHtml(title)))) << c.what;
    }
    EXPECT_TRUE(t.sink.messages.isEmpty()) << qPrintable(t.sink.messages.join('|'));
}

// 拆分章节: each piece becomes a chapter whose page is the split page with the piece and its title, in the split
// page's form; the split page itself stays as it was.
void split(PageFormsWindow& t, bool byPattern)
{
    t.open();
    for (const Chapter& c : t.novel->chapters) {
        const QList<qint64> before = t.chapterIds();
        t.choose({c.id});
        t.sink.answer = true;
        const auto answer = testsupport::onModalDialog<chapters::frmContentApart>(
            t.form.get(), [byPattern](chapters::frmContentApart& d) {
                if (!byPattern) {
                    d.optType[1]->click();
                    d.txtWordNums->textBox()->setText("50");
                }
                d.cmdOK->click();
            });
        t.trigger(cmd::mnuContentApart);
        QList<chapters::ChapterSplitter::Piece> pieces;
        if (byPattern) {
            const qsizetype at = c.body.indexOf("第十章");
            pieces = {{"天下之事", c.body.left(at)}, {"第十章 下卷", c.body.mid(at)}};
        } else {
            pieces = chapters::ChapterSplitter::piecesByLength(c.body, 50, c.title);
            ASSERT_GE(pieces.size(), 3) << c.what;
        }
        QList<qint64> made = t.chapterIds();
        for (qint64 id : before)
            made.removeOne(id);
        ASSERT_EQ(made.size(), pieces.size()) << c.what << ": " << qPrintable(t.sink.messages.join('|'));
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(t.title(made[i]), pieces[i].title) << c.what;
            EXPECT_TRUE(StoredAs(t.pagePath(made[i]), c.form,
                                 c.pageWith(pieces[i].text, core::PlainTextToHtml(pieces[i].title))))
                << c.what << ", piece " << i + 1;
        }
        EXPECT_TRUE(StoredAs(c.path, c.form, c.page())) << c.what;
    }
    EXPECT_TRUE(t.sink.messages.isEmpty()) << qPrintable(t.sink.messages.join('|'));
}

void splitByPattern(PageFormsWindow& t)
{
    split(t, true);
}

void splitByLength(PageFormsWindow& t)
{
    split(t, false);
}

// 图片→文字 on the current chapter: the recognised text takes the picture's place, in the page's own form.
void pictureToText(PageFormsWindow& t)
{
    t.open();
    for (const Chapter& c : t.novel->chapters) {
        t.addPicture(c);
        t.choose({c.id});
        editor::frmFindContent* tool = t.openTool(3);
        ASSERT_NE(tool, nullptr);
        tool->chkAll->setChecked(false);
        tool->recognise = [](const QString&, QString& text) {
            text = QStringLiteral("识别出的第一行，镕\n第二行 <&>");
            return true;
        };
        tool->cmdOCR->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !tool->pictureRun().running(); }, 30000)); // beside the window
        tool->close();
        EXPECT_TRUE(StoredAs(c.path, c.form,
                             c.pageWith(c.body + editor::PictureToText::textToHtml("识别出的第一行，镕\n第二行 <&>"))))
            << c.what;
    }
    EXPECT_TRUE(t.sink.messages.isEmpty()) << qPrintable(t.sink.messages.join('|'));
}

// 保存 in the HTML editor after a word typed into the body near its start, in its middle and near its end: only the
// words are new.
void editorSave(PageFormsWindow& t)
{
    t.open();
    for (const Chapter& c : t.novel->chapters) {
        // Not next to blanks: the browser rebalances those, an edit of its own.
        const char* places[] = {"下之事", "山中", "尺。"};
        QString expected = c.body;
        t.edit(c, [&](editor::frmHtmlEdit& e) {
            for (const char* place : places) {
                const bool last = place == places[2];
                designScript(e, QString("pel.caretTop(); pel.find('%1', 4); getSelection().%2()")
                                    .arg(place, last ? "collapseToEnd" : "collapseToStart"));
                designScript(e, "document.execCommand('insertText', false, '改')");
                expected.insert(last ? expected.lastIndexOf(place) + 2 : expected.indexOf(place), "改");
            }
            e.command("Toolbar1.Save")->trigger();
        });
        EXPECT_TRUE(StoredAs(c.path, c.form, c.pageWith(expected))) << c.what;
    }
}

// Keys at the edges of the text in the HTML editor: Del inside it and at its end, Enter at its end, Backspace at
// its start. What they do stays in the text; the markers, the line end after them and the navigation keep their
// bytes.
void editorKeysAtTheEdges(PageFormsWindow& t)
{
    t.open();
    auto press = [](editor::frmHtmlEdit& e, const QString& place, const QList<Qt::Key>& keys, const QString& typed) {
        designScript(e, place);
        ASSERT_TRUE(testsupport::focusOn(e.webEdit));
        // Each key once the page has taken the one before.
        for (Qt::Key k : keys) {
            ASSERT_TRUE(testsupport::sendToPane(*e.webEdit, [k](QWidget& view) {
                // As the keyboard sends them: Del and Backspace carry no character.
                const QString text = k == Qt::Key_Return ? QStringLiteral("\r") : QString();
                QKeyEvent down(QEvent::KeyPress, k, Qt::NoModifier, text);
                QKeyEvent up(QEvent::KeyRelease, k, Qt::NoModifier, text);
                QApplication::sendEvent(&view, &down);
                QApplication::sendEvent(&view, &up);
            }));
        }
        for (const QChar ch : typed)
            ASSERT_TRUE(testsupport::sendToPane(*e.webEdit, [ch](QWidget& view) {
                QTest::keyClicks(&view, QString(ch));
            }));
        designScript(e, "true");
    };
    // The caret after the start marker, or at the end of the last line of the text (before its line break).
    auto caret = [](const char* marker, const char* how) {
        return QString("var w = document.createTreeWalker(document.body, NodeFilter.SHOW_COMMENT), n;"
                       "while ((n = w.nextNode()) && n.data !== '%1');"
                       "var r = document.createRange(); %2; r.collapse(false);"
                       "getSelection().removeAllRanges(); getSelection().addRange(r)")
            .arg(marker, how);
    };
    const QString beforeEnd = "pel.caretTop(); pel.find('尺。', 4); getSelection().collapseToStart()";
    const QString atEnd = caret("BookContent End", "r.selectNodeContents(n.previousSibling.previousSibling)");
    const QString atStart = caret("BookContent Start", "r.setStartAfter(n); r.setEndAfter(n)");
    for (const Chapter& c : t.novel->chapters) {
        const qsizetype end = c.body.lastIndexOf("尺。");
        ASSERT_EQ(c.body.mid(end), "尺。<br>") << c.what;
        // Del deletes the character after the caret; at the end of the text there is nothing for it.
        t.edit(c, [&](editor::frmHtmlEdit& e) {
            press(e, beforeEnd, {Qt::Key_Delete}, QString());
            press(e, atEnd, {Qt::Key_Delete, Qt::Key_Delete}, QString());
            e.command("Toolbar1.Save")->trigger();
        });
        EXPECT_TRUE(StoredAs(c.path, c.form, c.pageWith(c.body.left(end) + "。<br>"))) << c.what << ", Del";
        ASSERT_TRUE(core::WritePageFile(c.page(), c.path, c.form));
        // Enter and a word at the end make a new line of the text (the browser drops the line break it no longer
        // needs at the end); Backspace at the start joins nothing to the text.
        t.edit(c, [&](editor::frmHtmlEdit& e) {
            press(e, atEnd, {Qt::Key_Return}, "xy");
            press(e, atStart, {Qt::Key_Backspace}, QString());
            e.command("Toolbar1.Save")->trigger();
        });
        EXPECT_TRUE(StoredAs(c.path, c.form, c.pageWith(c.body.left(end) + "尺。<br>xy"))) << c.what << ", Enter";
    }
}

// 加粗 on a line chosen with three clicks, as a reader marks a line: the line's text turns bold inside the body, the
// markers, the line end after them and the navigation keep their bytes, and the body's markup stays balanced.
void editorBoldOnATripleClickedLine(PageFormsWindow& t)
{
    t.open();
    for (const Chapter& c : t.novel->chapters) {
        QString selected;
        t.edit(c, [&](editor::frmHtmlEdit& e) {
            const QVariantList at =
                designScript(e, "pel.caretTop(); pel.find('的事，留待', 4);"
                                "var b = getSelection().getRangeAt(0).getBoundingClientRect();"
                                "getSelection().collapseToStart(); [b.left + b.width / 2, b.top + b.height / 2]")
                    .toList();
            // Three presses as a hand makes them, within the double-click interval of each other.
            const QPointF point(at.value(0).toDouble(), at.value(1).toDouble());
            ASSERT_TRUE(testsupport::sendToPane(*e.webEdit, [point](QWidget& view) {
                const QPointF global = view.mapToGlobal(point);
                ulong time = ulong(QDateTime::currentMSecsSinceEpoch() & 0x7FFFFFFF);
                for (int click = 0; click < 3; ++click) {
                    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                        QMouseEvent event(type, point, global, Qt::LeftButton,
                                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, {});
                        event.setTimestamp(time += 20);
                        QApplication::sendEvent(&view, &event);
                    }
                }
            }));
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return designScript(e, "getSelection().toString()").toString().contains("的事，留待"); }, 10000))
                << c.what;
            selected = designScript(e, "getSelection().toString()").toString();
            e.command("Toolbar2.Bold")->trigger();
            designScript(e, "true");
            e.command("Toolbar1.Save")->trigger();
        });
        EXPECT_TRUE(selected.contains("尺。")) << c.what << ": " << qPrintable(selected);
        core::PageForm form = core::PageForm::Gbk;
        const QString page = core::ReadPageFile(c.path, &form);
        const QString body = bodyOf(page);
        ASSERT_FALSE(body.isNull()) << c.what << ":\n" << qPrintable(page);
        EXPECT_TRUE(StoredAs(c.path, c.form, c.pageWith(body))) << c.what;
        EXPECT_TRUE(QRegularExpression("<b>[^<]*的事，留待[^<]*尺。").match(body).hasMatch())
            << c.what << ": " << qPrintable(body);
        EXPECT_EQ(body.count("<b>"), body.count("</b>")) << c.what << ": " << qPrintable(body);
        EXPECT_EQ(core::HtmlToText(body), core::HtmlToText(c.body)) << c.what;
    }
}

// A body holding what GB lacks (한, 😀, 𠀀: references in a GB page, themselves in the others), an ampersand the
// reader sees, line breaks and a mark to split at; as the writers are handed it (and alike in traditional script).
QString shownBody(int n)
{
    return QStringLiteral("第%1章的甲한乙😀丙𠀀丁&amp;戊<br>\r\n前文✿天地<br>\r\n末行<br>").arg(n);
}

// One row of the table below: a run of the chapter tool over every chapter, its inputs, and the change of the body as
// the writers are handed it (none: every page stays byte for byte). A find names the text its hit lines show.
struct ToolRow
{
    const char* what;
    int mode; // 0 普通, 1 两者间内容, 2 正则表达式
    bool find;
    const char* first;  // find text, start text or expression
    const char* second; // end text (two markers)
    const char* replacement;
    const char* before;
    const char* after;
};

// Find and replace in every mode over every chapter, in every stored form, read what the page shows: a reference is
// its character, the "&" a reader sees is an "&", markup stands as written. What a replacement writes reads back as
// typed (markup where it is a whole tag), each page in its own form; the split by pattern cuts a GB page as a UTF-8
// one. Each row runs through the window over pages as made.
void textToolsReadWhatThePageShows(PageFormsWindow& t)
{
    t.open(false, shownBody);
    const ToolRow rows[] = {
        {"plain, a character stored as a reference", 0, false, "한", "", "韩", "한", "韩"},
        {"plain, an ampersand", 0, false, "&", "", "和", "&amp;", "和"},
        {"plain, a tag", 0, false, "<br>", "", "。<br>", "<br>", "。<br>"},
        {"plain, text across a reference", 0, false, "乙😀丙", "", "之", "乙😀丙", "之"},
        {"plain, typed text with markup characters", 0, false, "丁&戊", "", "A&B<C$1\\D", "丁&amp;戊",
         "A&amp;B&lt;C$1\\D"},
        {"plain, the digits of a reference", 0, false, "54620", "", "x", "", ""},
        {"plain, a reference's start", 0, false, "&#", "", "x", "", ""},
        {"between, from a reference", 1, false, "한", "丙", "X&", "한乙😀丙", "X&amp;"},
        {"between, from an ampersand to a tag", 1, false, "&", "<br>", "<br>", "&amp;戊<br>", "<br>"},
        {"expression, a reference in a group", 2, false, "乙(.)丙", "", "[$1]", "乙😀丙", "[😀]"},
        {"expression, an ampersand", 2, false, "丁&", "", "和", "丁&amp;", "和"},
        {"expression, a tag", 2, false, "<br>\\r\\n前", "", "<p>前", "<br>\r\n前", "<p>前"},
        {"find plain, a character stored as a reference", 0, true, "한", "", "", "한", ""},
        {"find plain, an ampersand", 0, true, "&", "", "", "丁&戊", ""},
        {"find plain, the digits of a reference", 0, true, "54620", "", "", "", ""},
        {"find between, across references", 1, true, "한", "丙", "", "한乙😀丙", ""},
        {"find expression, an ampersand and a tag", 2, true, "丁&戊<br>", "", "", "丁&戊<br>", ""},
        {"find expression, a character beyond the BMP", 2, true, "丙.", "", "", "丙𠀀", ""},
    };
    // A text as the chapter's page spells it: what its charset lacked when it was written (GB, and Big5 before the
    // traditional page became UTF-16) as references.
    auto spelled = [](const Chapter& c, QString text) {
        for (const char32_t hard : {U'한', U'😀', U'𠀀', U'✿'}) {
            const QString reference = QStringLiteral("&#%1;").arg(quint32(hard));
            if (c.body.contains(reference))
                text.replace(QString::fromUcs4(&hard, 1), reference);
        }
        return text;
    };
    for (qsizetype i = 0; i < t.novel->chapters.size(); ++i) {
        const Chapter& c = t.novel->chapters[i];
        ASSERT_EQ(c.body, spelled(c, shownBody(int(i) + 1))) << c.what;
    }
    const Chapter& gb = (*t.novel)[Kind::GbkDeclared];
    ASSERT_TRUE(gb.body.contains("&#54620;") && gb.body.contains("&#131072;") && gb.body.contains("&#10047;"));
    const Chapter& utf8 = (*t.novel)[Kind::Utf8Declared];
    ASSERT_TRUE(utf8.body.contains(QStringLiteral("한")) && utf8.body.contains(QStringLiteral("✿")));
    const QString findPage = QFileInfo(t.pagePath(0)).dir().filePath(QStringLiteral("find.htm"));
    for (const ToolRow& row : rows) {
        SCOPED_TRACE(row.what);
        for (const Chapter& c : t.novel->chapters) {
            QFile page(c.path);
            ASSERT_TRUE(page.open(QIODevice::WriteOnly) && page.write(c.bytes) == c.bytes.size());
        }
        t.withTool(row.mode, [&](editor::frmFindContent& w) {
            QLineEdit* first[] = {w.txtFindText, w.txtLeft, w.txtRegExp};
            QLineEdit* replacement[] = {w.txtReplaceText, w.txtReplText, w.txtReplace};
            first[row.mode]->setText(QString::fromUtf8(row.first));
            w.txtRight->setText(QString::fromUtf8(row.second));
            replacement[row.mode]->setText(QString::fromUtf8(row.replacement));
            (row.find ? w.cmdFind : w.cmdReplace)->click();
        });
        const QString before = QString::fromUtf8(row.before), after = QString::fromUtf8(row.after);
        if (row.find) {
            // The result page names every chapter where the text shows, and shows the hit as the reader sees it.
            const QString result = core::DecodeHtmlEntities(core::ReadTextFile(findPage));
            for (const Chapter& c : t.novel->chapters) {
                EXPECT_EQ(result.contains(QStringLiteral("<a href=%1.htm>").arg(c.id)), !before.isEmpty()) << c.what;
            }
            EXPECT_TRUE(QString(result).remove("<font color=red>").remove("</font>").contains(before))
                << qPrintable(result);
            continue;
        }
        for (qsizetype i = 0; i < t.novel->chapters.size(); ++i) {
            const Chapter& c = t.novel->chapters[i];
            const QString body = spelled(c, shownBody(int(i) + 1));
            EXPECT_TRUE(StoredAs(
                c.path, c.form,
                c.pageWith(before.isEmpty() ? body : QString(body).replace(spelled(c, before), spelled(c, after)))))
                << c.what;
        }
    }
    // 拆分章节 at ✿ (a reference in a GB page): two pieces of every chapter, as of a UTF-8 one.
    for (qsizetype i = 0; i < t.novel->chapters.size(); ++i) {
        const Chapter& c = t.novel->chapters[i];
        QFile page(c.path);
        ASSERT_TRUE(page.open(QIODevice::WriteOnly) && page.write(c.bytes) == c.bytes.size());
        page.close();
        const QList<qint64> before = t.chapterIds();
        t.choose({c.id});
        t.sink.answer = true;
        const auto answer =
            testsupport::onModalDialog<chapters::frmContentApart>(t.form.get(), [](chapters::frmContentApart& d) {
                d.txtCode->setText(QStringLiteral("✿"));
                d.cmdOK->click();
            });
        t.trigger(cmd::mnuContentApart);
        QList<qint64> made = t.chapterIds();
        for (qint64 id : before)
            made.removeOne(id);
        const QString body = spelled(c, shownBody(int(i) + 1));
        const qsizetype at = body.indexOf(spelled(c, QStringLiteral("✿")));
        const chapters::ChapterSplitter::Piece pieces[] = {
            {QStringLiteral("第%1章的甲한乙😀丙𠀀丁&戊").arg(i + 1), body.left(at)},
            {QStringLiteral("✿天地"), body.mid(at)}};
        ASSERT_EQ(made.size(), 2) << c.what << ": " << qPrintable(t.sink.messages.join('|'));
        for (qsizetype k = 0; k < 2; ++k) {
            EXPECT_EQ(t.title(made[k]), pieces[k].title) << c.what;
            EXPECT_TRUE(StoredAs(t.pagePath(made[k]), c.form,
                                 c.pageWith(pieces[k].text, core::PlainTextToHtml(pieces[k].title))))
                << c.what << ", piece " << k + 1;
        }
    }
    EXPECT_TRUE(t.sink.messages.isEmpty()) << qPrintable(t.sink.messages.join('|'));
}

// The chapter tool's replaces and clean-ups over every chapter change the bodies only.
void replaceText(PageFormsWindow& t)
{
    t.open();
    t.withTool(0, [](editor::frmFindContent& w) {
        w.txtFindText->setText("山中");
        w.txtReplaceText->setText("山外&");
        w.cmdReplace->click();
    });
    // What was typed is text: the reader sees its "&".
    t.expectBodies([](const QString& body) { return QString(body).replace("山中", "山外&amp;"); });
}

void replaceByExpression(PageFormsWindow& t)
{
    t.open();
    t.withTool(2, [](editor::frmFindContent& w) {
        w.txtRegExp->setText("(\\d+)尺");
        w.txtReplace->setText("$1丈");
        w.cmdReplace->click();
    });
    t.expectBodies([](const QString& body) { return QString(body).replace(QRegularExpression("(\\d+)尺"), "\\1丈"); });
}

void toHalfWidth(PageFormsWindow& t)
{
    t.open();
    t.withTool(3, [](editor::frmFindContent& w) { w.cmdAlltoHalf->click(); });
    t.expectBodies([](const QString& body) { return editor::ChapterTextTool::toHalfWidth(body); });
}

void clearContent(PageFormsWindow& t)
{
    t.open();
    t.withTool(3, [](editor::frmFindContent& w) { w.cmdClearContent->click(); });
    t.expectBodies([](const QString&) { return QString(); });
}

void centrePictures(PageFormsWindow& t)
{
    t.open();
    QStringList tags;
    for (const Chapter& c : t.novel->chapters)
        tags << t.addPicture(c);
    t.withTool(3, [](editor::frmFindContent& w) { w.cmdPicSetCenter->click(); });
    for (qsizetype i = 0; i < tags.size(); ++i) {
        const Chapter& c = t.novel->chapters[i];
        EXPECT_TRUE(StoredAs(c.path, c.form, c.pageWith(c.body + "<center>" + tags[i] + "</center>"))) << c.what;
    }
}

// A title replaced over the chapters: rows and the pages' title elements, nothing else.
void replaceTitles(PageFormsWindow& t)
{
    t.open();
    t.withTool(0, [](editor::frmFindContent& w) {
        w.txtFindText->setText("开始");
        w.txtReplaceText->setText("起始");
        w.chkTitle->setChecked(true);
        w.cmdReplace->click();
    });
    for (const Chapter& c : t.novel->chapters) {
        const QString title = QString(c.title).replace("开始", "起始");
        EXPECT_EQ(t.title(c.id), title);
        EXPECT_TRUE(StoredAs(c.path, c.form, c.pageWith(c.body, core::PlainTextToHtml(title)))) << c.what;
    }
}

const Command kCommands[] = {
    {"Merge", merge},
    {"Properties", properties},
    {"SplitByPattern", splitByPattern},
    {"SplitByLength", splitByLength},
    {"PictureToText", pictureToText},
    {"EditorSave", editorSave},
    {"EditorKeysAtTheEdges", editorKeysAtTheEdges},
    {"EditorBoldOnATripleClickedLine", editorBoldOnATripleClickedLine},
    {"TextToolsReadWhatThePageShows", textToolsReadWhatThePageShows},
    {"ReplaceText", replaceText},
    {"ReplaceByExpression", replaceByExpression},
    {"ToHalfWidth", toHalfWidth},
    {"ClearContent", clearContent},
    {"CentrePictures", centrePictures},
    {"ReplaceTitles", replaceTitles},
};

} // namespace

// 替换 over 所有章节 started while the HTML editor holds a chapter the run has not reached: the run leaves that page
// and names it when it is over, every other chapter gets the replacement, and the editor's save keeps the word typed.
TEST_F(PageFormsWindow, ARunLeavesThePageAnOpenEditorHoldsAndNamesIt)
{
    open();
    const Chapter& held = novel->chapters[2]; // UTF-16, after two chapters the run does first
    editor::frmFindContent* tool = openTool(0);
    ASSERT_NE(tool, nullptr);
    tool->txtFindText->setText("山中");
    tool->txtReplaceText->setText("山外");
    sink.answer = true;
    edit(held, [&](editor::frmHtmlEdit& e) {
        QSignalSpy ended(&tool->run(), &editor::ChapterToolRun::finished);
        tool->cmdReplace->click();
        EXPECT_TRUE(ended.wait(30000));
        designScript(e, "pel.caretTop(); pel.find('下之事', 4); getSelection().collapseToStart()");
        designScript(e, "document.execCommand('insertText', false, '改')");
        e.command("Toolbar1.Save")->trigger();
    });
    tool->close();
    QString typed = held.body;
    typed.insert(typed.indexOf("下之事"), "改");
    EXPECT_TRUE(StoredAs(held.path, held.form, held.pageWith(typed)));
    for (const Chapter& c : novel->chapters)
        if (c.id != held.id) {
            EXPECT_TRUE(StoredAs(c.path, c.form, c.pageWith(QString(c.body).replace("山中", "山外")))) << c.what;
        }
    EXPECT_EQ(sink.messages, QStringList{editor::ChapterTextTool::leftOpenMessage({held.title})});
    EXPECT_TRUE(sink.messages.value(0).contains(held.title));
}

// Another writer (a re-download, a conversion) rewrites the page while the HTML editor has it open: Save asks first.
// 取消 stays in the editor and writes nothing, 重新载入 shows the rewritten page, 覆盖 writes the editor's text.
TEST_F(PageFormsWindow, TheEditorsSaveAsksWhenItsPageWasRewrittenMeanwhile)
{
    open();
    // Answers the editor's question with the button of that caption; `answered` is set once it has been clicked.
    // The editor asks once it has the design view's text, after the command's call has returned: the answer lasts
    // as long as this test.
    testsupport::ModalAnswer asking;
    auto answer = [this](const QString& caption, bool& answered) {
        answered = false;
        return testsupport::onModalDialog<QMessageBox>(form.get(), [caption, &answered](QMessageBox& box) {
            EXPECT_EQ(box.text(), editor::frmHtmlEdit::pageChangedText());
            for (QAbstractButton* b : box.buttons())
                if (b->text() == caption)
                    b->click();
            answered = true;
        });
    };
    auto typeAt = [](editor::frmHtmlEdit& e, const QString& place, const QString& word) {
        designScript(e, QString("pel.caretTop(); pel.find('%1', 4); getSelection().collapseToStart()").arg(place));
        designScript(e, QString("document.execCommand('insertText', false, '%1')").arg(word));
    };
    const Chapter& first = novel->chapters[0];
    const QString rewritten = first.pageWith(QString(first.body).replace("山中", "林间"));
    bool answered = false;
    edit(first, [&](editor::frmHtmlEdit& e) {
        typeAt(e, "下之事", "改");
        ASSERT_TRUE(core::WritePageFile(rewritten, first.path, first.form));
        asking = answer("取消", answered);
        e.command("Toolbar1.Save")->trigger();
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered && e.isIdle(); }, 30000));
        EXPECT_TRUE(e.isVisible());
        EXPECT_TRUE(StoredAs(first.path, first.form, rewritten));
        asking = answer("重新载入", answered);
        e.command("Toolbar1.Save")->trigger();
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered && e.isIdle(); }, 30000));
        const QString shown = designScript(e, "document.body.innerText").toString();
        EXPECT_TRUE(shown.contains("林间") && !shown.contains("改")) << qPrintable(shown);
        // Read again, the page is the editor's own: the next save asks nothing.
        typeAt(e, "林间", "新");
        e.command("Toolbar1.Save")->trigger();
    });
    EXPECT_TRUE(StoredAs(first.path, first.form, first.pageWith(QString(first.body).replace("山中", "新林间"))));

    const Chapter& second = novel->chapters[2]; // UTF-16
    edit(second, [&](editor::frmHtmlEdit& e) {
        typeAt(e, "下之事", "改");
        ASSERT_TRUE(core::WritePageFile(second.pageWith(QString()), second.path, second.form));
        asking = answer("覆盖", answered);
        e.command("Toolbar1.Save")->trigger();
    });
    EXPECT_TRUE(answered);
    QString typed = second.body;
    typed.insert(typed.indexOf("下之事"), "改");
    EXPECT_TRUE(StoredAs(second.path, second.form, second.pageWith(typed)));
    EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.messages.join('|'));
}

TEST_P(PageFormsWindow, EveryPageKeepsItsFormAndGetsExactlyTheCommandsText)
{
    GetParam().run(*this);
}

INSTANTIATE_TEST_SUITE_P(Commands, PageFormsWindow, ::testing::ValuesIn(kCommands),
                         [](const ::testing::TestParamInfo<Command>& info) { return std::string(info.param.name); });
