#include "core/storage/fileroutines.h"
#include "core/messagesink.h"
#include "core/text/pagewordsearch.h"
#include "core/system/shell.h"
#include "core/storage/stagedfile.h"
#include "core/library/startupsweep.h"
#include "support/byteforms.h"
#include "support/hardtexts.h"
#include "support/tempdatadir.h"

#include <QDir>
#include <QTemporaryDir>
#include <QFile>
#include <QUrl>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace core;
using testsupport::TempDataDir;

namespace {

TEST(TextFiles, ReadingMissingEmptyAndUnicodeFiles)
{
    TempDataDir dir;
    dir.write(QStringLiteral("empty.txt"), QByteArray());
    dir.write(QStringLiteral("u.txt"), QByteArray("\xFF\xFE\x41\x00", 4));
    dir.write(QStringLiteral("be.txt"), QByteArray("\xFE\xFF\x00\x41", 4));
    dir.write(QStringLiteral("u8.txt"), QByteArray("\xEF\xBB\xBF\x41"));
    dir.write(QStringLiteral("one.txt"), QByteArray("\xFF"));
    EXPECT_EQ(ReadTextFile(dir.file(QStringLiteral("missing.txt"))), QString());
    EXPECT_EQ(ReadTextFile(dir.file(QStringLiteral("empty.txt"))), QString());
    EXPECT_EQ(ReadTextFileUnicode(dir.file(QStringLiteral("u.txt"))), QStringLiteral("A"));
    EXPECT_TRUE(IsUnicodeFile(dir.file(QStringLiteral("u.txt"))));
    for (const char* name : {"be.txt", "u8.txt", "one.txt", "empty.txt", "missing.txt"})
        EXPECT_FALSE(IsUnicodeFile(dir.file(QLatin1String(name)))) << name;
    EXPECT_FALSE(IsUnicodeFile(dir.path())); // a folder
}

TEST(TextFiles, WritesReplaceWholeFilesAndKeepWhatGbkLacksWhereTheFormatAllows)
{
    TempDataDir dir;
    const QString txt = dir.file(QStringLiteral("a.txt"));
    const QString htm = dir.file(QStringLiteral("a.htm"));
    dir.write(QStringLiteral("a.txt"), QByteArray(100, 'x'));
    ASSERT_TRUE(WriteTextFile(QStringLiteral("中ก\r\n"), txt));
    EXPECT_EQ(dir.read(QStringLiteral("a.txt")), charset::toGbk(QStringLiteral("中?\r\n")));
    ASSERT_TRUE(WriteTextFile(QStringLiteral("<p>中ก</p>"), htm));
    EXPECT_EQ(ReadTextFile(htm), QStringLiteral("<p>中&#3585;</p>"));

    ASSERT_TRUE(WriteTextFileUnicode(QStringLiteral("中ก𝄞"), txt));
    EXPECT_TRUE(IsUnicodeFile(txt));
    EXPECT_EQ(ReadTextFileUnicode(txt), QStringLiteral("中ก𝄞"));

    QString error;
    EXPECT_FALSE(WriteTextFile(QStringLiteral("x"), dir.file(QStringLiteral("no/such/folder.txt")), &error));
    EXPECT_FALSE(error.isEmpty());
    // A failed write leaves the old file whole.
    EXPECT_FALSE(WriteTextFile(QStringLiteral("x"), dir.path(), &error));
    EXPECT_TRUE(QFileInfo(dir.path()).isDir());
}

TEST(TextFiles, PagesAreWrittenInTheCharsetTheyDeclare)
{
    // 镕 is GBK only (not GB2312), 😀 is in neither: a reader decoding by the declaration gets the text back.
    const QString text = QStringLiteral("进度：第3章 镕 😀 &amp;");
    struct Case
    {
        const char* head;
        const char* charset; // to decode with; "" for a UTF-8 file with its byte-order mark
        const char* back;    // the text as decoded
    } cases[] = {
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">", "gb2312",
         "进度：第3章 镕 &#128512; &amp;"},
        {"<meta charset='utf-8'>", "utf-8", "进度：第3章 镕 😀 &amp;"},
        {"<meta charset=big5>", "big5", "&#36827;度：第3章 &#38229; &#128512; &amp;"},
        {"<title>no declaration</title>", "", "进度：第3章 镕 😀 &amp;"},
        {"<meta charset=utf-16>", "utf-16", "进度：第3章 镕 😀 &amp;"},
    };
    TempDataDir dir;
    for (const Case& c : cases) {
        const QString page = QStringLiteral("<html><head>") + QString::fromUtf8(c.head) + QStringLiteral("</head><body>") +
                             text + QStringLiteral("</body></html>");
        ASSERT_TRUE(WriteHtmlPage(page, dir.file(QStringLiteral("p.htm")))) << c.head;
        const QByteArray bytes = dir.read(QStringLiteral("p.htm"));
        EXPECT_EQ(DeclaredPageCharset(page), QString::fromLatin1(c.charset)) << c.head;
        const QString decoded = *c.charset ? charset::decode(bytes, QLatin1String(c.charset))
                                           : (bytes.startsWith("\xEF\xBB\xBF") ? QString::fromUtf8(bytes.mid(3)) : QString());
        EXPECT_TRUE(decoded.contains(QString::fromUtf8(c.back))) << c.head << " " << decoded.toStdString();
        if (QByteArray(c.charset) == "utf-16") {
            EXPECT_TRUE(bytes.startsWith("\xFF\xFE")) << "a UTF-16 page is read by its mark";
        }
    }
}

// A stored page is read by the one decision, in every byte form, and written back in its form declaring that form:
// read again, it gives the same text (a foreign Big5 page comes back as GBK declaring gb2312).
TEST(TextFiles, GbFilesAndPagesHoldEveryCharacterWhateverTheMix)
{
    namespace hard = testsupport::hardtexts;
    TempDataDir dir;
    for (const hard::Text& row : hard::texts()) {
        SCOPED_TRACE(row.name);
        const QString& text = row.text;
        // Markup files keep what GBK lacks as entities, plain text as one "?" a character.
        ASSERT_TRUE(WriteTextFile(text, dir.file("list.xml")));
        ASSERT_EQ(hard::readBack(dir.read("list.xml")), text);
        ASSERT_TRUE(WriteTextFile(text, dir.file("book.txt")));
        EXPECT_EQ(ReadTextFile(dir.file("book.txt")), hard::withQuestionMarks(text));
        // A page declaring GB, written as it declares, as a stored chapter, and encoded for an e-book.
        const QString page = QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                                            "charset=gb2312\"></head><body>") +
                             text + QStringLiteral("</body></html>");
        ASSERT_TRUE(WriteHtmlPage(page, dir.file("page.htm")));
        EXPECT_EQ(hard::readBack(dir.read("page.htm")), page);
        ASSERT_TRUE(WritePageFile(page, dir.file("1.htm"), PageForm::Gbk));
        PageForm form = PageForm::Utf8;
        EXPECT_EQ(core::DecodeHtmlEntities(ReadPageFile(dir.file("1.htm"), &form)), page);
        EXPECT_EQ(form, PageForm::Gbk);
        EXPECT_EQ(hard::readBack(EncodePage(page, PageForm::Gbk)), page);
        // Each of them is GBK as strict readers (iconv's GBK, Python's gbk codec) take it.
        for (const char* name : {"list.xml", "book.txt", "page.htm", "1.htm"})
            EXPECT_TRUE(hard::readsAsStrictGbk(dir.read(QString::fromLatin1(name)))) << name;
        EXPECT_TRUE(hard::readsAsStrictGbk(EncodePage(page, PageForm::Gbk)));
    }
}

TEST(TextFiles, StoredPagesAreReadByTheOneDecisionAndWrittenBackDeclaringTheirForm)
{
    namespace bf = testsupport::byteforms;
    const auto head = [](const QString& declared) { return bf::htmlHead(declared) + QStringLiteral("<p>"); };
    const QString tail = QStringLiteral("</p></body></html>");
    for (const bf::Row& row : bf::rows()) {
        SCOPED_TRACE(row.name);
        const QByteArray bytes = bf::bytesOf(row, head, tail);
        PageForm form = PageForm::Gbk;
        const QString text = DecodePage(bytes, &form);
        EXPECT_TRUE(text.contains(QStringLiteral("<p>") + bf::expectedSample(row))) << text.toStdString();
        const PageForm expected = row.mark == "\xFF\xFE"     ? PageForm::Utf16Le
                                  : row.mark == "\xEF\xBB\xBF" ? PageForm::Utf8Bom
                                  : row.encoding == bf::Encoding::Utf8 ? PageForm::Utf8
                                                                       : PageForm::Gbk;
        EXPECT_EQ(form, expected);
        EXPECT_EQ(PageFormOf(bytes), expected);
        const QByteArray written = EncodePage(text, form);
        PageForm again = PageForm::Gbk;
        const QString reread = DecodePage(written, &again);
        EXPECT_EQ(again, form);
        EXPECT_EQ(reread, PageDeclaringForm(text, form));
        const QString declared = DeclaredPageCharset(reread);
        const QString named = row.declared.isEmpty()       ? QString()
                              : form == PageForm::Gbk     ? QString("gb2312")
                              : form == PageForm::Utf16Le ? QString("utf-16")
                                                          : QString("utf-8");
        EXPECT_EQ(declared, named);
    }
}

// A page names the form it is written in; a name of the form's own family stays as it is spelt, and the program's
// traditional pages keep big5 on their UTF-16.
TEST(TextFiles, APageNamesTheFormItIsWrittenIn)
{
    const auto page = [](const QString& meta) {
        return QStringLiteral("<html><head>") + meta + QStringLiteral("<title>charset=gb2312</title></head><body>"
                                                                      "charset=gb2312 文字</body></html>");
    };
    const QString gb = QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">");
    const struct
    {
        QString meta;
        PageForm form;
        QString declared; // what the written page declares
        QString kept = {}; // markup that stands so in the written page
    } cases[] = {
        {gb, PageForm::Gbk, "gb2312"},
        {"<meta charset=GBK>", PageForm::Gbk, "GBK"},
        {"<meta charset=utf-8>", PageForm::Gbk, "gb2312"},
        {"<meta charset=big5>", PageForm::Gbk, "gb2312"},
        {gb, PageForm::Utf8, "utf-8"},
        {gb, PageForm::Utf8Bom, "utf-8"},
        {"<meta charset='UTF-8'>", PageForm::Utf8Bom, "UTF-8"},
        {gb, PageForm::Utf16Le, "utf-16"},
        {"<meta charset=big5>", PageForm::Utf16Le, "big5"},
        {"<script charset=gbk src=a.js></script>", PageForm::Utf8, ""},
        // What a browser's prescan skips names nothing: a comment, one closed early, a quoted ">" before the tag's
        // end, a tag's attribute value; the first meta after them counts.
        {"<!-- <meta charset=big5> -->" + gb, PageForm::Utf8, "utf-8", "<!-- <meta charset=big5> -->"},
        {"<!--><meta charset=big5>", PageForm::Utf8, "utf-8", "<!--><meta charset=utf-8>"},
        {"<meta name='a>b' charset=big5>", PageForm::Gbk, "gb2312", "<meta name='a>b' charset=gb2312>"},
        {"<link title='<meta charset=big5>'>" + gb, PageForm::Utf8, "utf-8", "<link title='<meta charset=big5>'>"},
        {"<meta content='charset' charset=\"gbk\">", PageForm::Utf16Le, "utf-16", "content='charset' charset=\"utf-16\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.meta.toStdString() + " " + std::to_string(int(c.form)));
        const QString written = DecodePage(EncodePage(page(c.meta), c.form));
        EXPECT_EQ(DeclaredPageCharset(written), c.declared);
        // Only the declaration changes: the same text elsewhere is text.
        EXPECT_EQ(written.count(QStringLiteral("charset=gb2312")), c.declared == "gb2312" ? 3 : 2);
        EXPECT_TRUE(written.endsWith(QStringLiteral("charset=gb2312 文字</body></html>")));
        EXPECT_TRUE(written.contains(c.kept)) << written.toStdString();
    }
}

// The find's screening lets through every page the page reader could read the word in: one in GB or UTF-8 bytes, and
// a foreign page read in another charset (Big5 declared, UTF-16 BE) whatever its bytes; a GB page without the word
// is screened out.
TEST(TextFiles, TheFindsScreeningPassesEveryPageThatMayHoldTheWord)
{
    const PageWordSearch search(QStringLiteral("山中"));
    const QString page = QStringLiteral("<html><head><meta charset=%1></head><body>天下山中</body></html>");
    EXPECT_TRUE(search.mayHold(charset::toGbk(page.arg("gb2312"))));
    EXPECT_TRUE(search.mayHold(page.arg("utf-8").toUtf8()));
    const QByteArray big5 = charset::encode(page.arg("big5"), QStringLiteral("big5"), charset::Unencodable::Fail);
    ASSERT_EQ(DecodePage(big5), page.arg("big5"));
    EXPECT_TRUE(search.mayHold(big5));
    EXPECT_TRUE(search.mayHold(QByteArray("\xFE\xFF", 2) + charset::encode(page.arg("utf-16"), "utf-16be",
                                                                            charset::Unencodable::Fail)));
    EXPECT_FALSE(search.mayHold(charset::toGbk(QStringLiteral("<html><head><meta charset=gb2312></head>天下</html>"))));
}

// The screening reads a page many bytes at a time: the word is seen wherever it stands, at the page's first byte,
// across the bound of any block, in the page's last bytes, on a page shorter than a block; in either form.
TEST(TextFiles, TheFindsScreeningSeesTheWordAtEveryPlaceOfThePage)
{
    const PageWordSearch search(QStringLiteral("山中"));
    const QByteArray gb = charset::toGbk(QStringLiteral("山中"));
    const QByteArray utf8 = QStringLiteral("山中").toUtf8();
    for (int size : {4, 15, 16, 17, 40, 70}) {
        for (const QByteArray& word : {gb, utf8}) {
            for (int at = 0; at + word.size() <= size; ++at) {
                QByteArray page(size, 'x');
                page.replace(at, word.size(), word);
                EXPECT_TRUE(search.mayHold(page)) << size << " " << at << " " << word.size();
                // The word's first and last bytes without its middle hold nothing.
                page[at + 1] = 'x';
                EXPECT_FALSE(search.mayHold(page)) << size << " " << at << " " << word.size();
            }
        }
    }
    // A numbered reference to one of its characters, in each form, among the names pages are full of; the names
    // alone hold nothing.
    const QString spelled = QStringLiteral("&nbsp;&amp;&nbsp;&#23665;&nbsp;");
    const QString names = QStringLiteral("&nbsp;&amp;&nbsp;&#2366;5&nbsp;");
    for (const QString& text : {spelled, names}) {
        const bool holds = text == spelled;
        EXPECT_EQ(search.mayHold(text.toLatin1()), holds);
        EXPECT_EQ(search.mayHold("\xEF\xBB\xBF" + text.toUtf8()), holds);
        EXPECT_EQ(search.mayHold(charset::toUtf16LeWithBom(text)), holds);
        // In UTF-16 only a reference that begins on a character's first byte counts.
        EXPECT_FALSE(search.mayHold(QByteArray("\xFF\xFE", 2) + "x" + charset::toUtf16LeWithBom(text).mid(2)));
    }
}

TEST(TextFiles, PlainTextWritesANoBreakSpaceAsASpace)
{
    TempDataDir dir;
    ASSERT_TRUE(WriteTextFile(QStringLiteral("第一章\u00A0开始 ก"), dir.file(QStringLiteral("a.txt"))));
    EXPECT_EQ(dir.read(QStringLiteral("a.txt")), charset::toGbk(QStringLiteral("第一章 开始 ?")));
    // Pages keep it, as an entity.
    ASSERT_TRUE(WriteTextFile(QStringLiteral("a\u00A0b"), dir.file(QStringLiteral("a.htm"))));
    EXPECT_EQ(dir.read(QStringLiteral("a.htm")), QByteArray("a&#160;b"));
}

TEST(TextFiles, AtomicWritesLeaveNoTemporaryFilesAndKeepPermissions)
{
    TempDataDir dir;
    const QString page = dir.file(QStringLiteral("1.htm"));
    ASSERT_TRUE(WriteFileAtomically("first", page));
    QFile::setPermissions(page, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_TRUE(WriteFileAtomically("second", page));
    EXPECT_EQ(dir.read(QStringLiteral("1.htm")), QByteArray("second"));
    const QFileDevice::Permissions kept = QFile::permissions(page);
    EXPECT_TRUE(kept.testFlag(QFileDevice::ReadOwner) && kept.testFlag(QFileDevice::WriteOwner));
    EXPECT_FALSE(kept.testFlag(QFileDevice::ReadGroup) || kept.testFlag(QFileDevice::ReadOther));

    // A target that is a folder fails and leaves nothing beside it.
    QDir().mkpath(dir.file(QStringLiteral("2.htm")));
    QString error;
    EXPECT_FALSE(WriteFileAtomically("x", dir.file(QStringLiteral("2.htm")), &error));
    EXPECT_FALSE(error.isEmpty());
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(left, QStringList{QStringLiteral("1.htm")});
}

// A file that is not there yet goes into place whole (no temporary file stays); one that is there is left as it is for
// the caller to stage.
TEST(TextFiles, NewFilesGoIntoPlaceWholeAndNeverOverAnother)
{
    TempDataDir dir;
    const QString page = dir.file(QStringLiteral("7.htm"));
    EXPECT_EQ(CreateNewFile("first", page), NewFile::Written);
    EXPECT_EQ(dir.read(QStringLiteral("7.htm")), QByteArray("first"));
    EXPECT_EQ(CreateNewFile("second", page), NewFile::Exists);
    EXPECT_EQ(dir.read(QStringLiteral("7.htm")), QByteArray("first"));

    QString error;
    EXPECT_EQ(CreateNewFile("x", dir.file(QStringLiteral("none/8.htm")), &error), NewFile::Failed);
    EXPECT_FALSE(error.isEmpty());
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(left, QStringList{QStringLiteral("7.htm")});
}

// A new page written first in a staging folder (the data folder's temp) goes into place whole and leaves no
// temporary file in either folder; a staging folder on another file system (or none at all) writes it beside its
// place instead.
TEST(TextFiles, NewFilesStagedElsewhereGoIntoPlaceWholeFromAnyStagingFolder)
{
    TempDataDir dir;
    QDir().mkpath(dir.file(QStringLiteral("temp")));
    QDir().mkpath(dir.file(QStringLiteral("chm/000001")));
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/pelvora-stage-XXXXXX")); // tmpfs: another file system
    const struct
    {
        const char* name;
        QString staging;
    } cases[] = {
        {"temp", dir.file(QStringLiteral("temp"))},
        {"another file system", elsewhere.isValid() ? elsewhere.path() : dir.file(QStringLiteral("temp"))},
        {"missing", dir.file(QStringLiteral("gone"))},
    };
    int id = 0;
    for (const auto& c : cases) {
        const QString name = QStringLiteral("chm/000001/%1.htm").arg(++id);
        const QByteArray bytes = QByteArray("<html>") + QByteArray(70000, 'x') + c.name + "</html>";
        EXPECT_EQ(CreateNewFile(bytes, dir.file(name), nullptr, c.staging), NewFile::Written) << c.name;
        EXPECT_EQ(dir.read(name), bytes) << c.name;
        EXPECT_EQ(CreateNewFile("other", dir.file(name), nullptr, c.staging), NewFile::Exists) << c.name;
        EXPECT_EQ(dir.read(name), bytes) << c.name;
        for (const QString& folder : {dir.file(QStringLiteral("temp")), dir.file(QStringLiteral("chm/000001")), c.staging})
            for (const QString& left : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
                EXPECT_FALSE(left.contains(QStringLiteral("pvtmp"))) << c.name << " left " << left.toStdString();
    }
}

// A write killed between creating its temporary file and renaming it leaves the file behind; the next start removes
// it, and only it.
TEST(TextFiles, StaleTemporaryFilesOfKilledWritesAreRemoved)
{
    TempDataDir dir;
    dir.write(QStringLiteral("chm/000001/1.htm"), "page");
    const QString page = dir.file(QStringLiteral("chm/000001/1.htm"));
    // A child process killed by the file-size limit in the middle of its write leaves what a kill -9 leaves.
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit limit{1, 1};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        WriteFileAtomically("more than one byte", page);
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(QDir(dir.file(QStringLiteral("chm/000001"))).entryList(QDir::Files | QDir::Hidden).size(), 2);
    dir.write(QStringLiteral(".keep.htm"), "a file of the user's");
    dir.write(QStringLiteral("temp/.pane.htm.pvtmp-stale"), "");
    RemoveStaleTemporaryFiles(dir.path());
    EXPECT_EQ(QDir(dir.file(QStringLiteral("chm/000001"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("1.htm")});
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("temp/.pane.htm.pvtmp-stale"))));
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral(".keep.htm"))));
    EXPECT_EQ(dir.read(QStringLiteral("chm/000001/1.htm")), QByteArray("page"));
}

namespace {
void writeDated(TempDataDir& dir, const QString& name, const QDateTime& when)
{
    dir.write(name, "temporary");
    QFile file(dir.file(name));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
}
} // namespace

// The start-up sweep runs beside the window: it removes what earlier runs left, never the temporary file of a write
// this run has under way.
TEST(TextFiles, StartUpSweepKeepsWritesUnderWay)
{
    TempDataDir dir;
    writeDated(dir, QStringLiteral("chm/000001/.1.htm.pvtmp-old"), QDateTime::currentDateTime().addSecs(-3600));
    const QString mine = QString::number(::getpid());
    const QString another = QString::number(::getpid() + 1);
    writeDated(dir, QStringLiteral("chm/000001/.5.htm.pvtmp-%1-k2").arg(mine), QDateTime::currentDateTime().addSecs(-60));
    // The start as the program takes it: the time of a file it writes, on the file system's clock.
    dir.write(QStringLiteral("pelvora.lock"), "held");
    const QDateTime started = QFileInfo(dir.file(QStringLiteral("pelvora.lock"))).lastModified();
    // Another process's write, no older than the start: a killed program's (only one program writes the folder).
    dir.write(QStringLiteral("chm/000001/.3.htm.pvtmp-%1-k1").arg(another), "a killed write");
    StartUpSweep sweep(dir.path(), started);
    dir.write(QStringLiteral("chm/000001/.2.htm.pvtmp-now"), "a write of this run");
    dir.write(QStringLiteral("chm/000001/.4.htm.pvtmp-%1-k3").arg(mine), "a write of this run");
    sweep.wait();
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("chm/000001/.1.htm.pvtmp-old"))));
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("chm/000001/.2.htm.pvtmp-now"))));
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("chm/000001/.3.htm.pvtmp-%1-k1").arg(another))));
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("chm/000001/.4.htm.pvtmp-%1-k3").arg(mine))));
    // Of this process's number but older than the start: an earlier program that had the same number.
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("chm/000001/.5.htm.pvtmp-%1-k2").arg(mine))));
}

// Every temporary file the program writes carries its process number, so a later program's sweep knows it.
TEST(TextFiles, TemporaryFilesNameTheirWriter)
{
    TempDataDir dir;
    const QString page = dir.file(QStringLiteral("1.htm"));
    ASSERT_TRUE(WriteFileAtomicallyInPieces(
        [&](const PutBytes& put) {
            const QStringList staged = QDir(dir.path()).entryList({QStringLiteral(".1.htm.pvtmp-*")},
                                                                  QDir::Files | QDir::Hidden);
            EXPECT_EQ(staged.size(), 1);
            EXPECT_TRUE(staged.value(0).startsWith(QStringLiteral(".1.htm.pvtmp-%1-").arg(::getpid())))
                << qPrintable(staged.value(0));
            return put("page");
        },
        page));
    EXPECT_EQ(dir.read(QStringLiteral("1.htm")), QByteArray("page"));
}

// The sweep begins only once the window is active, which may be long after the program started: the files this run
// wrote in between are its own, and stay; only those older than the start go.
TEST(TextFiles, LateStartedSweepKeepsWhatThisRunWroteSinceItsStart)
{
    TempDataDir dir;
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime started = now.addSecs(-30);
    writeDated(dir, QStringLiteral("chm/000001/.1.htm.pvtmp-before"), started.addSecs(-5));
    writeDated(dir, QStringLiteral("chm/000001/.2.htm.pvtmp-after"), started.addSecs(20));
    writeDated(dir, QStringLiteral("temp/.pane.htm.pvtmp-after"), started.addSecs(2));
    StartUpSweep sweep(dir.path(), started);
    sweep.wait();
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("chm/000001/.1.htm.pvtmp-before"))));
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("chm/000001/.2.htm.pvtmp-after"))));
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("temp/.pane.htm.pvtmp-after"))));
}

TEST(FileSystem, FoldersMovesAndDeletes)
{
    TempDataDir dir;
    dir.write(QStringLiteral("src.txt"), "source");
    dir.write(QStringLiteral("dst.txt"), "destination");
    EXPECT_FALSE(MoveFile(dir.file(QStringLiteral("src.txt")), dir.file(QStringLiteral("dst.txt"))));
    EXPECT_EQ(dir.read(QStringLiteral("src.txt")), QByteArray("source"));
    EXPECT_EQ(dir.read(QStringLiteral("dst.txt")), QByteArray("destination"));
    EXPECT_TRUE(MoveFile(dir.file(QStringLiteral("src.txt")), dir.file(QStringLiteral("new.txt"))));
    EXPECT_TRUE(FileExists(dir.file(QStringLiteral("new.txt"))));
    EXPECT_FALSE(FileExists(dir.path()));
    EXPECT_TRUE(FolderExists(dir.path()));

    EXPECT_TRUE(EnsureFolder(dir.file(QStringLiteral("chm"))));
    EXPECT_TRUE(EnsureFolder(dir.file(QStringLiteral("chm"))));
    EXPECT_FALSE(EnsureFolder(dir.file(QStringLiteral("a/b")))); // one level only
    QString error;
    EXPECT_FALSE(EnsureFolder(dir.file(QStringLiteral("new.txt")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("file")));

    dir.write(QStringLiteral("chm/000001/1.htm"), "x");
    EXPECT_TRUE(MoveFolderIfExists(dir.file(QStringLiteral("chm/000001")), dir.file(QStringLiteral("chm/000002"))));
    EXPECT_TRUE(FileExists(dir.file(QStringLiteral("chm/000002/1.htm"))));
    EXPECT_TRUE(MoveFolderIfExists2(dir.file(QStringLiteral("chm/nothing")), dir.file(QStringLiteral("chm/x"))));
    EXPECT_TRUE(DeleteFolderIfExists(dir.file(QStringLiteral("chm"))));
    EXPECT_FALSE(FolderExists(dir.file(QStringLiteral("chm"))));
    EXPECT_TRUE(DeleteFileIfExists(dir.file(QStringLiteral("new.txt"))));
    EXPECT_TRUE(DeleteFileIfExists(dir.file(QStringLiteral("new.txt"))));
}

TEST(FileSystem, ParentFolderName)
{
    EXPECT_EQ(ParentFolderName(QStringLiteral("http://host/a/b.htm")), QStringLiteral("http://host/a"));
    EXPECT_EQ(ParentFolderName(QStringLiteral("http://host")), QStringLiteral("http:"));
    EXPECT_EQ(ParentFolderName(QStringLiteral("C:\\Prog\\x.txt")), QStringLiteral("C:\\Prog"));
    EXPECT_EQ(ParentFolderName(QStringLiteral("/a/b/")), QStringLiteral("/a"));
    EXPECT_EQ(ParentFolderName(QStringLiteral("name")), QString());
}

TEST(FileSystem, ListingsFilterAndSortAndKeepTheListWhenEmpty)
{
    TempDataDir dir;
    for (const char* name : {"b.gif", "A.JPG", "c.jpeg", "d.txt", "jpg"})
        dir.write(QLatin1String(name), "x");
    QDir().mkpath(dir.file(QStringLiteral("sub2")));
    QDir().mkpath(dir.file(QStringLiteral("Sub1")));
    QStringList names{QStringLiteral("stale")};
    ASSERT_TRUE(ListFiles(dir.path(), QStringLiteral("jpg,gif"), names));
    EXPECT_EQ(names, (QStringList{QStringLiteral("A.JPG"), QStringLiteral("b.gif")}));
    ASSERT_TRUE(ListFiles(dir.path(), QStringLiteral("*.*"), names));
    EXPECT_EQ(names.size(), 5);
    ASSERT_TRUE(ListFilesContaining(dir.path(), QStringLiteral("JP"), names));
    EXPECT_EQ(names, (QStringList{QStringLiteral("A.JPG"), QStringLiteral("c.jpeg"), QStringLiteral("jpg")}));
    ASSERT_TRUE(ListSubFolders(dir.path(), QStringLiteral("*.*"), names));
    EXPECT_EQ(names, (QStringList{QStringLiteral("Sub1"), QStringLiteral("sub2")}));

    QStringList kept{QStringLiteral("kept")};
    EXPECT_FALSE(ListFiles(dir.file(QStringLiteral("Sub1")), QStringLiteral("*.*"), kept));
    EXPECT_FALSE(ListSubFolders(dir.file(QStringLiteral("missing")), QStringLiteral("*.*"), kept));
    EXPECT_FALSE(ListFiles(dir.path(), QStringLiteral("png"), kept));
    EXPECT_EQ(kept, QStringList{QStringLiteral("kept")});
}

TEST(FileSystem, NamesSpelledTwoWaysAreFoundWithoutRegardToCase)
{
    TempDataDir dir;
    dir.write(QStringLiteral("chm/000001/List.htm"), "x");
    EXPECT_EQ(ResolveFileNameCase(dir.file(QStringLiteral("chm/000001/list.htm"))),
              dir.file(QStringLiteral("chm/000001/List.htm")));
    EXPECT_EQ(ResolveFileNameCase(dir.file(QStringLiteral("bookmark.xml"))), dir.file(QStringLiteral("bookmark.xml")));
}

TEST(Bytes, ReadFileBytesTurnsPercent20IntoSpaces)
{
    TempDataDir dir;
    dir.write(QStringLiteral("a b.bin"), QByteArray("\x01\x02\x03", 3));
    dir.write(QStringLiteral("empty.bin"), QByteArray());
    QString path = dir.file(QStringLiteral("a%20b.bin"));
    qint64 length = -1;
    QByteArray bytes;
    ASSERT_TRUE(ReadFileBytes(path, length, bytes));
    EXPECT_EQ(path, dir.file(QStringLiteral("a b.bin")));
    EXPECT_EQ(length, 3);
    EXPECT_EQ(bytes, QByteArray("\x01\x02\x03", 3));
    QString emptyPath = dir.file(QStringLiteral("empty.bin"));
    ASSERT_TRUE(ReadFileBytes(emptyPath, length, bytes));
    EXPECT_EQ(length, 0);
    EXPECT_EQ(bytes.size(), 3); // left alone
    QString missing = dir.file(QStringLiteral("missing.bin"));
    EXPECT_FALSE(ReadFileBytes(missing, length, bytes));
    EXPECT_EQ(FileLength(dir.file(QStringLiteral("a b.bin"))), 3);
    EXPECT_EQ(FileLength(missing), -1);
}

TEST(Bytes, ImageTypeOfBytes)
{
    struct Case
    {
        QByteArray bytes;
        const char* type;
    };
    const Case cases[] = {
        {QByteArray("\xFF\xD8\xFF\xE0", 4), ""},
        {QByteArray("\xFF\xD8\xFF\xE0\x00", 5), "jpg"},
        {QByteArray("\xFF\xD8\xFF\xE1\x00", 5), ""},
        {QByteArray("GIF89a"), "gif"},
        {QByteArray("BM\x00\x00\x00", 5), "bmp"},
        {QByteArray("\x89PNG\r\n"), ""},
        {QByteArray(), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImageTypeOfBytes(c.bytes), QLatin1String(c.type)) << c.bytes.toHex().constData();
}

TEST(Shell, OpensFilesAndWebAddressesAndExplainsFailures)
{
    TempDataDir dir;
    dir.write(QStringLiteral("book.txt"), "x");
    RecordingMessageSink sink;
    QList<QUrl> opened;
    const UrlOpener opener = [&](const QUrl& url) {
        opened << url;
        return true;
    };
    EXPECT_TRUE(ShellOpen(dir.file(QStringLiteral("book.txt")), &sink, opener));
    EXPECT_TRUE(ShellOpen(QStringLiteral("https://example.com/a?b=1"), &sink, opener));
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(dir.file(QStringLiteral("book.txt"))));
    EXPECT_EQ(opened[1].host(), QStringLiteral("example.com"));
    EXPECT_TRUE(sink.messages.isEmpty());

    struct Case
    {
        QString target;
        const char* message;
    };
    const Case cases[] = {
        {dir.file(QStringLiteral("missing.txt")), "文件没有找到"},
        {dir.file(QStringLiteral("nofolder/missing.txt")), "路径没有找到"},
        {QStringLiteral("javascript:alert(1)"), "无效的文件连接"},
        {QStringLiteral("ftp://host/file"), "无效的文件连接"},
        {QStringLiteral("relative/path"), "无效的文件连接"},
    };
    for (const Case& c : cases) {
        sink.messages.clear();
        EXPECT_FALSE(ShellOpen(c.target, &sink, opener)) << c.target.toStdString();
        EXPECT_EQ(sink.messages.value(0), QString::fromUtf8(c.message)) << c.target.toStdString();
    }
    EXPECT_EQ(opened.size(), 2);

    // A target the desktop did not take is named: the file and its folder.
    sink.messages.clear();
    EXPECT_FALSE(ShellOpen(dir.file(QStringLiteral("book.txt")), &sink, [](const QUrl&) { return false; }));
    EXPECT_EQ(sink.messages.value(0),
              QStringLiteral("系统中没有能打开此文件的程序，或该程序打开失败。\n文件：book.txt\n所在目录：") +
                  dir.path());
}

} // namespace

TEST(FileRoutines, SaveBytesToFileReplacesWholeOrReportsFailure)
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
