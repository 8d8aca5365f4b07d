// The forms markup is written in on real sites and in pages other tools saved, each with what a browser makes of
// it: the links it shows (address as the page gives it, decoded; title as the link's text reads) and the text it
// shows. Comments that close early ("<!-->", "<!---->", "--!>"), elements whose content is text however it looks
// (textarea, title, script, style), attributes unquoted, single-quoted and without a value, upper-case tags and
// character references.
//
// Every path that reads or writes markup walks these rows: a reader puts `markup` where a page's body or list would
// hold it (between two links of its own, so a form that swallows what follows it shows) and checks that the links
// and the text it gives back are the row's. A writer puts it in, writes, parses what it wrote and compares.
#pragma once

#include "core/html/markuptext.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace testsupport::markupforms {

struct Link
{
    QString href;  // as the page gives it, references decoded
    QString title; // the link's text as shown
    bool operator==(const Link& o) const { return href == o.href && title == o.title; }
};

struct Form
{
    const char* name;
    QString markup;    // a piece of a page's body
    QList<Link> links; // the links a browser shows in it, in document order
    QString text;      // the text a browser shows of it, blanks left out (a textarea's content is shown text)
};

inline QList<Form> forms()
{
    return {
        {"empty comment <!-->",
         QStringLiteral("<!--><a href=\"f1.html\">第一</a><!-- 尾 -->"),
         {{QStringLiteral("f1.html"), QStringLiteral("第一")}},
         QStringLiteral("第一")},
        {"empty comment <!--->",
         QStringLiteral("<!---><a href=\"f2.html\">第二</a><!-- 尾 -->"),
         {{QStringLiteral("f2.html"), QStringLiteral("第二")}},
         QStringLiteral("第二")},
        {"empty comment <!---->",
         QStringLiteral("<!----><a href=\"f3.html\">第三</a><!-- 尾 -->"),
         {{QStringLiteral("f3.html"), QStringLiteral("第三")}},
         QStringLiteral("第三")},
        {"comment closed by --!>",
         QStringLiteral("<!-- x --!><a href=\"f4.html\">第四</a><!-- 结束 -->"),
         {{QStringLiteral("f4.html"), QStringLiteral("第四")}},
         QStringLiteral("第四")},
        {"comment holding a link",
         QStringLiteral("<!-- <a href=\"no1.html\">旧</a> --><a href=\"f5.html\">第五</a>"),
         {{QStringLiteral("f5.html"), QStringLiteral("第五")}},
         QStringLiteral("第五")},
        {"textarea holding a tag and a comment's start",
         QStringLiteral("<textarea><a href=\"no2.html\">框</a><!--</textarea><a href=\"f6.html\">第六</a><!-- -->"),
         {{QStringLiteral("f6.html"), QStringLiteral("第六")}},
         QStringLiteral("<ahref=\"no2.html\">框</a><!--第六")},
        {"title holding a tag",
         QStringLiteral("<title><a href=\"no3.html\">题</a><!--</title><a href=\"f7.html\">第七</a><!-- -->"),
         {{QStringLiteral("f7.html"), QStringLiteral("第七")}},
         QStringLiteral("第七")},
        {"script and style holding links",
         QStringLiteral("<script>var a = \"</a><a href='no4.html'>\"; // <!--</script ><a href=\"f8.html\">第八</a>"
                        "<style>/* <a href=\"no5.html\">式</a> */</style>"),
         {{QStringLiteral("f8.html"), QStringLiteral("第八")}},
         QStringLiteral("第八")},
        {"unquoted attributes",
         QStringLiteral("<a class=l href=f9.html title=第九>第九</a>"),
         {{QStringLiteral("f9.html"), QStringLiteral("第九")}},
         QStringLiteral("第九")},
        {"single-quoted attributes holding quotes and >",
         QStringLiteral("<a title='他说\"好\" > 坏' href='f10.html'>第十</a>"),
         {{QStringLiteral("f10.html"), QStringLiteral("第十")}},
         QStringLiteral("第十")},
        {"attribute without a value",
         QStringLiteral("<a data-new href=\"f11.html\">第十一</a>"),
         {{QStringLiteral("f11.html"), QStringLiteral("第十一")}},
         QStringLiteral("第十一")},
        {"upper-case tags",
         QStringLiteral("<LI><A HREF=\"f12.html\">第十二</A></LI>"),
         {{QStringLiteral("f12.html"), QStringLiteral("第十二")}},
         QStringLiteral("第十二")},
        {"character references",
         QStringLiteral("<a href=\"f13.html?a=1&amp;b=2\">第&#21313;三 &lt;上&gt; &amp; 下</a>"),
         {{QStringLiteral("f13.html?a=1&b=2"), QStringLiteral("第十三 <上> & 下")}},
         QStringLiteral("第十三<上>&下")},
        {"an attribute without a value written twice",
         QStringLiteral("<a nowrap NOWRAP href=\"f15.html\">第十五</a>"),
         {{QStringLiteral("f15.html"), QStringLiteral("第十五")}},
         QStringLiteral("第十五")},
        {"named anchor that is a link",
         QStringLiteral("<a name=\"c14\" href=\"f14.html\">第十四</a>"),
         {{QStringLiteral("f14.html"), QStringLiteral("第十四")}},
         QStringLiteral("第十四")},
    };
}

// The values of an attribute of every tag of that name, as the parser reads the markup (both names lower case).
inline QStringList valuesOf(const QString& markup, QLatin1StringView tagName, QLatin1StringView attribute)
{
    QStringList values;
    for (const core::PageTag& tag : core::StartTags(markup))
        if (const core::PageAttribute* a = tag.attribute(attribute); tag.name == tagName && a)
            values << a->value;
    return values;
}

// The form with its links made pictures: "<a href=x.html>" becomes "<img src=x.jpg>", so the pictures a browser
// shows are the form's links (each address's ".html" as ".jpg").
inline QString asPictures(const Form& form)
{
    QString m = form.markup;
    m.replace(QStringLiteral("<a "), QStringLiteral("<img ")).replace(QStringLiteral("<A "), QStringLiteral("<IMG "));
    m.replace(QStringLiteral("href"), QStringLiteral("src")).replace(QStringLiteral("HREF"), QStringLiteral("SRC"));
    return m.replace(QStringLiteral(".html"), QStringLiteral(".jpg"));
}

} // namespace testsupport::markupforms
