#include "core/html/htmltree.h"
#include "core/html/markupscan.h"
#include "core/html/markuptext.h"

#include "qstringprinter.h"

#include <gtest/gtest.h>

#include <vector>

using core::TextSpan;

namespace {

// The spans of the parser's comment nodes in the text, found from the tree alone: what the scan must agree with.
QList<TextSpan> treeComments(const QString& text)
{
    const auto tree = core::HtmlTree::parse(text);
    QList<TextSpan> spans;
    std::vector<const GumboNode*> stack{tree->output->document};
    while (!stack.empty()) {
        const GumboNode* n = stack.back();
        stack.pop_back();
        if (n->type == GUMBO_NODE_COMMENT) {
            const QByteArray& b = tree->utf8;
            const qsizetype at = n->v.text.original_text.data - b.constData();
            const qsizetype from = QString::fromUtf8(b.left(at)).size();
            spans.append({from, from + QString::fromUtf8(b.mid(at, qsizetype(n->v.text.original_text.length))).size()});
        }
        const GumboVector* children = n->type == GUMBO_NODE_DOCUMENT ? &n->v.document.children
                                      : n->type == GUMBO_NODE_ELEMENT || n->type == GUMBO_NODE_TEMPLATE
                                          ? &n->v.element.children
                                          : nullptr;
        for (unsigned i = children ? children->length : 0; i-- > 0;)
            stack.push_back(static_cast<const GumboNode*>(children->data[i]));
    }
    std::sort(spans.begin(), spans.end(), [](const TextSpan& a, const TextSpan& b) { return a.from < b.from; });
    return spans;
}

QList<TextSpan> scannedComments(const QString& text, bool& exact)
{
    core::MarkupScan scan(text);
    core::MarkupScan::Token t;
    QList<TextSpan> spans;
    while (scan.next(t))
        if (t.kind == core::MarkupScan::Kind::Comment)
            spans.append({t.from, t.to});
    exact = scan.exact();
    return spans;
}

// Comments end where the parser ends them, and text that looks like markup inside a textarea, a title or a style
// stays text: the scan agrees with the parser's tree, or says it cannot tell (and the parser's answer is taken).
TEST(MarkupAsParsed, CommentsEndWhereTheParserEndsThem)
{
    const struct
    {
        const char* name;
        QString text;
        QString expected;
        bool exact;
    } cases[] = {
        {"early-closed comments", QStringLiteral("甲<!-->乙<!---->丙。丁<!-- x --!>戊<!--->己"),
         QStringLiteral("甲乙丙。丁戊己"), true},
        {"dashes", QStringLiteral("a<!-- - -- --->b<!----!>c<!-- --!- -->d"), QStringLiteral("abcd"), true},
        {"textarea holding a comment's start and a tag",
         QStringLiteral("<textarea><a href=x><!--</textarea>y<!-- -->z"),
         QStringLiteral("<textarea>&lt;a href=x&gt;&lt;!--</textarea>yz"), true},
        {"title holding a comment's start", QStringLiteral("<TITLE>t<!--</title >x-->y"),
         QStringLiteral("<TITLE>t&lt;!--</title >x-->y"), true},
        {"a script's text", QStringLiteral("<script>a = \"<!--\"; b = '<a href=s>'</script>b<!--c-->d"),
         QStringLiteral("<script>a = \"&lt;!--\"; b = '&lt;a href=s&gt;'</script>bd"), true},
        {"a script that a nested script keeps open",
         QStringLiteral("<script><!--<script></script><!--x--></script>w<!--v-->"),
         QStringLiteral("<script>&lt;!--&lt;script&gt;&lt;/script&gt;&lt;!--x--&gt;</script>w"), true},
        {"quoted values", QStringLiteral("<div title=\"<!--\" data-x='-->'>x</div><!---->"),
         QStringLiteral("<div title=\"<!--\" data-x='-->'>x</div>"), true},
        {"comments the parser makes of other markup", QStringLiteral("<?xml x?>a</ b>c<!x>d<!DOCTYPE html>e"),
         QStringLiteral("acd<!DOCTYPE html>e"), true},
        {"a comment left open", QStringLiteral("a<!-- b <a href=x>c</a>"), QStringLiteral("a"), true},
        {"a drawing", QStringLiteral("<svg><path d='M0'/><!--x--><use/></svg>y"),
         QStringLiteral("<svg><path d='M0'/><use/></svg>y"), true},
        {"a select that ignores a style's start", QStringLiteral("<select><style><!--</style>-->x</select>y"),
         QStringLiteral("<select><style>x</select>y"), false},
        {"CDATA in a drawing", QStringLiteral("<svg><![CDATA[<!--]]></svg><!--x-->y"),
         QStringLiteral("<svg><![CDATA[<!--]]></svg>y"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool exact = false;
        const QList<TextSpan> scanned = scannedComments(c.text, exact);
        EXPECT_EQ(exact, c.exact);
        if (exact) {
            EXPECT_EQ(scanned, treeComments(c.text));
        }
        EXPECT_EQ(core::MarkupAsParsed(c.text), c.expected);
    }
}

TEST(MarkupAsParsed, ScriptElementsAsTheParserEndsThem)
{
    const struct
    {
        const char* name;
        QString page;
        QStringList scripts;
    } cases[] = {
        {"end tags with blanks and capitals",
         QStringLiteral("<SCRIPT>a</script >b<script src=x.js></SCRIPT>c"),
         {QStringLiteral("<SCRIPT>a</script >"), QStringLiteral("<script src=x.js></SCRIPT>")}},
        {"no script in a comment or a textarea",
         QStringLiteral("<!-- <script>x</script> --><textarea><script></textarea><script>z</script>"),
         {QStringLiteral("<script>z</script>")}},
        {"kept open by a nested script",
         QStringLiteral("<script><!--<script></script>x--></script>w"),
         {QStringLiteral("<script><!--<script></script>x--></script>")}},
        {"to the page's end", QStringLiteral("a<script>b</scrip"), {QStringLiteral("<script>b</scrip")}},
        {"read by the parser past a select it cannot follow",
         QStringLiteral("<script>a</script><select><b>x</b></select><script>b</script >"),
         {QStringLiteral("<script>a</script>"), QStringLiteral("<script>b</script >")}},
        {"none", QStringLiteral("<scripts>x</scripts>"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList scripts;
        for (const TextSpan& s : core::ScriptElementSpans(c.page))
            scripts << c.page.mid(s.from, s.to - s.from);
        EXPECT_EQ(scripts, c.scripts);
    }
}

TEST(MarkupAsParsed, BaseAddressAndBody)
{
    EXPECT_EQ(core::FirstBaseHref(QStringLiteral("<!-- <base href=\"/old/\"> --><base target=_blank>"
                                                 "<BASE HREF='/新/?a=1&amp;b&copy=2'><base href=/later/>")),
              QStringLiteral("/新/?a=1&b&copy=2"));
    EXPECT_EQ(core::FirstBaseHref(QStringLiteral("<template><base href=/t/></template><p>x")), QString());
    EXPECT_EQ(core::FirstBaseHref(QStringLiteral("<select><b>x</b></select><base href=/s/>")), QStringLiteral("/s/"));

    // The head goes, whatever it holds; the body begins past its tag, or where the parser began it.
    EXPECT_EQ(core::PageBody(QStringLiteral("<html><head><title>搜索结果</title><meta name=description "
                                            "content=\"搜索结果\"><script>var b = \"<body>\";</script></head>"
                                            "<body class=x><p>搜索结果：甲</p></body></html>")),
              QStringLiteral("<p>搜索结果：甲</p></body></html>"));
    EXPECT_EQ(core::PageBody(QStringLiteral("<title>题</title><meta charset=gbk>\r\n  结果<b>乙</b>")),
              QStringLiteral("结果<b>乙</b>"));
    EXPECT_EQ(core::PageBody(QStringLiteral("<frameset><frame src=a></frameset>")),
              QStringLiteral("<frameset><frame src=a></frameset>"));
}

TEST(MarkupText, TextOfStretchesAsThePageShowsIt)
{
    const QString page = QStringLiteral("<td class=\"vcss\" title=\"a>b\">第一卷 <b>起</b>&amp;始<!-- 旧 -->"
                                        "<script>x</script></td><h3><a href=1>展开</a>卷二<br>下</h3>");
    const qsizetype first = page.indexOf(QStringLiteral("vcss")) + 4;
    const qsizetype second = page.indexOf(QStringLiteral("<h3>")) + 4;
    const QList<TextSpan> spans{{first, page.indexOf(QStringLiteral("</td>"))},
                                {second, page.indexOf(QStringLiteral("</h3>"))}};
    EXPECT_EQ(core::MarkupTexts(page, spans), QStringList({"第一卷 起&始", "展开卷二下"}));
    core::MarkupTextOptions options;
    options.leaveOutLinks = true;
    options.lineBreaks = true;
    EXPECT_EQ(core::MarkupTexts(page, spans, options), QStringList({"第一卷 起&始", "卷二\r\n下"}));

    // Without its page: a piece that begins inside a tag.
    EXPECT_EQ(core::MarkupText(QStringLiteral("vcss\" title='a>b'>第一卷 <b>起</b>&amp;始<")),
              QStringLiteral("第一卷 起&始<"));
    EXPECT_EQ(core::MarkupText(QStringLiteral("张三<style>p{}</style><!-- > --><span title=\"a>b\">&nbsp;李</span>")),
              QStringLiteral("张三\u00A0李"));

    EXPECT_EQ(core::DecodeAttributeValue(QStringLiteral("a&amp;b&copy=1&copy;&#x4E00;&notit;\r\nz")),
              QStringLiteral("a&b&copy=1©一&notit;\nz"));
}

} // namespace

// Start tags, comments, shown text and the marked body, read by the scan and, where it cannot tell (a select holding
// more than options, a CDATA section in a drawing), by the tree: both give the same answer.
TEST(MarkupText, TagsCommentsAndTextAsTheParserReadsThemByScanAndByTree)
{
    const QString plain = "<!--><p title='a > b' Class=x>甲&amp;乙</p><!-- <img src=no.jpg> --!>"
                          "<textarea><img src=no2.jpg></textarea><IMG SRC=\"p&amp;q.jpg\" alt/>"
                          "<title><!--BookContent Start--></title><!--BookContent Start-->丙<!--BookContent End-->";
    for (const QString& tail : {QString(), QStringLiteral("<select><option>丁</option><div>戊</div></select>"),
                                QStringLiteral("<svg><![CDATA[己]]></svg>")}) {
        const QString page = plain + tail;
        SCOPED_TRACE(tail.toStdString());
        const QList<core::PageTag> tags = core::StartTags(page);
        QStringList read;
        for (const core::PageTag& tag : tags) {
            QString t = tag.name + (tag.selfClosing ? "/" : "");
            for (const core::PageAttribute& a : tag.attributes)
                t += ' ' + a.name + '=' + a.value + '@' + page.sliced(a.span.from, a.span.to - a.span.from);
            read << t;
            EXPECT_TRUE(page.sliced(tag.span.from).startsWith('<' + tag.name, Qt::CaseInsensitive)) << qPrintable(t);
        }
        EXPECT_EQ(read.mid(0, 4), QStringList({"p title=a > b@a > b class=x@x", "textarea",
                                               "img/ src=p&q.jpg@p&amp;q.jpg alt=@", "title"}));
        QStringList comments;
        for (const core::TextSpan& c : core::CommentSpans(page))
            comments << page.sliced(c.from, c.to - c.from);
        EXPECT_EQ(comments.mid(0, 4), QStringList({"<!-->", "<!-- <img src=no.jpg> --!>", "<!--BookContent Start-->",
                                                   "<!--BookContent End-->"}));
        QString shown;
        for (const core::ShownPiece& p : core::ShownTextPieces(page))
            shown += page.sliced(p.span.from, p.span.to - p.span.from) + (p.owner >= 0 ? "#" : "");
        EXPECT_TRUE(shown.startsWith("甲&amp;乙<img src=no2.jpg>#丙")) << qPrintable(shown);
        const std::optional<core::TextSpan> body = core::MarkedBody(page);
        ASSERT_TRUE(body.has_value());
        EXPECT_EQ(page.sliced(body->from, body->to - body->from), "丙");
    }
}
