// Picture to text over a chapter page on a temporary data folder, with a stand-in recogniser, and the recognition
// helper itself on a picture of printed Chinese (the window tests run it from 图片→文字 on a rendered picture).
#include "editor/ocrprocess.h"
#include "editor/picturetotext.h"

#include "core/storage/fileroutines.h"
#include "core/messagesink.h"
#include "core/programcontext.h"
#include "support/tempdatadir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <optional>

using editor::PictureToText;

class PictureToTextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ctx = std::make_unique<core::ProgramContext>(home.path());
        ctx->setMessageSink(&sink);
    }
    QString page(const QString& body) const
    {
        return "<html><head><meta charset=gb2312></head><body>" + body + "</body></html>";
    }
    void picture(const QString& name, const QByteArray& bytes = "GIF89a....") const
    {
        home.write("chm/000012/" + name, bytes);
    }
    QByteArray pageBytes() const { return home.read("chm/000012/7.htm"); }

    testsupport::TempDataDir home;
    core::RecordingMessageSink sink;
    std::unique_ptr<core::ProgramContext> ctx;
    QStringList seen;
};

TEST_F(PictureToTextTest, ReplacesEachShownPictureByItsEncodedText)
{
    picture("000012_7_1.gif");
    picture("000012_7_2.gif", QByteArray()); // empty: skipped
    picture("000012_7_3.jpg");
    picture("000099_7_4.gif");  // named for another novel: the chapter came from there, and its page shows it
    picture("000012_7b_1.gif"); // a background: no text to recognise
    picture("000012_7_9.gif");  // named for the chapter, but its page does not show it
    const QString body = "<p>前</p><img src=\"000012_7_1.gif\" border=0><img src='000012_7_2.gif'>"
                         "<IMG SRC=000012_7_3.jpg><img src=\"000099_7_4.gif\"><img src=\"000012_7_1.gif\">"
                         "<img src=\"000012_7_../../x.gif\"><td background=000012_7b_1.gif><p>后</p>";
    ASSERT_TRUE(core::WriteTextFile(page(body), home.file("chm/000012/7.htm")));
    PictureToText ocr(*ctx);
    const QStringList pictures = ocr.pictures(page(body), "000012", 7);
    QStringList names;
    for (const QString& p : pictures)
        names << QFileInfo(p).fileName();
    EXPECT_EQ(names, (QStringList{"000012_7_1.gif", "000012_7_3.jpg", "000099_7_4.gif", "000012_7_1.gif"}));

    int n = 0;
    ocr.recognise = [&](const QString& path, QString& text) {
        seen << QFileInfo(path).fileName();
        text = QStringLiteral("第%1行<b>&\r\n镕𠀀").arg(++n);
        return true;
    };
    EXPECT_EQ(ocr.run("000012", 7), PictureToText::Result::Done);
    EXPECT_EQ(seen, names);
    EXPECT_TRUE(sink.messages.isEmpty());
    const QString written = core::ReadTextFile(home.file("chm/000012/7.htm"));
    EXPECT_EQ(written, page("<p>前</p>第1行&lt;b&gt;&amp;<br>镕&#131072;<img src='000012_7_2.gif'>"
                            "第2行&lt;b&gt;&amp;<br>镕&#131072;第3行&lt;b&gt;&amp;<br>镕&#131072;"
                            "第4行&lt;b&gt;&amp;<br>镕&#131072;<img src=\"000012_7_../../x.gif\">"
                            "<td background=000012_7b_1.gif><p>后</p>"));
}

TEST_F(PictureToTextTest, AFailureOrNoPictureLeavesThePageAsItWas)
{
    picture("000012_7_1.gif");
    picture("000012_7_2.gif");
    picture("000012_7_3.gif");
    const QString body = "<img src=000012_7_1.gif><img src=000012_7_2.gif><img src=000012_7_3.gif>";
    ASSERT_TRUE(core::WriteTextFile(page(body), home.file("chm/000012/7.htm")));
    const QByteArray before = pageBytes();
    PictureToText ocr(*ctx);
    ocr.recognise = [&](const QString& path, QString& text) {
        text = "字";
        return !path.endsWith("_2.gif");
    };
    EXPECT_EQ(ocr.run("000012", 7), PictureToText::Result::Failed);
    EXPECT_EQ(sink.messages, QStringList{"识别错误，需要安装tesseract-ocr-chi-sim"});
    EXPECT_EQ(pageBytes(), before);

    sink.messages.clear();
    EXPECT_EQ(ocr.run("000012", 9), PictureToText::Result::NoPictures); // no page at all
    ASSERT_TRUE(core::WriteTextFile(page("<img src=000012_7_9.gif>"), home.file("chm/000012/7.htm")));
    EXPECT_EQ(ocr.run("000012", 7), PictureToText::Result::NoPictures); // not downloaded
    EXPECT_EQ(sink.messages, QStringList(2, "本章没有相应的图片或者没有下载到本地"));
    EXPECT_FALSE(core::FileExists(home.file("chm/000012/9.htm")));
}

TEST_F(PictureToTextTest, TheEngineFailsOnAPictureItCannotReadOrAMissingLanguage)
{
    picture("000012_7_1.gif", "not a picture at all");
    ASSERT_TRUE(core::WriteTextFile(page("<img src=000012_7_1.gif>"), home.file("chm/000012/7.htm")));
    const QByteArray before = pageBytes();
    PictureToText ocr(*ctx);
    // The engine is there: the picture is named, no installation asked for.
    EXPECT_EQ(ocr.run("000012", 7), PictureToText::Result::Unreadable);
    EXPECT_EQ(sink.messages, QStringList{"图片无法读取：000012_7_1.gif\n本章没有改动"});
    EXPECT_EQ(pageBytes(), before);

    editor::OcrProcess engine;
    engine.language = "no_such_language";
    QString text, error;
    EXPECT_FALSE(engine.recognise(home.file("chm/000012/000012_7_1.gif"), text, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(engine.failure(), editor::OcrProcess::Failure::NotInstalled);
}

namespace {

// Sets (nullptr: unsets) a variable of this process's environment, which a child started meanwhile inherits, and puts
// the earlier value back at its end.
class EnvironmentVariable
{
public:
    EnvironmentVariable(const char* name, const char* value) : name_(name)
    {
        if (qEnvironmentVariableIsSet(name))
            saved_ = qgetenv(name);
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~EnvironmentVariable()
    {
        if (saved_)
            qputenv(name_, *saved_);
        else
            qunsetenv(name_);
    }
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

private:
    const char* name_;
    std::optional<QByteArray> saved_;
};

} // namespace

// The helper reads a picture on one thread, whatever the user's environment asks of the engine (nothing, or many
// threads): the engine's OpenMP workers spin while they wait for one another, and beside a busy machine they took
// the processors from everything on the screen, a picture of a second then taking minutes. The threads the engine
// started stay in the helper until it ends, so its tasks after a picture show how many read it.
TEST_F(PictureToTextTest, TheHelperReadsOnOneThreadWhateverTheEnvironmentAsks)
{
    struct Case
    {
        const char* threadLimit;
        const char* threads;
    };
    for (const Case& c : {Case{nullptr, nullptr}, Case{"8", "8"}}) {
        const EnvironmentVariable limit("OMP_THREAD_LIMIT", c.threadLimit);
        const EnvironmentVariable threads("OMP_NUM_THREADS", c.threads);
        SCOPED_TRACE(c.threads ? c.threads : "nothing asked");
        editor::OcrProcess engine;
        QString text, error;
        ASSERT_TRUE(engine.recognise(testsupport::fixturePath("pictures/printed-chinese.png"), text, &error))
            << qPrintable(error);
        EXPECT_EQ(text, "天下第一章节内容\n春风又绿江南岸");
        const qint64 helper = engine.helperId();
        ASSERT_GT(helper, 0);
        QFile environ(QStringLiteral("/proc/%1/environ").arg(helper));
        ASSERT_TRUE(environ.open(QIODevice::ReadOnly));
        const QList<QByteArray> variables = environ.readAll().split('\0');
        EXPECT_TRUE(variables.contains("OMP_THREAD_LIMIT=1"));
        EXPECT_EQ(QDir(QStringLiteral("/proc/%1/task").arg(helper)).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                  QStringList{QString::number(helper)});
    }
}

// A recogniser that reads nothing on a picture: the picture is named and the page stays, whatever the others gave.
TEST_F(PictureToTextTest, APictureWithoutTextIsNamedAndThePageStays)
{
    picture("000012_7_1.gif");
    picture("000012_7_2.gif");
    ASSERT_TRUE(core::WriteTextFile(page("<img src=000012_7_1.gif><img src=000012_7_2.gif>"),
                                    home.file("chm/000012/7.htm")));
    const QByteArray before = pageBytes();
    PictureToText ocr(*ctx);
    ocr.recognise = [](const QString& path, QString& text) {
        text = path.endsWith("_2.gif") ? " \n " : "字";
        return true;
    };
    EXPECT_EQ(ocr.run("000012", 7), PictureToText::Result::NoText);
    EXPECT_EQ(sink.messages, QStringList{"图片中没有识别出文字：000012_7_2.gif\n本章没有改动"});
    EXPECT_EQ(pageBytes(), before);
}

TEST_F(PictureToTextTest, AUnicodePageStaysUnicode)
{
    picture("000012_7_1.gif");
    ASSERT_TRUE(core::WriteTextFileUnicode(page("<img src=000012_7_1.gif>"), home.file("chm/000012/7.htm")));
    PictureToText ocr(*ctx);
    ocr.recognise = [](const QString&, QString& text) {
        text = "𠀀";
        return true;
    };
    EXPECT_EQ(ocr.run("000012", 7), PictureToText::Result::Done);
    EXPECT_TRUE(core::IsUnicodeFile(home.file("chm/000012/7.htm")));
    // Written back as UTF-16, it names that form.
    EXPECT_EQ(core::ReadTextFileUnicode(home.file("chm/000012/7.htm")),
              page("𠀀").replace("charset=gb2312", "charset=utf-16"));
}
