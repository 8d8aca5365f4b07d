#include "core/webroutines.h"

#include "support/tempdatadir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace core;

namespace {

QString q(const char16_t* s)
{
    return QString::fromUtf16(s);
}

} // namespace

TEST(WebRoutines, BytesToTextNamesTheCharsetItUsed)
{
    const struct
    {
        const char* name;
        const char* used;
    } cases[] = {
        {"GB_2312", "gb2312"}, {"gb2312-80", "gb2312"}, {"GB2312_1980", "gb2312"}, {"GB2312", "GB2312"},
        {"gbk", "gbk"},        {"none", "big5"},        {"NONE", "big5"},          {"UTF8", "utf-8"},
        {"utf8mb4", "utf-8"},  {"utf-8", "utf-8"},      {"xyz", "gb2312"},         {"", "gb2312"},
        {"Big5", "Big5"},      {"x-gbk", "x-gbk"},
    };
    for (const auto& c : cases) {
        QString name = QString::fromLatin1(c.name);
        BytesToText(QByteArray("abc"), name, QStringLiteral("big5"));
        EXPECT_EQ(name, QString::fromLatin1(c.used)) << c.name;
    }
    QString name = QStringLiteral("xyz");
    EXPECT_EQ(BytesToText(QByteArray(), name), QString());
    EXPECT_EQ(name, QStringLiteral("xyz"));
}

TEST(WebRoutines, BytesToTextDecodesWhatTheWebSends)
{
    const struct
    {
        QByteArray bytes;
        const char* charset;
        QString expected;
    } cases[] = {
        {QByteArray("\x81\x40\xE9\x46", 4), "gb2312", q(u"丂镕")}, // GBK-only characters under a gb2312 label
        {QByteArray("\xA3\xA0", 2), "gb2312", QString(QChar(0xE5E5))},
        {QByteArray("\xA3\xA0", 2), "GBK", QString(QChar(0xE5E5))},
        {QByteArray("ab\xD6", 3), "gbk", QStringLiteral("ab") + QChar(0xFFFD)}, // truncated at the end
        {QByteArray("a\xFF\xFF"
                    "b",
                    4),
         "gb2312", QStringLiteral("a") + QChar(0xFFFD) + QChar(0xFFFD) + "b"},
        {QByteArray("\xA4\xA4\xA4\xE5", 4), "big5", q(u"中文")},
        {QByteArray("\xEF\xBB\xBF\xE4\xB8\xAD", 6), "utf-8", q(u"中")},
        {QByteArray("\xE4\xB8\xAD\xE4", 4), "UTF8", q(u"中") + QChar(0xFFFD)},
        {QByteArray("\xD6\xD0", 2), "no-such-set", q(u"中")},
    };
    for (const auto& c : cases) {
        QString name = QString::fromLatin1(c.charset);
        EXPECT_EQ(BytesToText(c.bytes, name), c.expected) << c.charset;
    }
}

TEST(WebRoutines, SaveBytesToFileReplacesWholeOrReportsFailure)
{
    testsupport::TempDataDir dir;
    const QString path = dir.file(QStringLiteral("a.bin"));
    EXPECT_TRUE(SaveBytesToFile(QByteArray("first version"), path));
    EXPECT_TRUE(SaveBytesToFile(QByteArray("2nd"), path));
    EXPECT_EQ(dir.read(QStringLiteral("a.bin")), QByteArray("2nd"));

    EXPECT_TRUE(SaveBytesToFile(QByteArray(), dir.file(QStringLiteral("empty.bin"))));
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("empty.bin"))));

    QString error;
    EXPECT_FALSE(SaveBytesToFile(QByteArray("x"), dir.file(QStringLiteral("missing/b.bin")), &error));
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    EXPECT_FALSE(SaveBytesToFile(QByteArray("x"), dir.file(QStringLiteral("sub")), &error));
    EXPECT_TRUE(QDir(dir.file(QStringLiteral("sub"))).exists());
}

TEST(WebRoutines, SplitPageUrl)
{
    const struct
    {
        const char* address;
        const char* root;
        const char* directory;
    } cases[] = {
        {"http://h/a/b.htm", "http://h/", "http://h/a"},
        {"http://h/a/b", "http://h/", "http://h/a/b"},
        {"http://h/a/", "http://h/", "http://h/a"},
        {"http://h/a/?page=2", "http://h/", "http://h/a"},
        {"http://h/a//b.htm", "http://h/", "http://h/a"},
        {"http://host", "http://host/", "http://host"},
        {"http://www.a.com", "http://www.a.com/", "http://www.a.com"},
        {"https://www.a.com", "https://www.a.com/", "https://www.a.com"},
        {"https://b.com/book/1/index.html", "https://b.com/", "https://b.com/book/1"},
        {"HTTPS://B.com/x/", "https://B.com/", "HTTPS://B.com/x"},
        {"http://a.com/go?u=https://b.com/x", "http://a.com/", "http://a.com/go?u=https://b.com/x"},
        {"/home/u/list.htm", "", "/home/u"},
    };
    for (const auto& c : cases) {
        QString root = QStringLiteral("old");
        QString directory = QStringLiteral("old");
        SplitPageUrl(QString::fromLatin1(c.address), root, directory);
        EXPECT_EQ(root, QString::fromLatin1(c.root)) << c.address;
        EXPECT_EQ(directory, QString::fromLatin1(c.directory)) << c.address;
    }
}

TEST(WebRoutines, PercentEncodingAndDecoding)
{
    EXPECT_EQ(UrlEncodeAnsi(q(u"中a")), QStringLiteral("%D6%D0%61"));
    EXPECT_EQ(UrlEncodeAnsi(QStringLiteral("\t %")), QStringLiteral("%09%20%25"));
    EXPECT_EQ(UrlEncodeDbcs(q(u"中a b")), QStringLiteral("%D6%D0a b"));
    EXPECT_EQ(UrlEncodeDbcs(QStringLiteral("100%&x")), QStringLiteral("100%25&x"));
    EXPECT_EQ(UrlEncodeUtf8(q(u"中a")), QStringLiteral("%E4%B8%ADa"));
    EXPECT_EQ(UrlEncodeUtf8(q(u"é")), QStringLiteral("%C3%A9"));
    EXPECT_EQ(UrlEncodeUtf8(QString::fromUcs4(U"\U0001F600", 1) + "/"), QStringLiteral("%F0%9F%98%80/"));

    const struct
    {
        const char16_t* in;
        const char16_t* out;
    } decodes[] = {
        {u"x%D6%D0y", u"x中y"},     {u"x%d6%d0y", u"x中y"}, {u"a%ZZ%QQb", u"a%ZZ%QQb"},
        {u"100%", u"100%"},         {u"%41%42", u"AB"},     {u"a%", u"a%"},
        {u"%D6%D0%", u"中%"},       {u"%%D6%D0", u"%中"},   {u"%D6", u"%D6"},
        {u"%25D6%25D0", u"%D6%D0"},
    };
    for (const auto& c : decodes)
        EXPECT_EQ(UrlDecode(q(c.in)), q(c.out)) << q(c.in).toStdString();
    EXPECT_EQ(UrlDecodeHex(QStringLiteral("%D6%D0")), q(u"中"));
    EXPECT_EQ(UrlDecodeHex(QStringLiteral("%ZZ%D0")), QStringLiteral("%ZZ%D0"));

    // The site file's values come back unchanged, whatever they hold.
    for (const QString& text : {q(u"起点 100% 中文网"), q(u"%D6%D0 literal"), q(u"a&b=c d")})
        EXPECT_EQ(UrlDecode(UrlEncodeDbcs(text)), text) << text.toStdString();
}

TEST(WebRoutines, HtmlDecodeAndEncode)
{
    const struct
    {
        const char16_t* in;
        const char16_t* out;
    } decodes[] = {
        {u"a&lt;br&gt;b", u"a\r\nb"},
        {u"&amp;quot;", u"&quot;"},
        {u"&amp;lt;", u"&lt;"},
        {u"&amp;#39;", u"'"},
        {u"&quot;x&quot;&nbsp;&#91;1&#93;&#13;&#10;&#183;", u"\"x\" [1]\r\n\u00B7"},
        {u"<BR><br/>&AMP;&#160;&copy;", u"<BR><br/>&AMP;&#160;&copy;"},
        {u"", u""},
    };
    for (const auto& c : decodes)
        EXPECT_EQ(HtmlDecode(q(c.in)), q(c.out)) << q(c.in).toStdString();

    EXPECT_EQ(HtmlEncode(QStringLiteral("a <b>")), QStringLiteral("a&nbsp;&lt;b&gt;"));
    EXPECT_EQ(HtmlEncode(QStringLiteral("x\r\ny")), QStringLiteral("x<br>\ny"));
    EXPECT_EQ(HtmlEncode(QStringLiteral("a&\"b")), QStringLiteral("a&\"b"));
    EXPECT_EQ(HtmlEncode(QString()), QString());
}
