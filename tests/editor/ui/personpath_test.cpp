// A person's path through the real main window under a display: 编辑章节内容 from the chapter menu and the reading
// toolbar opens the chapter in the HTML editor; Save writes the page back in its encoding and the pane shows it;
// the close box leaves it untouched; 图片→文字 in the chapter tool reads a picture of printed Chinese, and 停止 ends it
// at once.
#include "libraryfixture.h"
#include "support/testfolders.h"
#include "support/testprocess.h"

#include "app/assembly.h"
#include "app/endasexit.h"
#include "app/quitsignals.h"
#include "core/commands/editornames.h"
#include "core/commands/readingnames.h"
#include "core/commands/toolbarnames.h"
#include "designscript_wait.h"
#include "ebooks/ui/frmhelp.h"
#include "editor/ui/frmfindcontent.h"
#include "editor/ui/frmhtmledit.h"
#include "editor/ui/frminsertimage.h"
#include "editor/ui/frmtableinsert.h"

#include "core/commands/windownames.h"
#include "core/html/htmldocument.h"
#include "core/storage/fileroutines.h"
#include "core/storage/database.h"
#include "core/storage/recordset.h"
#include "download/chapterpagewriter.h"
#include "download/pagetemplates.h"
#include "mainwindow/ui/frmbook.h"
#include "reading/readingstyle.h"
#include "reading/ui/frmview.h"
#include "support/browserprobe.h"
#include "support/focus.h"
#include "support/modaldialog.h"
#include "support/panegesture.h"
#include "support/rungate.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QWheelEvent>

#include <algorithm>
#include <csignal>

namespace cmd = core::cmd;

using editor::frmHtmlEdit;

class PersonPath : public testsupport::LibraryFixture
{
protected:
    void open(const QStringList& titles = {"第一章", "第二章"})
    {
        addCategory("01", "玄幻");
        addNovel("000001", "星辰变", "01");
        for (const QString& title : titles)
            ids << addChapter("000001", title, "0");
        form = std::make_unique<mainwindow::frmBook>(*ctx, *registry, app::Assembly::assemble);
        form->Form_Load();
        form->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->book().bIsLoading; }, 30000));
        const int node = form->book().tree().indexOfKey("栏目000001");
        form->tvwBar->setCurrentIndex(form->book().tree().indexOf(node));
        ASSERT_EQ(form->book().list().count(), titles.size());
    }
    // The window over the novel, with the picture 000001_1_1.png of the given size in its folder.
    void openWithPicture(int width, int height)
    {
        QImage pic(width, height, QImage::Format_RGB32);
        pic.fill(Qt::green);
        dir.write("chm/000001/.keep", "");
        ASSERT_TRUE(pic.save(dir.file("chm/000001/000001_1_1.png")));
        open();
    }
    QString page(qint64 id) const { return dir.file(QStringLiteral("chm/000001/%1.htm").arg(id)); }
    // A white picture with these lines of printed Chinese on it (none: a blank one).
    static QImage printedPicture(const QStringList& lines, QSize size = QSize(520, 140), int pixelSize = 40)
    {
        QImage pic(size, QImage::Format_RGB32);
        pic.fill(Qt::white);
        QPainter p(&pic);
        QFont f(QStringLiteral("WenQuanYi Zen Hei"));
        f.setPixelSize(pixelSize);
        p.setFont(f);
        p.setPen(Qt::black);
        for (int i = 0; i < lines.size(); ++i)
            p.drawText(20, pixelSize + 15 + pixelSize * 3 / 2 * i, lines[i]);
        return pic;
    }
    void choose(int position)
    {
        form->book().clearListSelection();
        form->book().selectRow(position, true);
        form->book().setCurrentRow(position);
    }
    // Runs the command; `inEditor` works the modal editor once it has its page, and must close it.
    void edit(core::CommandName command, const std::function<void(frmHtmlEdit&)>& inEditor)
    {
        bool ran = false;
        QObject frame; // the timer goes with this call, fired or not
        QTimer::singleShot(0, &frame, [&] {
            frmHtmlEdit* e = nullptr;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return (e = qobject_cast<frmHtmlEdit*>(QApplication::activeModalWidget())) != nullptr; }, 30000));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(e, 30000));
            ASSERT_TRUE(QTest::qWaitFor([&] { return e->isIdle(); }, 20000));
            ran = true;
            inEditor(*e);
        });
        QAction* a = form->command(command);
        ASSERT_TRUE(a && a->isEnabled()) << command.view();
        a->trigger();
        EXPECT_TRUE(ran);
    }
    static QVariant js(frmHtmlEdit& e, const QString& script) { return designScript(e, script); }
    // 查找/替换 from the chapter menu: the chapter tool's window.
    editor::frmFindContent* openTool()
    {
        form->command(cmd::mnuFind)->trigger();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<editor::frmFindContent*>(w); f && f->isVisible())
                return f;
        return nullptr;
    }

    std::unique_ptr<mainwindow::frmBook> form;
    QList<qint64> ids;
};

// A signal to the test's own process, a killed helper or renderer: a process of their own.
PELVORA_OWN_PROCESS("PersonPath.ExitDuringARunOverEveryChapterStopsItAndSaysWhatItDid");
PELVORA_OWN_PROCESS("PersonPath.PictureToTextSaysWhyItWroteNothing");
PELVORA_OWN_PROCESS("PersonPath.TheEditorsSaveEndsWhenItsDesignViewStopsAnswering");

TEST_F(PersonPath, EditSaveAndExitThroughTheWindow)
{
    openWithPicture(30, 20);
    ASSERT_TRUE(core::WriteTextFile("<html><head><meta charset=gb2312></head><body><!--BookContent Start-->"
                                    "<p>天下 word 正文</p><img id=p src=\"000001_1_1.png\"><!--BookContent End-->"
                                    "</body></html>",
                                    page(ids[0])));
    choose(1);
    EXPECT_TRUE(form->command(cmd::extContentEdit)->isEnabled());
    EXPECT_TRUE(form->menu(cmd::extEdit)->actions().contains(form->command(cmd::extContentEdit)));

    edit(cmd::extContentEdit, [&](frmHtmlEdit& e) {
        EXPECT_EQ(js(e, "document.getElementById('p').naturalWidth").toInt(), 30);
        js(e, "pel.caretTop(); pel.find('word', 4)");
        e.command("Toolbar2.Bold")->trigger();
        js(e, "pel.caretTop(); pel.find('天下', 4)");
        e.fontSize(e.cboFontSize->itemText(4));
        e.chooseColor = [](const QColor&) { return QColor(Qt::red); };
        e.command("Toolbar2.forecolor")->trigger();
        js(e, "pel.caretTop(); pel.find('正文', 4)");
        js(e, "document.execCommand('insertText', false, '正文镕𠀀')");
        e.execDialog = [](QDialog& d) {
            auto& t = static_cast<editor::frmTableInsert&>(d);
            t.txtRows->setText("3");
            t.txtCols->setText("2");
            t.cmdOK->click();
            return d.result();
        };
        e.command("Toolbar1.Table")->trigger();
        e.execDialog = [](QDialog& d) {
            auto& i = static_cast<editor::frmInsertImage&>(d);
            i.txtImage->setText("000001_1_1.png");
            i.cmdOK->click();
            return d.result();
        };
        e.command("mnuImage")->trigger();
        js(e, "true");
        e.command("Toolbar1.Save")->trigger();
    });
    const QByteArray bytes = dir.read(QStringLiteral("chm/000001/%1.htm").arg(ids[0]));
    const QString saved = core::ReadTextFile(page(ids[0]));
    EXPECT_TRUE(bytes.contains("&#131072;"));
    EXPECT_TRUE(saved.contains("<b>word</b>")) << qPrintable(saved);
    EXPECT_TRUE(saved.contains("<font size=\"5\" color=\"#ff0000\">天下</font>")) << qPrintable(saved);
    EXPECT_TRUE(saved.contains("正文镕&#131072;"));
    EXPECT_EQ(saved.count("<tr>"), 3);
    EXPECT_EQ(saved.count("<td width=\"50%\">"), 6);
    EXPECT_EQ(saved.count("src=\"000001_1_1.png\""), 2);
    EXPECT_FALSE(core::FileExists(dir.file("chm/000001/temp.htm")));
    // The pane shows the saved page.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return form->Web1->url().path().endsWith(QString("/%1.htm").arg(ids[0])); }, 30000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return testsupport::runScript(*form->Web1->page(), "document.body ? document.body.innerHTML : ''")
                .contains("<b>word</b>");
        },
        30000));

    // The reading toolbar's button, then the close box: the page stays byte for byte. The editor asks once it has
    // the design view's text, after the close box's call has returned.
    testsupport::ModalAnswer asking;
    edit(cmd::tbrWeb::Edit, [&](frmHtmlEdit& e) {
        js(e, "document.body.innerHTML = 'thrown away'");
        asking =
            testsupport::onModalDialog<QMessageBox>(&e, [](QMessageBox& box) { box.button(QMessageBox::No)->click(); });
        e.close();
    });
    EXPECT_EQ(dir.read(QStringLiteral("chm/000001/%1.htm").arg(ids[0])), bytes);
    EXPECT_FALSE(core::FileExists(dir.file("chm/000001/temp.htm")));
}

TEST_F(PersonPath, PictureZoomFromTheChapterToolZoomsThePictureInThePane)
{
    openWithPicture(200, 100);
    // The chapter as the program's own style writes it.
    ASSERT_TRUE(core::WriteTextFile(download::PageTemplates::ReadModelTemplate("vbArticle1.htm")
                                        .replace("[[title]]", "第一章")
                                        .replace("[[Content]]", "前<br><img id=p src=\"000001_1_1.png\"><br>后"),
                                    page(ids[0])));
    choose(1);
    editor::frmFindContent* tool = openTool();
    ASSERT_NE(tool, nullptr);
    tool->optType[3]->click();
    tool->chkAll->setChecked(true);
    sink.answer = true;
    QSignalSpy ended(&tool->run(), &editor::ChapterToolRun::finished);
    tool->cmdPicResize->click();
    EXPECT_EQ(sink.questions.value(0), "您是否确定将所有章节中图片通过ctrl+鼠标滚轮进行缩放吗？");
    ASSERT_TRUE(ended.wait(30000)); // the run goes on beside the window
    tool->close();

    // The pane shows the chapter; its own scripts never run there, the program's zoom does.
    choose(2);
    choose(1);
    form->book().ListView1_ItemClick();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return form->Web1->url().path().endsWith(QString("/%1.htm").arg(ids[0])); }, 30000));
    auto app = [&](const QString& script) {
        const std::optional<QVariant> result = testsupport::askPage(*form->Web1->page(), script, 30000);
        EXPECT_TRUE(result.has_value()) << script.toStdString();
        return result.value_or(QVariant());
    };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return app("var p = document.getElementById('p'); p && p.complete && p.naturalWidth > 0").toBool(); },
        30000));
    const QVariantList box = app("var r = document.getElementById('p').getBoundingClientRect(); [r.left + r.width / 2, "
                                 "r.top + r.height / 2]")
                                 .toList();
    ASSERT_EQ(box.size(), 2);
    const QPointF at(box[0].toDouble(), box[1].toDouble());
    auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) {
        ASSERT_TRUE(testsupport::sendToPane(*form->Web1, [&](QWidget& target) {
            QWheelEvent e(at, target.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
            QApplication::sendEvent(&target, &e);
        }));
    };
    auto zoom = [&] { return app("document.getElementById('p').style.zoom").toString(); };
    wheel(120, Qt::ControlModifier); // away from the reader: smaller
    ASSERT_TRUE(QTest::qWaitFor([&] { return zoom() == "90%"; }, 30000)) << qPrintable(zoom());
    wheel(-120, Qt::ControlModifier);
    wheel(-120, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return zoom() == "110%"; }, 30000)) << qPrintable(zoom());
    wheel(-120, Qt::NoModifier); // without Ctrl the page only scrolls
    QTest::qWait(200);
    EXPECT_EQ(zoom(), "110%");
    EXPECT_DOUBLE_EQ(form->Web1->zoomFactor(), 1.0);
}

TEST_F(PersonPath, PictureToTextReadsPrintedChinese)
{
    const QImage pic = printedPicture({QStringLiteral("天下第一章节内容"), QStringLiteral("春风又绿江南岸")});
    dir.write("chm/000001/.keep", "");
    open();
    ASSERT_TRUE(pic.save(dir.file(QStringLiteral("chm/000001/000001_%1_1.png").arg(ids[1]))));
    ASSERT_TRUE(core::WriteTextFile(QStringLiteral("<html><body><p>前</p><img src=\"000001_%1_1.png\"><p>后</p>"
                                                   "</body></html>")
                                        .arg(ids[1]),
                                    page(ids[1])));
    ASSERT_TRUE(core::WriteTextFile("<html><body>一</body></html>", page(ids[0])));
    choose(2);
    editor::frmFindContent* tool = openTool();
    ASSERT_NE(tool, nullptr);
    tool->optType[3]->click();
    ASSERT_TRUE(tool->cmdOCR->isVisible());
    tool->cmdOCR->click();
    // The recognition runs beside the window; the page is written once it is over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tool->pictureRun().running(); }, 60000));
    EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.messages.join('|'));
    const QString text = core::ReadTextFile(page(ids[1]));
    EXPECT_TRUE(text.contains("<p>前</p>天下第一章节内容<br>春风又绿江南岸<p>后</p>")) << qPrintable(text);

    // Nothing left to read: the message, and the page stays.
    tool->cmdOCR->click();
    EXPECT_EQ(sink.messages, QStringList{"本章没有相应的图片或者没有下载到本地"});
    tool->close();
}

namespace {

// The recognition helpers this process started that are still there (a helper ended but not waited for counts too).
QList<qint64> recognitionHelpers()
{
    QList<qint64> found;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // pid (comm) state ppid ...: the name stands in parentheses and may hold blanks.
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (line.mid(open + 1, close - open - 1) == "pelvora-ocr" && rest.size() > 1 && rest[1] == self.toLatin1())
            found << pid;
    }
    return found;
}

// The processor time a process has used, in clock ticks (0 when it is gone).
qint64 cpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
    return rest.size() > 12 ? rest[11].toLongLong() + rest[12].toLongLong() : 0;
}

} // namespace

// 图片→文字 tells why it wrote nothing, each time in its own words, and only once its progress and 停止 are gone: a
// chapter without a downloaded picture, a picture with no text on it, a file that is no picture, and an engine
// without its Chinese data (the one case that asks for the installation), and a recognition helper that ended in the
// middle of its work (named as what failed).
TEST_F(PersonPath, PictureToTextSaysWhyItWroteNothing)
{
    // Each message is kept with what the tool showed as it came.
    struct Watching : core::MessageSink
    {
        void message(const QString& text, core::MessageIcon, const QString&) override
        {
            said << text;
            busyAsSaid << (tool && (tool->cmdStop->isVisible() || tool->ProgressBar1->isVisible()));
        }
        bool ask(const QString&, core::MessageIcon, const QString&) override { return true; }
        editor::frmFindContent* tool = nullptr;
        QStringList said;
        QList<bool> busyAsSaid;
    } watching;
    const QImage blank = printedPicture({});
    const QImage printed = printedPicture({QStringLiteral("天下第一章节内容")});
    dir.write("chm/000001/.keep", "");
    open();
    ctx->setMessageSink(&watching);
    const QString picture = QStringLiteral("000001_%1_1.png").arg(ids[1]);
    const QString noData = dir.file("tessdata-none");
    ASSERT_TRUE(QDir().mkpath(noData));
    // The engine finds its data where the environment says; put back whatever happens.
    struct KeepEnvironment
    {
        QByteArray was = qgetenv("TESSDATA_PREFIX");
        ~KeepEnvironment() { was.isNull() ? qunsetenv("TESSDATA_PREFIX") : qputenv("TESSDATA_PREFIX", was); }
    } keep;
    // The recognition helper, once it works on the picture, ended as a crash ends it.
    const auto killHelper = [&] {
        QList<qint64> helpers;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                helpers = recognitionHelpers();
                return !helpers.isEmpty() && cpuTicks(helpers.last()) > 0;
            },
            60000));
        ASSERT_EQ(::kill(pid_t(helpers.last()), SIGKILL), 0);
    };
    const struct
    {
        const char* name;
        std::function<void()> arrange;
        QString said;
        std::function<void()> during = {};
    } cases[] = {
        {"no picture downloaded", [&] { QFile::remove(dir.file("chm/000001/" + picture)); },
         "本章没有相应的图片或者没有下载到本地"},
        {"no text on the picture", [&] { ASSERT_TRUE(blank.save(dir.file("chm/000001/" + picture))); },
         "图片中没有识别出文字：" + picture + "\n本章没有改动"},
        {"not a picture", [&] { dir.write("chm/000001/" + picture, "GIF89a...."); },
         "图片无法读取：" + picture + "\n本章没有改动"},
        {"engine without its Chinese data",
         [&] {
             ASSERT_TRUE(printed.save(dir.file("chm/000001/" + picture)));
             qputenv("TESSDATA_PREFIX", noData.toLocal8Bit());
         },
         "识别错误，需要安装tesseract-ocr-chi-sim"},
        // The data is there and the picture was being read: the helper is named, not the installation.
        {"the helper ended in the middle",
         [&] {
             keep.was.isNull() ? qunsetenv("TESSDATA_PREFIX") : qputenv("TESSDATA_PREFIX", keep.was);
             QStringList lines;
             for (int line = 0; line < 40; ++line)
                 lines << QStringLiteral("天下大势分久必合合久必分春风又绿江南岸明月何时照我还");
             ASSERT_TRUE(printedPicture(lines, QSize(1600, 2400), 30).save(dir.file("chm/000001/" + picture)));
         },
         "识别程序 pelvora-ocr 在识别图片 " + picture + " 时意外退出\n本章没有改动", killHelper},
    };
    const QString body = "<html><body><p>前</p><img src=\"" + picture + "\"><p>后</p></body></html>";
    ASSERT_TRUE(core::WriteTextFile(body, page(ids[1])));
    const QString stored = QStringLiteral("chm/000001/%1.htm").arg(ids[1]);
    const QByteArray before = dir.read(stored);
    choose(2);
    editor::frmFindContent* tool = openTool();
    ASSERT_NE(tool, nullptr);
    watching.tool = tool;
    tool->optType[3]->click();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        watching.said.clear();
        watching.busyAsSaid.clear();
        tool->cmdOCR->click();
        if (c.during)
            c.during();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !tool->pictureRun().running() && !watching.said.isEmpty(); }, 60000));
        EXPECT_EQ(watching.said, QStringList{c.said});
        EXPECT_EQ(watching.busyAsSaid, QList<bool>{false});
        EXPECT_FALSE(tool->cmdStop->isVisible());
        EXPECT_FALSE(tool->lblOp->isVisible());
        EXPECT_TRUE(tool->cmdOCR->isEnabled());
        EXPECT_EQ(dir.read(stored), before);
    }
    ctx->setMessageSink(&sink);
    tool->close();
}

// 停止 on 图片→文字 ends the recognition at once at any step: while the helper starts, inside the engine's page analysis
// of a large picture (which asks for no stop), and on the second picture. The window says at once that the stop was
// taken, then that nothing was written; the page stays as it was, in every stored form, and no helper is left. The
// engine never runs in the program's own process, so none of its threads can stay behind there.
TEST_F(PersonPath, StopEndsPictureToTextAtOnceAtAnyStep)
{
    dir.write("chm/000001/.keep", "");
    open();
    const QString first = QStringLiteral("000001_%1_1.png").arg(ids[1]);
    const QString second = QStringLiteral("000001_%1_2.png").arg(ids[1]);
    ASSERT_TRUE(printedPicture({QStringLiteral("天下第一章节内容")}).save(dir.file("chm/000001/" + first)));
    // A whole page of printed Chinese, as a scanned chapter shows it: the engine takes minutes over it.
    const QString passage = QStringLiteral("天下大势分久必合合久必分春风又绿江南岸明月何时照我还山中的故事留待下回再说"
                                           "众人各自归去门前的树又长高了一尺风雨过后天色渐明");
    QStringList lines;
    for (int line = 0; line < 120; ++line)
        lines << (passage + passage + passage).mid(line % passage.size(), 118);
    ASSERT_TRUE(printedPicture(lines, QSize(3200, 4800), 26).save(dir.file("chm/000001/" + second)));
    ASSERT_TRUE(core::WriteTextFile("<html><body>一</body></html>", page(ids[0])));
    const QString body = "<html><head><meta charset=gb2312></head><body><p>前</p><img src=\"" + first +
                         "\"><img src=\"" + second + "\"><p>后</p></body></html>";
    choose(2);
    editor::frmFindContent* tool = openTool();
    ASSERT_NE(tool, nullptr);
    tool->optType[3]->click();
    const QList<qint64> before = recognitionHelpers();
    const struct
    {
        const char* step;
        std::function<bool()> reached;
    } steps[] = {
        {"as the helper starts", [] { return true; }},
        {"in the page analysis of a large picture",
         [&] {
             // Past the small picture, and a good while into the large one.
             const QList<qint64> helpers = recognitionHelpers();
             return tool->ProgressBar1->value() >= 50 && helpers.size() == before.size() + 1 &&
                    cpuTicks(helpers.last()) > 150;
         }},
    };
    const struct
    {
        const char* what;
        core::PageForm form;
    } forms[] = {{"GBK", core::PageForm::Gbk}, {"UTF-8", core::PageForm::Utf8}, {"UTF-16", core::PageForm::Utf16Le}};
    for (const auto& f : forms) {
        for (const auto& step : steps) {
            SCOPED_TRACE(std::string(f.what) + ", " + step.step);
            ASSERT_TRUE(core::WritePageFile(body, page(ids[1]), f.form));
            const QByteArray stored = dir.read(QStringLiteral("chm/000001/%1.htm").arg(ids[1]));
            tool->cmdOCR->click();
            ASSERT_TRUE(tool->pictureRun().running());
            ASSERT_TRUE(QTest::qWaitFor(step.reached, 120000));
            ASSERT_TRUE(tool->pictureRun().running()) << "the recognition ended before the stop";
            tool->cmdStop->click();
            // Said at once, before the recognition has ended.
            EXPECT_TRUE(tool->lblOp->isVisible());
            EXPECT_EQ(tool->lblOp->text(), "正在停止……");
            EXPECT_FALSE(tool->cmdStop->isVisible());
            // The large picture alone takes the engine most of a minute (minutes on a busy machine): only a stop that
            // ends the engine comes back in time.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !tool->pictureRun().running(); }, 20000));
            EXPECT_EQ(tool->lblOp->text(), "已停止：图片没有转为文字，本章没有改动。");
            EXPECT_TRUE(tool->cmdOCR->isEnabled());
            EXPECT_FALSE(tool->ProgressBar1->isVisible());
            EXPECT_EQ(dir.read(QStringLiteral("chm/000001/%1.htm").arg(ids[1])), stored);
            EXPECT_EQ(recognitionHelpers(), before);
        }
    }
    EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.messages.join('|'));
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    EXPECT_FALSE(maps.readAll().contains("libtesseract")) << "the engine is loaded in the program's process";
    tool->close();
}

// 退出 during a run over every chapter (处理标题, 章 → 回), by the tool's own 退出 and by the program's: the run stops
// as 停止 stops it, says what it did before the window goes, and the rows hold exactly what it said. The program's
// 退出 closes the main window only after that.
TEST_F(PersonPath, ExitDuringARunOverEveryChapterStopsItAndSaysWhatItDid)
{
    QStringList titles;
    for (int k = 1; k <= 12; ++k)
        titles << QStringLiteral("第%1章").arg(k);
    open(titles);
    for (qint64 id : std::as_const(ids))
        ASSERT_TRUE(core::WriteTextFile("<html><head><title>章</title></head><body>文</body></html>", page(id)));
    auto changedTitles = [&] {
        int n = 0;
        for (int p = 1; p <= form->book().list().count(); ++p)
            n += form->book().list().row(p).cells[0].endsWith(QStringLiteral("回"));
        return n;
    };
    app::QuitSignals quitSignals;
    ASSERT_TRUE(quitSignals.installed());
    auto* end = new app::EndAsExit(&*form);
    end->attach(*form);
    QObject::connect(&quitSignals, &app::QuitSignals::received, end, &app::EndAsExit::begin);
    const struct
    {
        const char* exit;
        std::function<void(editor::frmFindContent&)> press;
        bool programEnds;
    } exits[] = {
        {"the tool's 退出", [](editor::frmFindContent& tool) { tool.cmdCancel->click(); }, false},
        {"Esc in the tool", [](editor::frmFindContent& tool) { QTest::keyClick(&tool, Qt::Key_Escape); }, false},
        {"the program's 退出", [&](editor::frmFindContent&) { form->command(cmd::mnuExit)->trigger(); }, true},
        // A logout: the signal ends the program as 退出 does, wired as the program wires it.
        {"SIGTERM",
         [&](editor::frmFindContent&) {
             ASSERT_EQ(::raise(SIGTERM), 0);
             ASSERT_TRUE(QTest::qWaitFor([&] { return end->begun(); }, 30000));
         },
         true},
    };
    int done = 0;
    for (const auto& e : exits) {
        SCOPED_TRACE(e.exit);
        // Each run is held two chapters further than the last (the chapters done before are passed unchanged).
        done += 2;
        choose(1);
        QPointer<editor::frmFindContent> tool = openTool();
        ASSERT_NE(tool, nullptr);
        tool->txtFindText->setText(QStringLiteral("章"));
        tool->txtReplaceText->setText(QStringLiteral("回"));
        tool->chkTitle->setChecked(true);
        tool->chkAll->setChecked(true);
        // A run over every chapter turns once before its first and once before each.
        testsupport::RunGate gate(done + 2);
        gate.hold(tool->tool());
        sink.answer = true;
        sink.messages.clear();
        tool->cmdReplace->click();
        ASSERT_TRUE(gate.waitReached());
        e.press(*tool);
        // The run goes on to its stop, and both windows wait for it.
        EXPECT_TRUE(tool->isVisible());
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(sink.messages.isEmpty());
        gate.open();
        ASSERT_TRUE(QTest::qWaitFor([&] { return tool.isNull() || !tool->isVisible(); }, 30000));
        const QString said = QStringLiteral("已停止：处理了%1个章节，其中2个有改动；其余%2个章节未处理。")
                                 .arg(done)
                                 .arg(titles.size() - done);
        EXPECT_EQ(sink.messages, QStringList{said});
        EXPECT_EQ(changedTitles(), done);
        core::Database db;
        ASSERT_TRUE(db.open(ctx->DBPath));
        core::Recordset rs;
        ASSERT_TRUE(rs.open(db, "select count(*) from book_novelcontent where Title like '%回'"));
        EXPECT_EQ(rs.rows()[0][0].toInt(), done);
        if (e.programEnds)
            EXPECT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }, 30000)) << "the main window stayed";
        else
            EXPECT_TRUE(form->isVisible());
        if (!form->isVisible())
            form->show(); // the next exit starts from a window on screen again
    }
}

TEST_F(PersonPath, EditorHelpShowsTheGuidesEditingPageOverTheEditor)
{
    if (!QFile::exists(testsupport::shareDir() + QStringLiteral("/Pelvora.chm")))
        GTEST_SKIP() << "no help file: chmcmd (fp-utils) is not installed";
    open();
    ASSERT_TRUE(core::WriteTextFile("<html><body><!--BookContent Start-->正文<!--BookContent End--></body></html>",
                                    page(ids[0])));
    choose(1);
    edit(cmd::extContentEdit, [&](frmHtmlEdit& e) {
        QAction* help = e.command("mnuHelp");
        ASSERT_TRUE(help && help->isEnabled());
        EXPECT_EQ(help->text(), "编辑器帮助");
        EXPECT_EQ(help->shortcut(), QKeySequence(Qt::Key_F1));
        help->trigger();
        auto* w = e.findChild<ebooks::frmHelp*>();
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w, 30000));
        EXPECT_EQ(w->currentPage(), "common/edit.htm");
        EXPECT_TRUE(w->webHelp->toPlainText().contains("内容编辑器"));
        EXPECT_EQ(w->tvwContents->currentItem()->text(0), "章节编辑");
        // The editor is modal; its help window still takes the user's clicks.
        QTreeWidgetItem* first = w->tvwContents->topLevelItem(0);
        QTest::mouseClick(w->tvwContents->viewport(), Qt::LeftButton, {},
                          w->tvwContents->visualItemRect(first).center());
        EXPECT_EQ(w->currentPage(), "index.htm");
        // The toolbar's 帮助 does the same.
        e.command("Toolbar1.Help")->trigger();
        EXPECT_EQ(w->currentPage(), "common/edit.htm");
        EXPECT_EQ(e.findChildren<ebooks::frmHelp*>().size(), 1);
        e.close();
    });
    EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.messages.join('|'));
}

namespace {

// The chapter as the download stores it under each charset setting, and the forms a page may come in otherwise.
struct StoredForm
{
    const char* what;
    QByteArray bytes;
};

QList<StoredForm> storedForms()
{
    const QString model = download::PageTemplates::ReadModelTemplate("vbArticle1.htm");
    const QString content =
        "&nbsp;&nbsp;&nbsp;&nbsp;第一段天下镕<br><br>\r\n&nbsp;&nbsp;&nbsp;&nbsp;第二段&amp;&lt;<br>";
    QString gbCharset, big5Charset;
    const QByteArray gb =
        download::ChapterPageWriter::chapterFileBytes(model, content, "第8章 开始", "gb2312", gbCharset);
    const QByteArray wide =
        download::ChapterPageWriter::chapterFileBytes(model, content, "第8章 开始", "big5", big5Charset);
    const QString text = core::DecodePage(gb);
    const QString declaration = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">";
    EXPECT_TRUE(text.contains(declaration));
    QString undeclared = text;
    undeclared.remove(declaration);
    return {{"GBK, as the download writes it", gb},
            {"UTF-16 with its mark, as charset=big5 and 简繁体转换 write it", wide},
            {"UTF-8, declared",
             core::EncodePage(QString(text).replace("charset=gb2312", "charset=utf-8"), core::PageForm::Utf8)},
            {"UTF-8 with its mark, undeclared", core::EncodePage(undeclared, core::PageForm::Utf8Bom)},
            {"UTF-8, undeclared", core::EncodePage(undeclared, core::PageForm::Utf8)},
            {"GBK, undeclared", core::EncodePage(undeclared, core::PageForm::Gbk)}};
}

} // namespace

TEST_F(PersonPath, EveryStoredFormComesBackUnchangedOrWithExactlyTheEdit)
{
    open();
    for (const StoredForm& form : storedForms()) {
        dir.write(QStringLiteral("chm/000001/%1.htm").arg(ids[0]), form.bytes);
        const auto stored = [&] { return dir.read(QStringLiteral("chm/000001/%1.htm").arg(ids[0])); };
        choose(1);
        edit(cmd::extContentEdit, [&](frmHtmlEdit& e) {
            EXPECT_TRUE(js(e, "document.title").toString().startsWith("第8章")) << form.what;
            EXPECT_TRUE(js(e, "pel.caretTop(); pel.find('第一段天下', 4)").toBool()) << form.what;
            e.command("Toolbar1.Save")->trigger();
        });
        EXPECT_EQ(stored(), form.bytes) << form.what;

        // A word typed inside the text (the browser rebalances blanks typed next to blanks, an edit of its own).
        edit(cmd::extContentEdit, [&](frmHtmlEdit& e) {
            js(e, "pel.caretTop(); pel.find('天下', 4); getSelection().collapseToStart()");
            js(e, "document.execCommand('insertText', false, '改')");
            e.command("Toolbar1.Save")->trigger();
        });
        core::PageForm pageForm;
        QString expected = core::DecodePage(form.bytes, &pageForm);
        expected.insert(expected.indexOf("第一段天下") + 3, "改");
        EXPECT_EQ(stored(), core::EncodePage(expected, pageForm)) << form.what;
    }
}

// 编辑章节内容 on a chapter whose body holds a table with an unquoted attribute and an entity, as a user goes:
// 插入表格 with its defaults, 确定, 保存. What is stored parses as the editor showed it (no quote of the editor's
// stuck to the page's attribute); the page's own table, and the page around the chapter's body, keep their
// characters. In each form a page is stored in.
TEST_F(PersonPath, TheSaveAfterInsertingATableParsesAsTheEditorShowedIt)
{
    open();
    const QString body = "<table border=1><tr><td>甲乙</td><td>丙&amp;丁</td></tr></table><br>天地<br>";
    QString charset;
    const QByteArray gb = download::ChapterPageWriter::chapterFileBytes(
        download::PageTemplates::ReadModelTemplate("vbArticle1.htm"), body, "第8章 开始", "gb2312", charset);
    const QString text = core::DecodePage(gb);
    const StoredForm forms[] = {
        {"GBK, as the download writes it", gb},
        {"UTF-8, declared",
         core::EncodePage(QString(text).replace("charset=gb2312", "charset=utf-8"), core::PageForm::Utf8)},
        {"UTF-16 with its mark", core::EncodePage(text, core::PageForm::Utf16Le)},
    };
    const QString start = "<!--BookContent Start-->";
    const QString end = "<!--BookContent End-->";
    for (const StoredForm& form : forms) {
        SCOPED_TRACE(form.what);
        dir.write(QStringLiteral("chm/000001/%1.htm").arg(ids[0]), form.bytes);
        const QString before = core::DecodePage(form.bytes);
        choose(1);
        QString shown;
        edit(cmd::extContentEdit, [&](frmHtmlEdit& e) {
            e.execDialog = [](QDialog& d) {
                static_cast<editor::frmTableInsert&>(d).cmdOK->click();
                return d.result();
            };
            e.command("mnuInsertTable")->trigger();
            shown = js(e, "pel.html()").toString();
            e.command("mnuSave")->trigger();
        });
        const QString saved = core::DecodePage(dir.read(QStringLiteral("chm/000001/%1.htm").arg(ids[0])));
        ASSERT_EQ(core::HtmlDocument(shown).elementsByTagName("table").size(), 2) << qPrintable(shown);
        EXPECT_EQ(core::HtmlDocument(saved).body().innerHtml(), core::HtmlDocument(shown).body().innerHtml())
            << qPrintable(saved);
        EXPECT_TRUE(saved.contains(body + end)) << qPrintable(saved);
        EXPECT_EQ(saved.left(saved.indexOf(start)), before.left(before.indexOf(start)));
        EXPECT_EQ(saved.mid(saved.indexOf(end)), before.mid(before.indexOf(end)));
    }
}

TEST_F(PersonPath, LeavingTheEditorWithEditsAsksWhetherToSaveThem)
{
    open();
    const QByteArray page = storedForms().value(0).bytes;
    dir.write(QStringLiteral("chm/000001/%1.htm").arg(ids[0]), page);
    const auto stored = [&] { return dir.read(QStringLiteral("chm/000001/%1.htm").arg(ids[0])); };
    choose(1);
    QStringList asked;
    // The editor asks once it has the design view's text, after the command's call has returned: the answer lasts
    // as long as this test.
    testsupport::ModalAnswer asking;
    auto answer = [&](QMessageBox::StandardButton button) {
        return testsupport::onModalDialog<QMessageBox>(form.get(), [&asked, button](QMessageBox& box) {
            asked << box.text();
            EXPECT_EQ(box.button(QMessageBox::Yes)->text(), "是");
            EXPECT_EQ(box.button(QMessageBox::No)->text(), "否");
            EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), "取消");
            box.button(button)->click();
        });
    };
    auto typeIn = [&](frmHtmlEdit& e) {
        js(e, "pel.caretTop(); pel.find('天下', 4); getSelection().collapseToStart()");
        js(e, "document.execCommand('insertText', false, '改')");
    };

    // Nothing edited: 退出 closes at once.
    edit(cmd::extContentEdit, [&](frmHtmlEdit& e) { e.command("Toolbar2.Exit")->trigger(); });
    EXPECT_TRUE(asked.isEmpty());

    // 取消 stays in the editor with the edits; the close box asks again, and 否 drops them.
    edit(cmd::extContentEdit, [&](frmHtmlEdit& e) {
        typeIn(e);
        asking = answer(QMessageBox::Cancel);
        e.command("Toolbar2.Exit")->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return asked.size() == 1 && e.isIdle(); }, 30000));
        EXPECT_TRUE(e.isVisible());
        EXPECT_TRUE(js(e, "document.body.innerText").toString().contains("第一段改天下"));
        asking = answer(QMessageBox::No);
        e.close();
    });
    EXPECT_EQ(asked, QStringList(2, "是否保存对章节的修改？"));
    EXPECT_EQ(stored(), page);

    // 是 saves them.
    edit(cmd::extContentEdit, [&](frmHtmlEdit& e) {
        typeIn(e);
        asking = answer(QMessageBox::Yes);
        e.command("mnuExit")->trigger();
    });
    EXPECT_EQ(asked.size(), 3);
    EXPECT_TRUE(core::DecodePage(stored()).contains("第一段改天下"));
}

// The reading style reads right from pages of every encoding, one after another in the same pane.
// The design view stops answering while 保存 waits for its text (its renderer hangs, then ends, as a crash ends
// it): the view shows the page again, the question goes again, and the save ends and closes the editor instead of
// waiting for good. The edits made in the dead view are gone with it; the page keeps its text.
TEST_F(PersonPath, TheEditorsSaveEndsWhenItsDesignViewStopsAnswering)
{
    open();
    const QByteArray page = storedForms().value(0).bytes;
    dir.write(QStringLiteral("chm/000001/%1.htm").arg(ids[0]), page);
    choose(1);
    bool saved = false;
    edit(cmd::extContentEdit, [&](frmHtmlEdit& e) {
        QWebEnginePage* view = e.webEdit->page();
        const qint64 renderer = view->renderProcessPid();
        ASSERT_GT(renderer, 0);
        js(e, "document.execCommand('insertText', false, '丢')");
        view->runJavaScript(QStringLiteral("for (;;) {}"), QWebEngineScript::ApplicationWorld);
        e.command("Toolbar1.Save")->trigger(); // asks the hung view for its text
        QSignalSpy ended(view, &QWebEnginePage::renderProcessTerminated);
        ASSERT_EQ(::kill(pid_t(renderer), SIGKILL), 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ended.isEmpty(); }, 60000));
        saved = QTest::qWaitFor([&] { return !e.isVisible(); }, 120000);
        if (!saved)
            e.reject();
    });
    EXPECT_TRUE(saved) << "the editor still waits for the view";
    core::PageForm form;
    const QString text = core::DecodePage(dir.read(QStringLiteral("chm/000001/%1.htm").arg(ids[0])), &form);
    EXPECT_EQ(text, core::DecodePage(page));
    EXPECT_FALSE(core::FileExists(dir.file("chm/000001/temp.htm")));
}

TEST_F(PersonPath, TheReadingStyleHoldsOnUtf16AndGbPagesAlike)
{
    open();
    reading::StyleValues style = reading::ReadingStyle(*ctx).current();
    style.BgColor = "#123456";
    style.FontName = "宋体";
    ASSERT_TRUE(reading::ReadingStyle(*ctx).apply(style));
    const QByteArray script = dir.read("chm/head.js");
    EXPECT_TRUE(std::all_of(script.cbegin(), script.cend(), [](char c) { return uchar(c) < 0x80; }));
    EXPECT_TRUE(dir.read("chm/style.css").startsWith("@charset \"UTF-8\";"));

    const QList<StoredForm> forms = storedForms();
    dir.write(QStringLiteral("chm/000001/%1.htm").arg(ids[0]), forms[1].bytes); // UTF-16
    dir.write(QStringLiteral("chm/000001/%1.htm").arg(ids[1]), forms[0].bytes); // GBK
    auto app = [&](const QString& script) { return testsupport::runScript(*form->Web1->page(), script); };
    for (int position : {1, 2}) {
        choose(position);
        form->book().ListView1_ItemClick();
        const QString name = QString("/%1.htm").arg(ids[position - 1]);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->Web1->url().path().endsWith(name); }, 30000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return app("document.readyState") == "complete"; }, 30000));
        EXPECT_EQ(app("getComputedStyle(document.body).backgroundColor"), "rgb(18, 52, 86)") << position;
        EXPECT_TRUE(app("getComputedStyle(document.querySelector('.pv-text')).fontFamily").contains("宋体"))
            << position;
    }

    // A data folder of an older version: its sheet and script in GBK without a word about it get their forms.
    const QString sheet = download::PageTemplates::ReadModelTemplate("vbcss.htm").replace("[[FontName]]", "楷体");
    ASSERT_TRUE(core::WriteTextFile(sheet, dir.file("chm/style.css")));
    ASSERT_TRUE(core::WriteTextFile("// 滚动\nvar a = '慢';\n", dir.file("chm/head.js")));
    ASSERT_TRUE(download::PageTemplates::InstallPageFiles(*ctx));
    EXPECT_EQ(dir.read("chm/style.css"), "@charset \"UTF-8\";\n" + sheet.toUtf8());
    EXPECT_EQ(dir.read("chm/head.js"), "// \\u6eda\\u52a8\nvar a = '\\u6162';\n");
}

// A chapter or contents page deleted behind the program's back: the pane says what is missing and what to do, and
// nothing is written in its place.
TEST_F(PersonPath, AMissingPageIsShownAsMissingAndNothingIsWritten)
{
    open();
    auto shown = [&] {
        return testsupport::runScript(*form->Web1->page(), "document.body ? document.body.innerText : ''");
    };
    // The novel has no List.htm yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown().contains("目录页文件不存在"); }, 30000)) << qPrintable(shown());
    EXPECT_TRUE(shown().contains("重新生成目录页"));

    QAbstractItemModel* rows = form->ListView1->model();
    const QRect second = form->ListView1->visualRect(rows->index(1, 0));
    QTest::mouseClick(form->ListView1->viewport(), Qt::LeftButton, {}, second.center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown().contains("章节文件不存在"); }, 30000)) << qPrintable(shown());
    EXPECT_TRUE(shown().contains("重新下载"));
    EXPECT_TRUE(shown().contains(QString("%1.htm").arg(ids[1])));
    EXPECT_FALSE(QFileInfo::exists(page(ids[1])));
    EXPECT_EQ(readFlag(ids[1]), "0");
}

// Every way a window closes gives back what it took while it was open: 查找/替换 greys the main window's 查找/替换
// (menu and reading toolbar) and keeps its texts for the next opening; the full-screen reader marks the chapters it
// showed as read. Esc, 退出, the close box and the program's end (退出 of the main window) each give it back.
TEST_F(PersonPath, EveryWayAWindowClosesGivesBackWhatItTook)
{
    open({"第一章", "第二章", "第三章"});
    for (qint64 id : std::as_const(ids))
        ASSERT_TRUE(core::WriteTextFile(
            "<html><head><title>章</title></head><body><!--BookContent Start-->文<!--BookContent End--></body></html>",
            page(id)));
    ctx->settings.bIsEntireScreen = "1";
    enum class Way { Esc, Exit, CloseBox, ProgramEnd };
    const struct
    {
        const char* what;
        Way way;
    } ways[] = {{"Esc", Way::Esc}, {"退出", Way::Exit}, {"the close box", Way::CloseBox},
                {"the program's end", Way::ProgramEnd}};
    const auto endProgram = [&] {
        form->command(cmd::mnuExit)->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }, 30000)) << "the main window stayed";
    };
    const auto findCommands = [&] {
        return form->command(cmd::mnuFind)->isEnabled() && form->command(cmd::tbrWeb::Find)->isEnabled();
    };
    int typed = 0;
    for (const auto& w : ways) {
        SCOPED_TRACE(w.what);
        if (!form->isVisible()) {
            form->show(); // the next way starts from a window on screen again
            ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), 30000));
        }

        // 查找/替换: the commands it stands for are greyed while it is open.
        choose(1);
        QPointer<editor::frmFindContent> tool = openTool();
        ASSERT_NE(tool, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tool, 30000));
        EXPECT_FALSE(form->command(cmd::mnuFind)->isEnabled());
        EXPECT_FALSE(form->command(cmd::tbrWeb::Find)->isEnabled());
        const QString text = QStringLiteral("查找%1").arg(++typed);
        tool->txtFindText->setText(text);
        switch (w.way) {
        case Way::Esc:
            ASSERT_TRUE(testsupport::activate(tool));
            QTest::keyClick(tool->txtFindText, Qt::Key_Escape);
            break;
        case Way::Exit:
            tool->cmdCancel->click();
            break;
        case Way::CloseBox:
            tool->close();
            break;
        case Way::ProgramEnd:
            endProgram();
            break;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return tool.isNull() || !tool->isVisible(); }, 30000));
        EXPECT_TRUE(findCommands()) << "查找/替换 stayed greyed";
        EXPECT_EQ(ctx->LastFindText, text);
        if (!form->isVisible()) {
            form->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), 30000));
        }

        // The full-screen reader on the first chapter, turned to the next: that one is marked read as it closes.
        ASSERT_TRUE(ctx->DBConnection.exec("update book_novelcontent set bIsRead='0'").ok);
        choose(1);
        form->book().ListView1_ItemClick();
        form->command(cmd::tbrWeb::AllScreen)->trigger();
        QPointer<reading::frmView> view = form->findChild<reading::frmView*>();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view, 30000));
        view->reader().ShowNextChapter();
        ASSERT_EQ(readFlag(ids[1]), QStringLiteral("0"));
        switch (w.way) {
        case Way::Esc:
            ASSERT_TRUE(testsupport::activate(view));
            QTest::keyClick(view, Qt::Key_Escape);
            break;
        case Way::Exit:
            view->execMenu = [](QMenu*, const QPoint&) { return int(reading::ReaderController::Exit); };
            view->ShowContextMenuPaused({});
            break;
        case Way::CloseBox:
            view->close();
            break;
        case Way::ProgramEnd:
            endProgram();
            break;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.isNull() || !view->isVisible(); }, 30000));
        EXPECT_EQ(readFlag(ids[1]), QStringLiteral("1")) << "the chapter the reader showed is not marked read";
    }
}
