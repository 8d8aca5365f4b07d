// A person's path through the real main window under a display: 编辑章节内容 from the chapter menu and the reading
// toolbar opens the chapter in the HTML editor; Save writes the page back in its encoding and the pane shows it;
// the close box leaves it untouched; 图片→文字 in the chapter tool reads a picture of printed Chinese.
#include "libraryfixture.h"

#include "app/assembly.h"
#include "core/commands/editornames.h"
#include "core/commands/readingnames.h"
#include "core/commands/toolbarnames.h"
#include "designscript_wait.h"
#include "ebooks/ui/frmhelp.h"
#include "editor/ui/frmfindcontent.h"
#include "editor/ui/frmhtmledit.h"
#include "editor/ui/frminsertimage.h"
#include "editor/ui/frmtableinsert.h"

#include "core/fileroutines.h"
#include "download/pagetemplates.h"
#include "mainwindow/ui/frmbook.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QWheelEvent>

namespace cmd = core::cmd;

using editor::frmHtmlEdit;

class PersonPath : public testsupport::LibraryFixture
{
protected:
    void open()
    {
        addCategory("01", "玄幻");
        addNovel("000001", "星辰变", "01");
        ids << addChapter("000001", "第一章", "0") << addChapter("000001", "第二章", "0");
        form = std::make_unique<mainwindow::frmBook>(*ctx, *registry, app::Assembly::assemble);
        form->Form_Load();
        form->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->book().bIsLoading; }, 30000));
        const int node = form->book().tree().indexOfKey("栏目000001");
        form->tvwBar->setCurrentIndex(form->book().tree().indexOf(node));
        ASSERT_EQ(form->book().list().count(), 2);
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
        QTimer::singleShot(0, [&] {
            frmHtmlEdit* e = nullptr;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return (e = qobject_cast<frmHtmlEdit*>(QApplication::activeModalWidget())) != nullptr; }, 30000));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(e));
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
    QString shown;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            form->Web1->page()->runJavaScript("document.body ? document.body.innerHTML : ''",
                                              QWebEngineScript::ApplicationWorld,
                                              [&](const QVariant& v) { shown = v.toString(); });
            QTest::qWait(50);
            return shown.contains("<b>word</b>");
        },
        30000));

    // The reading toolbar's button, then the close box: the page stays byte for byte.
    edit(cmd::tbrWeb::Edit, [&](frmHtmlEdit& e) {
        js(e, "document.body.innerHTML = 'thrown away'");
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
    tool->cmdPicResize->click();
    EXPECT_EQ(sink.questions.value(0), "您是否确定将所有章节中图片通过ctrl+鼠标滚轮进行缩放吗？");
    tool->close();

    // The pane shows the chapter; its own scripts never run there, the program's zoom does.
    choose(2);
    choose(1);
    form->book().ListView1_ItemClick();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return form->Web1->url().path().endsWith(QString("/%1.htm").arg(ids[0])); }, 30000));
    auto app = [&](const QString& script) {
        QVariant result;
        bool done = false;
        form->Web1->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
            result = v;
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 30000));
        return result;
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
        QWidget* target = form->Web1->focusProxy();
        QWheelEvent e(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &e);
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
    QImage pic(520, 140, QImage::Format_RGB32);
    pic.fill(Qt::white);
    {
        QPainter p(&pic);
        QFont f(QStringLiteral("WenQuanYi Zen Hei"));
        f.setPixelSize(40);
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(20, 55, QStringLiteral("天下第一章节内容"));
        p.drawText(20, 115, QStringLiteral("春风又绿江南岸"));
    }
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
    EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.messages.join('|'));
    const QString text = core::ReadTextFile(page(ids[1]));
    EXPECT_TRUE(text.contains("<p>前</p>天下第一章节内容<br>春风又绿江南岸<p>后</p>")) << qPrintable(text);

    // Nothing left to read: the message, and the page stays.
    tool->cmdOCR->click();
    EXPECT_EQ(sink.messages, QStringList{"本章没有相应的图片或者没有下载到本地"});
    tool->close();
}

TEST_F(PersonPath, EditorHelpShowsTheGuidesEditingPageOverTheEditor)
{
    if (!QFile::exists(QStringLiteral(PELVORA_SHARE_DIR "/Pelvora.chm")))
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
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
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
