// The workspace's text of a chapter body and the body a save makes of it: objects the text cannot show stay where
// their marks stand, formatting that would be lost is named.
#include "writer/workspacetext.h"

#include "core/html/markuptext.h"
#include "support/markupforms.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using writer::WorkspaceText;

TEST(WorkspaceText, ObjectsBecomeMarksAndGoBackWhereTheMarksStand)
{
    const struct
    {
        const char* body;
        const char* text;       // what the box shows
        const char* formatting; // tags a save drops, joined by ","
    } cases[] = {
        {"甲<img src=a.jpg>乙", "甲【图片1】乙", ""},
        // A wrapper holding nothing else goes with its picture; closing tags after a picture too.
        {"甲<center> <a href=b.jpg><img src=b.jpg></img></a>&nbsp;</center>乙", "甲【图片1】乙", ""},
        // A table holding a table and a picture is one object; the picture after it is the first picture.
        {"<table><tr><td><table><tr><td>x</td></tr></table><img src=c.jpg></td></tr></table>尾<IMG SRC=d.gif>",
         "【表格1】尾【图片1】", ""},
        {"一<a name=002></a><img src=\"../bookmark.gif\"></img>二", "一【书签1】二", ""},
        // A table without its end tag stays as it is: plain text cannot keep it, and says so.
        {"<table><tr><td>x", "x", "table,tr,td"},
        {"<b>粗</b><font color=red>红</font><p>段</p><br>", "粗红\n\n段\n\n\n", "b,font"},
        // Where only the parser's tree tells how the rest reads (a CDATA section in a drawing's text), the rest is one
        // object, kept whole.
        {"甲<img src=a.jpg>乙<math><mi><![CDATA[x]]></mi></math><b>丙</b>", "甲【图片1】乙【对象1】", ""},
        // Text that already reads like a mark: the marks take other brackets.
        {"【图片1】<img src=e.jpg>", "【图片1】〖图片1〗", ""},
    };
    for (const auto& c : cases) {
        const QString body = QString::fromUtf8(c.body);
        const WorkspaceText shown = WorkspaceText::fromBody(body);
        EXPECT_EQ(shown.text(), QString::fromUtf8(c.text)) << c.body;
        EXPECT_EQ(shown.droppedFormatting().join(','), QString::fromUtf8(c.formatting)) << c.body;
        // Saved unedited, every kept object comes back exactly as it stood.
        const QString saved = shown.bodyFor(shown.text());
        for (const auto& [mark, markup] : shown.kept()) {
            EXPECT_TRUE(body.contains(markup)) << c.body << " " << qPrintable(markup);
            EXPECT_TRUE(saved.contains(markup)) << c.body << " " << qPrintable(saved);
        }
    }
}

TEST(WorkspaceText, EditsAroundMarksMoveTheObjectsAlong)
{
    const WorkspaceText shown =
        WorkspaceText::fromBody("前<center><img src=a.jpg></center>中<table><tr><td>【图片2】</td></tr></table>后");
    ASSERT_EQ(shown.text(), "前【图片1】中【表格1】后");
    // Text typed around the marks, the table moved before the picture; the table's own text is never a mark.
    EXPECT_EQ(shown.bodyFor("新 <前>【表格1】【图片1】&后"),
              "新&nbsp;&lt;前&gt;<table><tr><td>【图片2】</td></tr></table><center><img src=a.jpg></center>&amp;后");
    EXPECT_EQ(shown.missingMarks("前【表格1】后"), QStringList{"【图片1】"});
    EXPECT_EQ(shown.withoutMarks("前【图片1】中"), "前中");
}

// Over every markup form: the box shows the text a browser shows, each picture a browser shows as its mark where it
// stands, and a save of the unedited text gives the page back every picture.
TEST(WorkspaceText, BodiesInEveryMarkupFormShowTheTextAndPicturesABrowserShows)
{
    const auto pictures = [](const QString& markup) {
        return testsupport::markupforms::valuesOf(markup, QLatin1StringView("img"), QLatin1StringView("src"));
    };
    const QRegularExpression blanks("\\s");
    for (const auto& form : testsupport::markupforms::forms()) {
        SCOPED_TRACE(form.name);
        const QString body = "前" + testsupport::markupforms::asPictures(form) + "后";
        // The form's text with each picture's mark before its title; a textarea's value is a control's, no text.
        QString expected = form.markup.startsWith("<textarea>") ? QStringLiteral("第六") : form.text;
        qsizetype at = 0;
        for (qsizetype i = 0; i < form.links.size(); ++i) {
            const QString title = QString(form.links[i].title).remove(blanks);
            at = expected.indexOf(title, at);
            ASSERT_GE(at, 0);
            const QString mark = QStringLiteral("【图片%1】").arg(i + 1);
            expected.insert(at, mark);
            at += mark.size() + title.size();
        }
        const WorkspaceText shown = WorkspaceText::fromBody(body);
        EXPECT_EQ(QString(shown.text()).remove(blanks), "前" + expected + "后");
        EXPECT_EQ(pictures(shown.bodyFor(shown.text())), pictures(body));
    }
}
