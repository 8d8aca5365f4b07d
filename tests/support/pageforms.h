// One small novel whose chapters are stored in every form the program stores a chapter page in: GBK declared and
// undeclared, UTF-16 LE with its mark, UTF-8 declared, with its mark, and bare, and a page the program converted to
// traditional itself. Every page is made by the program's own writers: the chapter writer of the download and the
// page writer over the shipped chapter template, and 转换为繁体中文(Big5)码 for the traditional one. A test runs a
// command over these chapters and checks each page with `StoredAs`: its bytes are exactly the page as made, in its
// form, with the new body and title the command should have given it, so the form, the text and the program's
// markup are checked in one comparison.
//
// Header-only; a test that includes it links `download`, `reading` and `mainwindow` (the converter runs over a
// window state of its own).
#pragma once

#include "core/storage/dbaccess.h"
#include "core/storage/fileroutines.h"
#include "core/html/pagetitle.h"
#include "core/storage/recordset.h"
#include "core/programcontext.h"
#include "core/text/stringroutines.h"
#include "core/text/webroutines.h"
#include "download/chapterpagewriter.h"
#include "download/pagetemplates.h"
#include "mainwindow/bookwindow.h"
#include "reading/chapterconverter.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace testsupport::pageforms {

enum class Kind { GbkDeclared, GbkUndeclared, Utf16, Utf8Declared, Utf8Bom, Utf8Undeclared, Traditional };

inline constexpr Kind kKinds[] = {Kind::GbkDeclared, Kind::GbkUndeclared,  Kind::Utf16,      Kind::Utf8Declared,
                                  Kind::Utf8Bom,     Kind::Utf8Undeclared, Kind::Traditional};

inline const char* kindName(Kind kind)
{
    switch (kind) {
    case Kind::GbkDeclared:
        return "GBK, declared (as the download writes it)";
    case Kind::GbkUndeclared:
        return "GBK, undeclared";
    case Kind::Utf16:
        return "UTF-16 LE with its mark";
    case Kind::Utf8Declared:
        return "UTF-8, declared";
    case Kind::Utf8Bom:
        return "UTF-8 with its mark, undeclared";
    case Kind::Utf8Undeclared:
        return "UTF-8, undeclared";
    case Kind::Traditional:
        return "traditional, converted by 转换为繁体中文(Big5)码";
    }
    return "";
}

inline const QString kStart = QStringLiteral("<!--BookContent Start-->");
inline const QString kEnd = QStringLiteral("<!--BookContent End-->");

// The body between the markers; a null string when the page has no start marker or no end marker after it.
inline QString bodyOf(const QString& page)
{
    const qsizetype start = page.indexOf(kStart);
    const qsizetype end = start < 0 ? -1 : page.indexOf(kEnd, start + kStart.size());
    return end < 0 ? QString() : page.mid(start + kStart.size(), end - start - kStart.size());
}

// The page with the body between its markers replaced and every title element that showed `oldTitle` showing
// `newTitle` (both as the page holds them, HTML-encoded): what a command that changes only these should leave.
inline QString withBodyAndTitle(const QString& page, const QString& body, const QString& oldTitle,
                                const QString& newTitle)
{
    const qsizetype start = page.indexOf(kStart) + kStart.size();
    const qsizetype end = page.indexOf(kEnd, start);
    QString out = page.left(start) + body + page.mid(end);
    if (oldTitle != newTitle) {
        // Only where a title element shows it: ">" title "<" never stands in the body of these chapters.
        out.replace(QLatin1Char('>') + oldTitle + QStringLiteral("</"),
                    QLatin1Char('>') + newTitle + QStringLiteral("</"));
    }
    return out;
}

// The body each chapter gets: markup, entities, a line break, a character beyond GB2312 (镕), characters that
// differ in traditional, a heading "第十章" inside for a split by the default expression, more than 100 characters
// for a split by length. It never holds the chapter's title.
inline QString bodyFor(int n)
{
    return QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;天下之事，说来话长，发展至今已有%1年。镕铸&amp;&lt;乾坤，"
                          "这一回讲的是山中的故事。<br><br>\r\n&nbsp;&nbsp;&nbsp;&nbsp;风雨过后，天色渐明，众人"
                          "各自归去。<br>\r\n第十章 下卷<br>\r\n&nbsp;&nbsp;&nbsp;&nbsp;后来的事，留待下回再说"
                          "与诸位听众知晓，门前的树又长高了%1尺。<br>")
        .arg(n);
}

struct Chapter
{
    Kind kind = Kind::GbkDeclared;
    const char* what = "";
    core::PageForm form = core::PageForm::Gbk; // the form the page is stored in
    qint64 id = 0;
    QString title; // the row's title
    QString
        shownTitle;   // the title as the page's title elements hold it (HTML-encoded; converted on a traditional page)
    QString body;     // the text between the markers, as the page holds it
    QByteArray bytes; // the page as made
    QString path;

    QString page() const { return core::DecodePage(bytes); }
    // The page as made, with another body and title: what a command that changed just these must have written.
    QString pageWith(const QString& newBody, const QString& newShownTitle) const
    {
        return withBodyAndTitle(page(), newBody, shownTitle, newShownTitle);
    }
    QString pageWith(const QString& newBody) const { return pageWith(newBody, shownTitle); }
};

// Whether a page that declares `declared` names the form it is stored in: the GB family for GBK, UTF-8 for both UTF-8
// forms, UTF-16 (or big5, the program's traditional pages, whose mark tells how to read them) for UTF-16.
inline bool declaresForm(const QString& declared, core::PageForm form)
{
    const QString d = declared.toLower();
    switch (form) {
    case core::PageForm::Gbk:
        return d == "gb2312" || d == "gbk" || d == "gb18030";
    case core::PageForm::Utf8:
    case core::PageForm::Utf8Bom:
        return d == "utf-8" || d == "utf8";
    case core::PageForm::Utf16Le:
        return d.startsWith("utf-16") || d == "big5";
    }
    return false;
}

// The bytes of the file are exactly `expected` in `form`, and the page names that form where it declares a charset;
// the failure names the chapter and shows the page as read.
inline ::testing::AssertionResult StoredAs(const QString& path, core::PageForm form, const QString& expected)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ::testing::AssertionFailure() << "no page " << path.toStdString();
    const QByteArray bytes = file.readAll();
    if (bytes == core::EncodePage(expected, form)) {
        const QString declared = core::DeclaredPageCharset(core::DecodePage(bytes));
        if (declared.isEmpty() || declaresForm(declared, form))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the page declares " << declared.toStdString()
                                             << ", not the form it is stored in";
    }
    core::PageForm read = core::PageForm::Gbk;
    const QString text = core::DecodePage(bytes, &read);
    auto name = [](core::PageForm f) {
        switch (f) {
        case core::PageForm::Gbk:
            return "GBK";
        case core::PageForm::Utf16Le:
            return "UTF-16";
        case core::PageForm::Utf8:
            return "UTF-8";
        case core::PageForm::Utf8Bom:
            return "UTF-8 with mark";
        }
        return "";
    };
    return ::testing::AssertionFailure() << "stored as " << name(read) << ", expected " << name(form) << "\n--- read:\n"
                                         << text.toStdString() << "\n--- expected:\n"
                                         << expected.toStdString();
}

class Novel
{
public:
    // Makes the novel (its row when it has none, under `category`) with one chapter per form, appended to the
    // chapters it has, in kKinds order, the n-th with the body `body(n)` (bodyFor unless given). The database of ctx
    // must be open; ctx's chapter template becomes the shipped one of the default style, as the program starts with.
    Novel(core::ProgramContext& ctx, const QString& novelId = QStringLiteral("000151"),
          const QString& name = QStringLiteral("天下"), const QVariant& category = QVariant(),
          QString (*body)(int) = bodyFor)
        : id(novelId), body_(body)
    {
        make(ctx, name, category);
    }

    const Chapter& operator[](Kind kind) const
    {
        for (const Chapter& c : chapters)
            if (c.kind == kind)
                return c;
        static const Chapter none{};
        return none;
    }

    QString id;
    QList<Chapter> chapters; // in display order
    bool ok = false;         // every page was made (the constructor also fails the test otherwise)

private:
    QString (*body_)(int) = bodyFor;
    void make(core::ProgramContext& ctx, const QString& name, const QVariant& category)
    {
        core::Recordset rs;
        if (!rs.open(ctx.DBConnection, QStringLiteral("select count(*) from book_novel where NovelID=?"), {id}) ||
            rs.field(0).toInt() == 0) {
            ASSERT_TRUE(core::ExecuteSQL(ctx.DBConnection,
                                         QStringLiteral("insert into book_novel (NovelID, NovelName, LB, bIsEnd, "
                                                        "Displayorder) values (?, ?, ?, '0', 1)"),
                                         {id, name, category}));
        }
        ASSERT_TRUE(QDir().mkpath(ctx.theDir + QStringLiteral("chm/") + id));
        ctx.ArticleTemplate = download::PageTemplates::ReadModelTemplate(QStringLiteral("vbArticle1.htm"));
        ASSERT_TRUE(ctx.ArticleTemplate.contains(QStringLiteral("[[Content]]")));
        static const QRegularExpression declaration(QStringLiteral("<meta[^>]*charset[^>]*>\\r?\\n?"),
                                                    QRegularExpression::CaseInsensitiveOption);
        QString undeclared = ctx.ArticleTemplate;
        undeclared.remove(declaration);
        ASSERT_NE(undeclared, ctx.ArticleTemplate);
        const QString utf8Declared =
            QString(ctx.ArticleTemplate).replace(QStringLiteral("charset=gb2312"), QStringLiteral("charset=utf-8"));
        const QString savedCharset = ctx.settings.charset;
        ctx.settings.charset = QStringLiteral("gb2312");

        download::ChapterPageWriter writer(ctx);
        int n = 0;
        for (Kind kind : kKinds) {
            ++n;
            Chapter c;
            c.kind = kind;
            c.what = kindName(kind);
            c.title = QStringLiteral("第%1章 开始<%1>").arg(n);
            const core::SqlStatus st = core::ExecuteSQL(
                ctx.DBConnection,
                QStringLiteral("insert into book_novelcontent (NovelID, Title, ComeFrom, DownDate, DownTime, bIsRead, "
                               "displayorder, WordNums) values (?, ?, ?, '2024-05-01', '09:07:33', '0', "
                               "(select count(*) + 1 from book_novelcontent where NovelID = ?), ?)"),
                {id, c.title, QStringLiteral("http://fixture.example/%1/%2.htm").arg(id).arg(n), id,
                 qint64(body_(n).size())});
            ASSERT_TRUE(st.ok) << st.error.toStdString();
            c.id = st.insertId;
            c.path = writer.chapterFilePath(id, c.id);
            const QString body = body_(n);
            QString novel = id;
            QString charset;
            auto page = [&](const QString& model) {
                return download::ChapterPageWriter::wrapChapter(model, body, c.title);
            };
            QString error;
            bool written = false;
            switch (kind) {
            case Kind::GbkDeclared:
            case Kind::Traditional:
                written = writer.WriteNovelFile(c.id, body, c.title, novel, charset);
                error = writer.error();
                break;
            case Kind::Utf16:
                // As the writer stores a page it is handed for a Big5 page: UTF-16 with its mark, declared big5.
                charset = QStringLiteral("big5");
                written = writer.WriteNovelFile(c.id, body, c.title, novel, charset);
                error = writer.error();
                break;
            case Kind::GbkUndeclared:
                written = core::WritePageFile(page(undeclared), c.path, core::PageForm::Gbk, &error);
                break;
            case Kind::Utf8Declared:
                written = core::WritePageFile(page(utf8Declared), c.path, core::PageForm::Utf8, &error);
                break;
            case Kind::Utf8Bom:
                written = core::WritePageFile(page(undeclared), c.path, core::PageForm::Utf8Bom, &error);
                break;
            case Kind::Utf8Undeclared:
                written = core::WritePageFile(page(undeclared), c.path, core::PageForm::Utf8, &error);
                break;
            }
            ASSERT_TRUE(written) << c.what << ": " << error.toStdString();
            chapters << c;
        }
        ctx.settings.charset = savedCharset;
        convertToTraditional(ctx);
        for (Chapter& c : chapters) {
            QFile file(c.path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.what;
            c.bytes = file.readAll();
            const QString text = core::DecodePage(c.bytes, &c.form);
            c.body = bodyOf(text);
            ASSERT_FALSE(c.body.isNull()) << c.what;
            static const QRegularExpression titleElement(QStringLiteral("<title>([^<]*)</title>"));
            c.shownTitle = titleElement.match(text).captured(1);
            ASSERT_FALSE(c.shownTitle.isEmpty()) << c.what;
        }
        const core::PageForm expected[] = {core::PageForm::Gbk,    core::PageForm::Gbk,     core::PageForm::Utf16Le,
                                           core::PageForm::Utf8,   core::PageForm::Utf8Bom, core::PageForm::Utf8,
                                           core::PageForm::Utf16Le};
        for (qsizetype i = 0; i < chapters.size(); ++i)
            ASSERT_EQ(chapters[i].form, expected[i]) << chapters[i].what;
        if (body_ == bodyFor) {
            ASSERT_NE((*this)[Kind::Traditional].body, bodyFor(int(chapters.size())));
        }
        ok = true;
    }

    // 转换为繁体中文(Big5)码 over the traditional chapter alone, as the menu runs it on the selected rows.
    void convertToTraditional(core::ProgramContext& ctx)
    {
        mainwindow::BookWindow book(ctx);
        ASSERT_TRUE(book.FillNavTree());
        const int node = book.tree().indexOfKey(QStringLiteral("栏目") + id);
        ASSERT_GT(node, 0);
        book.tree().select(node);
        book.CurNodeIndex = -1;
        book.tvwBar_NodeClick(node);
        const qint64 traditional = (*this)[Kind::Traditional].id;
        int position = 0;
        for (int p = 1; p <= book.list().count(); ++p)
            if (book.chapterIdAt(p) == traditional)
                position = p;
        ASSERT_GT(position, 0);
        book.clearListSelection();
        book.selectRow(position, true);
        book.setCurrentRow(position);
        reading::ChapterConverter::ConvertChapters(book, reading::ChapterConverter::ToBig5);
    }
};

} // namespace testsupport::pageforms
