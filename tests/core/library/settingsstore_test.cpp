#include "core/storage/storagefixture.h"

#include "core/storage/inifile.h"
#include "core/system/paths.h"
#include "core/text/charset.h"
#include "core/system/registry.h"
#include "core/library/settingsstore.h"

#include <QDir>
#include <QFileInfo>

using namespace core;

namespace {

class SettingsStore : public ::testing::Test
{
protected:
    // The context is built from the folder's path, so dir has to be declared before ctx.
    SettingsStore() : ctx(dir.path()) {}
    // Decodes as GBK, so it suits tests whose file has not been switched to UTF-8.
    QString iniText() { return charset::fromGbk(dir.read(QStringLiteral("book.ini"))); }
    testsupport::TempDataDir dir;
    ProgramContext ctx;
};

TEST(SettingsKeys, NinetyOneKeysInTwoSections)
{
    int main = 0, chm = 0;
    // The conditional picks one of the two counters itself, and the increment applies to that one.
    // A key added to the table changes these totals, and with them the counts of written keys in
    // the first-run test.
    for (const Settings::Key& k : Settings::keys())
        (qstrcmp(k.section, "Main") == 0 ? main : chm)++;
    EXPECT_EQ(main, 68);
    EXPECT_EQ(chm, 23);
}

TEST_F(SettingsStore, MissingAndBadValuesTakeTheirDefaults)
{
    // Mixes the cases: a width that is no number, an empty value that has a default, a switch set
    // to 2, one good width, and IntervalTime, which is empty and stays so. Keys not listed count
    // as missing.
    dir.write(QStringLiteral("book.ini"), charset::toGbk(QStringLiteral("[Main]\r\nTitleWidth2=abc\r\nSkin=\r\n"
                                                                        "bIsAutoShutdown=2\r\nTitleWidth3=4500\r\n"
                                                                        "IntervalTime=\r\n[Chm]\r\nchmNext=1\r\n")));
    LoadSettingsFromIni(ctx);
    const Settings& s = ctx.settings;
    EXPECT_EQ(s.TitleWidth2, QStringLiteral("2000"));
    // A usable value is kept although its neighbours in the file are replaced.
    EXPECT_EQ(s.TitleWidth3, QStringLiteral("4500"));
    EXPECT_EQ(s.Skin, QStringLiteral("1"));
    EXPECT_EQ(s.bIsAutoShutdown, QStringLiteral("0"));
    // E-books go where the user finds them, not into the data folder.
    EXPECT_EQ(s.NovelChmPath, paths::defaultEbookFolder());
    EXPECT_FALSE(s.NovelChmPath.startsWith(dir.path()));
    EXPECT_EQ(s.FontBold, QStringLiteral("none"));
    EXPECT_EQ(s.ArticleStyle, QStringLiteral("普通样式"));
    EXPECT_EQ(s.charset, QStringLiteral("gb2312"));
    EXPECT_EQ(s.IntervalTime, QString()); // no default: stays empty
    EXPECT_EQ(s.chmNext, QStringLiteral("1"));
    EXPECT_EQ(s.chmFont, QStringLiteral("0"));
    EXPECT_EQ(s.chmList, QStringLiteral("1"));
    EXPECT_EQ(s.chmHomeUrl, QString());
}

TEST_F(SettingsStore, FirstRunReadsTheRegistryAndWritesACompleteFileAtOnce)
{
    Registry registry(dir.file(QStringLiteral("registry.ini")));
    ASSERT_TRUE(registry.SaveSetting(QStringLiteral("ombrelprg"), ctx.RegSection, QStringLiteral("FontName"),
                                     QStringLiteral("黑体")));
    // Planted to show that a first start reads a fixed choice of registry values: this one must
    // reach neither the settings nor the file.
    ASSERT_TRUE(registry.SaveSetting(QStringLiteral("ombrelprg"), ctx.RegSection, QStringLiteral("tbrWebKey"),
                                     QStringLiteral("never read")));
    // There is no book.ini yet, so this call takes the first-run path: read the registry, then
    // write the file.
    ASSERT_TRUE(LoadOrCreateSettings(ctx, registry));
    EXPECT_EQ(ctx.settings.FontName, QStringLiteral("黑体"));
    EXPECT_EQ(ctx.settings.tbrWebKey, QString());
    EXPECT_EQ(ctx.settings.bIsAutoMin, QString()); // not read from the registry: empty until the next start

    IniFile ini;
    ASSERT_TRUE(ini.load(ctx.IniFilePath));
    int main = 0, chm = 0;
    for (const Settings::Key& k : Settings::keys()) {
        const bool present = ini.contains(QLatin1String(k.section), QLatin1String(k.name));
        (qstrcmp(k.section, "Main") == 0 ? main : chm) += present;
    }
    // 63 of the 68 Main keys are written; the loop below names some that are left out.
    EXPECT_EQ(main, 63);
    EXPECT_EQ(chm, 23);
    for (const char* absent : {"bIsViewLyric", "bIsRndPlay", "bIsAddMore", "tbrWebKey"})
        EXPECT_FALSE(ini.contains(QStringLiteral("Main"), QLatin1String(absent))) << absent;
    // Empty settings are written as well, as a bare "key=" line, so the file lists them for
    // someone editing by hand.
    EXPECT_TRUE(iniText().contains(QStringLiteral("\r\nDownSiteStr=\r\n")));
    EXPECT_TRUE(iniText().contains(QStringLiteral("FontName=黑体")));

    // The layout keys follow the option keys and precede the style keys.
    const QString text = iniText();
    EXPECT_LT(text.indexOf(QStringLiteral("bIsAutoMin=")), text.indexOf(QStringLiteral("DownSiteStr=")));
    EXPECT_LT(text.indexOf(QStringLiteral("Right1=")), text.indexOf(QStringLiteral("BgColor=")));
    EXPECT_LT(text.indexOf(QStringLiteral("[Main]")), text.indexOf(QStringLiteral("[Chm]")));

    // The next start reads the file.
    ProgramContext again(dir.path());
    // This registry file does not exist, so the font can only have come from book.ini.
    ASSERT_TRUE(LoadOrCreateSettings(again, Registry(dir.file(QStringLiteral("none.ini")))));
    EXPECT_EQ(again.settings.FontName, QStringLiteral("黑体"));
}

TEST_F(SettingsStore, GbkValuesRoundTripAndAPathGbkCannotHoldSwitchesTheFileToUtf8)
{
    ctx.settings.FontName = QStringLiteral("宋体");
    ASSERT_TRUE(SaveStyleSettingsToIni(ctx));
    // These characters all exist in GBK, so the file is still written in that encoding.
    const QByteArray gbk = dir.read(QStringLiteral("book.ini"));
    EXPECT_TRUE(gbk.contains(charset::toGbk(QStringLiteral("FontName=宋体"))));

    // GBK has no code for ü or 𝄞. One such value moves the whole file to UTF-8 with a byte-order
    // mark, since a file can have just one encoding.
    const QString path = QStringLiteral("/home/user/Müsik/𝄞 folder/小说");
    ctx.settings.NovelChmPath = path;
    ctx.settings.OtherEditor = QString(600, QLatin1Char('x')); // whole values, no 499-byte cut
    ASSERT_TRUE(SaveOptionSettingsToIni(ctx));
    EXPECT_TRUE(dir.read(QStringLiteral("book.ini")).startsWith("\xEF\xBB\xBF"));

    ProgramContext again(dir.path());
    LoadSettingsFromIni(again);
    EXPECT_EQ(again.settings.NovelChmPath, path);
    // FontName was first stored while the file was GBK and must come through the change of
    // encoding.
    EXPECT_EQ(again.settings.FontName, QStringLiteral("宋体"));
    EXPECT_EQ(again.settings.OtherEditor.size(), 600);
    // Section and key are given in lower case here: lookups ignore case.
    EXPECT_EQ(GetIniString(again, QStringLiteral("main"), QStringLiteral("othereditor")).size(), 600);

    // The data folder's chm/, the default earlier versions stored, gives way to today's; a chosen folder stays.
    for (const QString& earlier : {dir.path() + QStringLiteral("/chm"), dir.path() + QStringLiteral("/chm/")}) {
        // Both spellings, with and without the closing slash, must be recognised as the old
        // default; comparing against one of them would leave some users in the data folder.
        again.settings.NovelChmPath = earlier;
        ASSERT_TRUE(SaveOptionSettingsToIni(again));
        ProgramContext later(dir.path());
        LoadSettingsFromIni(later);
        EXPECT_EQ(later.settings.NovelChmPath, paths::defaultEbookFolder()) << qPrintable(earlier);
    }
}

// A file without a byte-order mark is GBK, also when its bytes happen to be valid UTF-8; UTF-8 is taken only from a
// mark or from a file that is not GBK. Whatever was read is written back unchanged.
TEST(IniEncoding, ShortGbkValuesAndUtf8FilesReadBackAsWritten)
{
    struct Case
    {
        const char* name;
        // 小说 is D0 A1 CB B5 in GBK, which is also well-formed UTF-8 for two unrelated letters, so
        // a check for valid UTF-8 alone would misread it. The other way round, 说 in UTF-8 is E8 AF
        // B4: as GBK, E8 AF is a pair, but B4 is then followed by the line end, which cannot
        // complete a character. The file is therefore not GBK and is read as UTF-8.
        QByteArray bytes;
        QString value;
    } cases[] = {
        {"GBK that is also UTF-8", charset::toGbk(QStringLiteral("[Main]\r\nFontName=小说\r\n")), "小说"},
        {"GBK, one character", charset::toGbk(QStringLiteral("[Main]\r\nFontName=说\r\n")), "说"},
        {"GBK, longer", charset::toGbk(QStringLiteral("[Main]\r\nFontName=宋体小说阅读\r\n")), "宋体小说阅读"},
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + QStringLiteral("[Main]\r\nFontName=小说𝄞\r\n").toUtf8(), "小说𝄞"},
        {"UTF-8 without a mark", QStringLiteral("[Main]\r\nFontName=说\r\n").toUtf8(), "说"},
        {"UTF-8 without a mark, not GBK", QStringLiteral("[Main]\r\nFontName=Müsik 小说。\r\n").toUtf8(),
         "Müsik 小说。"},
    };
    for (const Case& c : cases) {
        testsupport::TempDataDir dir;
        const QString path = dir.path() + QStringLiteral("/book.ini");
        dir.write(QStringLiteral("book.ini"), c.bytes);
        IniFile ini;
        ASSERT_TRUE(ini.load(path)) << c.name;
        EXPECT_EQ(ini.value(QStringLiteral("Main"), QStringLiteral("FontName")), c.value) << c.name;
        // Saves over the file just read and loads it again: choosing the right encoding on reading
        // is not enough if the save then writes one that the next load takes for another.
        ASSERT_TRUE(ini.save(path)) << c.name;
        IniFile again;
        ASSERT_TRUE(again.load(path)) << c.name;
        EXPECT_EQ(again.value(QStringLiteral("Main"), QStringLiteral("FontName")), c.value) << c.name;
    }
}

TEST(IniEncoding, QuotesAndBlanksAroundAValueSurviveEverySave)
{
    // Reading strips blanks and a pair of quotes around a value, so a value that itself begins or
    // ends with them has to be protected when written. The samples cover doubled quotes, single
    // quotes, blanks and a quote without its partner.
    for (const QString& value : {QStringLiteral("\"\"2\"\""), QStringLiteral("'x'"), QStringLiteral("  padded  "),
                                 QStringLiteral("\"half"), QStringLiteral("plain")}) {
        IniFile ini;
        ini.setValue(QStringLiteral("Main"), QStringLiteral("Key"), value);
        // Repeats the save on what was last read, because losing or adding one quote per round
        // might not show after a single save.
        for (int save = 0; save < 3; ++save) {
            IniFile again;
            again.loadBytes(ini.toBytes());
            EXPECT_EQ(again.value(QStringLiteral("Main"), QStringLiteral("Key")), value) << value.toStdString();
            ini = again;
        }
    }
}

// A surrogate without its partner has no UTF-8 form: a file or value holding one reads back, after a save, as what
// the program held after reading or setting it.
TEST(IniEncoding, UnpairedSurrogatesSurviveASave)
{
    // A low half on its own: QChar holds one UTF-16 unit, so such a string can exist in memory.
    const QString lone = QString(QChar(0xDF2D));
    const struct
    {
        const char* name;
        // The samples give their length explicitly, because UTF-16 text contains zero bytes at
        // which a plain C string would end.
        QByteArray file;  // loaded when not empty
        QString setValue; // set into [Main] Key otherwise
    } cases[] = {
        {"UTF-16 comment", QByteArray("\xFF\xFE\x23\x00\x2D\xDF", 6), {}},
        {"UTF-16 value", QByteArray("\xFF\xFE[\0M\0]\0\n\0K\0=\0\x3D\xD8x\0", 18), {}},
        {"set value, low half", {}, QStringLiteral("a") + lone + QStringLiteral("b")},
        {"set value, high half at the end", {}, QStringLiteral("a") + QChar(0xD83D)},
        {"set value, a whole pair stays", {}, QStringLiteral("𝄞")},
    };
    for (const auto& c : cases) {
        IniFile ini;
        if (!c.file.isEmpty())
            ini.loadBytes(c.file);
        else
            ini.setValue(QStringLiteral("Main"), QStringLiteral("Key"), c.setValue);
        IniFile again;
        again.loadBytes(ini.toBytes());
        // Compares with the text held after loading or setting, not with the raw input: the lone
        // half may be replaced on the way in, but a save must not alter the text further.
        EXPECT_EQ(again.toText(), ini.toText()) << c.name;
        // D834 and DD1E are the two halves of 𝄞, the one whole pair in the samples. Finding
        // another surrogate means that a lone one was kept.
        for (QChar ch : ini.toText())
            EXPECT_FALSE(ch.isSurrogate() && ch != QChar(0xD834) && ch != QChar(0xDD1E)) << c.name;
    }
}

// A cut write or a power loss leaves damaged files: what the program reads from one survives its own save, line for
// line; and a save is readable by a strict GBK reader (no byte 80 for the euro sign: such a file is written in UTF-8).
TEST(IniEncoding, WhatADamagedFileReadsAsSurvivesASave)
{
    const struct
    {
        const char* name;
        // Written as raw bytes, so that a sample can hold sequences no text editor would save. EF
        // BB BF at the start is the byte-order mark; the same bytes further on are the character
        // U+FEFF and belong to the text.
        QByteArray file;
    } cases[] = {
        {"NULs and a key line that saved would read as a header",
         QByteArray::fromBase64(
             "WwBbXQ0KW23heD0nQ2hsAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAACAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAXS"
             "cKAEQAAAA9AAAAeA==")},
        {"a key and value in brackets", "[Main]\r\n[a=\"b]\"\r\n[c=d]x\r\n"},
        {"a value that starts with U+FEFF", "\xEF\xBB\xBF[Main]\r\nKey=\xEF\xBB\xBFx\r\n\xEF\xBB\xBF;\r\n"},
        {"a mark and a U+FEFF after it", "\xEF\xBB\xBF\xEF\xBB\xBF;x\r\n[Main]\r\nK=v\r\n"},
        {"the euro sign", "\xEF\xBB\xBF[Main]\r\nPrice=\xE2\x82\xAC 5\r\n"},
    };
    for (const auto& c : cases) {
        IniFile ini;
        ini.loadBytes(c.file);
        const QByteArray saved = ini.toBytes();
        IniFile again;
        again.loadBytes(saved);
        EXPECT_EQ(again.toText(), ini.toText()) << c.name;
        // No mark means the save chose GBK. Decoding and encoding again must then give the same
        // bytes, which fails if the file holds a sequence GBK does not define.
        if (!saved.startsWith("\xEF\xBB\xBF")) {
            EXPECT_FALSE(saved.contains('\x80')) << c.name;
            EXPECT_EQ(charset::toGbk(charset::fromGbk(saved)), saved) << c.name;
        }
    }
    IniFile euro;
    // Index 4 is the euro row and index 2, used below, the row whose value starts with U+FEFF.
    // Both depend on the order of the table.
    euro.loadBytes(cases[4].file);
    EXPECT_EQ(euro.value(QStringLiteral("Main"), QStringLiteral("Price")), QStringLiteral("€ 5"));
    EXPECT_TRUE(euro.toBytes().startsWith("\xEF\xBB\xBF"));
    IniFile feff;
    feff.loadBytes(cases[2].file);
    // The mark at the head of the file is removed on loading, but a U+FEFF inside a value is part
    // of it and must not be trimmed as a blank.
    EXPECT_EQ(feff.value(QStringLiteral("Main"), QStringLiteral("Key")), QChar(0xFEFF) + QStringLiteral("x"));
}

TEST_F(SettingsStore, GarbageLinesAreSkippedAndGoodKeysLoad)
{
    // The length 53 is given because the junk line contains a zero byte; without it the text would
    // be cut there. The count has to follow when these lines are edited.
    QByteArray bytes("\x01\x02garbage without equals\r\n[Main]\r\n=novalue\r\n\xff\xfe\x00junk\r\n", 53);
    // Blanks around the key and the value are dropped, and so are the quotes. LineHeight ends in a
    // bare line feed where its neighbours have CR LF, so both line ends must be accepted in one
    // file.
    bytes += charset::toGbk(QStringLiteral("  FontName  =  \"楷体\"  \r\n; comment\r\nnot a key\r\nLineHeight=180%\n"));
    // The closing bracket is missing, so this line opens no section, and chmPrint=0 below it must
    // not reach the Chm settings.
    bytes += "[Chm\r\nchmPrint=0\r\n";
    dir.write(QStringLiteral("book.ini"), bytes);
    LoadSettingsFromIni(ctx);
    EXPECT_EQ(ctx.settings.FontName, QStringLiteral("楷体"));
    EXPECT_EQ(ctx.settings.LineHeight, QStringLiteral("180%"));
    EXPECT_EQ(ctx.settings.chmPrint, QStringLiteral("1")); // after a broken header the key is not in Chm
    EXPECT_EQ(ctx.settings.bIsNovelNewDown, QStringLiteral("1"));

    // A single-key write keeps the other lines and updates in place.
    ASSERT_TRUE(WriteIniString(ctx, QStringLiteral("Main"), QStringLiteral("LineHeight"), QStringLiteral("150%")));
    // Skin is not in the file yet, so this write adds a key, where the one before replaced a
    // value.
    ASSERT_TRUE(WriteIniString(ctx, QStringLiteral("Main"), QStringLiteral("Skin"), QStringLiteral("3")));
    ProgramContext again(dir.path());
    LoadSettingsFromIni(again);
    EXPECT_EQ(again.settings.LineHeight, QStringLiteral("150%"));
    EXPECT_EQ(again.settings.FontName, QStringLiteral("楷体"));
    EXPECT_EQ(again.settings.Skin, QStringLiteral("3"));
    // The comment line must survive: a write goes through the file's lines and does not rebuild
    // the file from known keys.
    EXPECT_TRUE(iniText().contains(QStringLiteral("; comment")));
}

TEST_F(SettingsStore, AFailedWriteIsReportedAndLeavesNoFile)
{
    // The folder for book.ini cannot be made, since a plain file already has its name. Both a
    // direct save and a first start must return false.
    ctx.IniFilePath = dir.file(QStringLiteral("blocked/book.ini"));
    dir.write(QStringLiteral("blocked"), "a file where a folder must be");
    EXPECT_FALSE(SaveSettingsToIni(ctx));
    EXPECT_FALSE(LoadOrCreateSettings(ctx, Registry(dir.file(QStringLiteral("registry.ini")))));
}

TEST(RegistryStandIn, ReadsWritesAndDeletesValuesUnderTheirKeys)
{
    testsupport::TempDataDir dir;
    // The default path follows the data folder in force, so the temporary folder has to be created
    // first.
    Registry reg(Registry::defaultPath());
    EXPECT_EQ(reg.filePath(), dir.file(QStringLiteral("registry.ini")));
    // The calls that read and write take the root key as a decimal string, while those that delete
    // take the enum value.
    const QString hkcu = QString::number(Registry::HKEY_CURRENT_USER);
    EXPECT_EQ(reg.RegReadString(hkcu, QStringLiteral("Software\\Pelvora"), QStringLiteral("Hwnd")), QString());
    ASSERT_TRUE(
        reg.RegWriteString(hkcu, QStringLiteral("Software\\Pelvora"), QStringLiteral("Hwnd"), QStringLiteral("42")));
    // Keys and value names are found whatever their case, as in the Windows registry.
    EXPECT_EQ(reg.RegReadString(hkcu, QStringLiteral("software\\pelvora"), QStringLiteral("hwnd")),
              QStringLiteral("42"));
    // The same path under another root is a separate key, so nothing written above may show here.
    EXPECT_EQ(reg.RegReadString(QString::number(Registry::HKEY_LOCAL_MACHINE), QStringLiteral("Software\\Pelvora"),
                                QStringLiteral("Hwnd")),
              QString());
    EXPECT_TRUE(
        reg.RegDeleteValue(Registry::HKEY_CURRENT_USER, QStringLiteral("Software\\Pelvora"), QStringLiteral("Hwnd")));
    EXPECT_EQ(reg.RegReadString(hkcu, QStringLiteral("Software\\Pelvora"), QStringLiteral("Hwnd")), QString());
    ASSERT_TRUE(
        reg.RegWriteString(hkcu, QStringLiteral("Software\\Pelvora\\Sub"), QStringLiteral("v"), QStringLiteral("1")));
    // Deleting a key takes its values with it, so the value under Sub reads as empty afterwards.
    EXPECT_TRUE(
        reg.RegDeleteKey(Registry::HKEY_CURRENT_USER, QStringLiteral("Software\\Pelvora"), QStringLiteral("Sub")));
    EXPECT_EQ(reg.RegReadString(hkcu, QStringLiteral("Software\\Pelvora\\Sub"), QStringLiteral("v")), QString());
    EXPECT_FALSE(reg.RegCreateKey(Registry::HKEY_CURRENT_USER, QString()));
    // Counts bytes in the Chinese ANSI encoding: two letters of one byte and two characters of two
    // bytes give 2 + 4 = 6.
    EXPECT_EQ(AnsiByteLength(QStringLiteral("ab中文")), 6);
}

} // namespace

// Every number read from book.ini is held to what its dialog allows: a hand-edited MultGetNums=100000 never opens
// thousands of connections, a time-out of a day never holds a chapter that long.
TEST_F(SettingsStore, NumbersBeyondTheirDialogsRangeAreHeldToIt)
{
    // Numbers outside the range move to its nearer end, so MultGetNums=0 becomes 1 and 100000
    // becomes 10. Text that is no number takes the default instead: x gives 5. IntervalTime is a
    // special case: 0 is kept although the range is 30 to 360, so 1 rises to 30 while -5 becomes
    // 0.
    const struct
    {
        const char* key;
        const char* stored;
        const char* used;
    } cases[] = {
        {"MultGetNums", "100000", "10"}, {"MultGetNums", "0", "1"},         {"MultGetNums", "-3", "1"},
        {"MultGetNums", "7", "7"},       {"MultGetNums", "x", "5"},         {"NovelConnTimeOut", "86400", "200"},
        {"NovelConnTimeOut", "0", "5"},  {"NovelConnTimeOut", "30", "30"},  {"DelayTime", "1e9", "20"},
        {"DelayTime", "-1", "0"},        {"ListPerLineNums", "500", "10"},  {"LinkDepth", "9", "2"},
        {"ScrollSpeed", "0", "1"},       {"FontSize", "4000", "72"},        {"TitleFontSize", "1", "9"},
        {"IntervalTime", "1", "30"},     {"IntervalTime", "100000", "360"}, {"IntervalTime", "120", "120"},
        {"IntervalTime", "0", "0"},      {"IntervalTime", "-5", "0"},
    };
    for (const auto& c : cases) {
        // Replaces the whole file for each row, so that the list of changes can name this one key
        // at most.
        dir.write(QStringLiteral("book.ini"), QByteArray("[Main]\r\n") + c.key + "=" + c.stored + "\r\n");
        const QStringList changed = LoadSettingsFromIni(ctx);
        EXPECT_EQ(ctx.settings.value(*Settings::findKey(QLatin1String(c.key))), QLatin1String(c.used))
            << c.key << "=" << c.stored;
        // Each change is named with what was stored; a value in range is none.
        EXPECT_EQ(changed, qstrcmp(c.stored, c.used) == 0
                               ? QStringList()
                               : QStringList{QString::fromLatin1(c.key) + "=" + c.used + "（原为" + c.stored + "）"})
            << c.key << "=" << c.stored;
    }

    // At start-up the user is told, once, which values were changed.
    RecordingMessageSink sink;
    ctx.setMessageSink(&sink);
    // Two values out of range in one file, to check that they are reported together in a single
    // message.
    dir.write(QStringLiteral("book.ini"), "[Main]\r\nIntervalTime=10\r\nMultGetNums=50\r\n");
    Registry registry(dir.file(QStringLiteral("registry.ini")));
    ASSERT_TRUE(LoadOrCreateSettings(ctx, registry));
    EXPECT_EQ(ctx.settings.IntervalTime, QStringLiteral("30"));
    EXPECT_EQ(sink.messages, QStringList{rangeChangedText({"IntervalTime=30（原为10）", "MultGetNums=10（原为50）"})});
    EXPECT_TRUE(sink.messages.value(0).startsWith("设置文件 book.ini 中有超出允许范围的值，已改为："));
    // Said once: book.ini now holds the values used.
    sink.messages.clear();
    ASSERT_TRUE(LoadOrCreateSettings(ctx, registry));
    EXPECT_TRUE(sink.messages.isEmpty());
    EXPECT_EQ(GetIniString(ctx, QStringLiteral("Main"), QStringLiteral("IntervalTime")), QStringLiteral("30"));
}

// A book.ini that cannot be the settings file is set aside as book.ini.bad, the user is told so, and the start goes
// on with the defaults in a fresh book.ini; a sound one stays where it is.
TEST_F(SettingsStore, ADamagedSettingsFileIsSetAsideAndTheStartGoesOnWithDefaults)
{
    RecordingMessageSink sink;
    ctx.setMessageSink(&sink);
    Registry registry(dir.file(QStringLiteral("registry.ini")));
    QByteArray junk(1024 * 1024, '\0');
    // The product is computed in 64 bits because 1048575 * 7919 is about 8.3 thousand million, far
    // beyond an int. Remainder plus one gives bytes from 1 to 251.
    for (int i = 0; i < junk.size(); ++i)
        junk[i] = char((qint64(i) * 7919 + 13) % 251 + 1); // no NUL, no section: only the size gives it away
    // Begins with a sound section and key, so here the number of lines alone has to mark the file
    // as damaged.
    const QByteArray lines = "[Main]\r\nMultGetNums=3\r\n" + QByteArray("\n").repeated(1000000);
    // Also begins soundly; the 64 zero bytes after it decide. MultGetNums=3 must not be picked up
    // from either file.
    const QByteArray binary = QByteArray("[Main]\r\nMultGetNums=3\r\n") + QByteArray(64, '\0');
    const struct
    {
        const char* name;
        QByteArray bytes; // empty: a folder in its place
    } cases[] = {{"1 MB of junk", junk},
                 {"a folder", {}},
                 {"a million lines", lines},
                 {"binary", binary},
                 {"no section", "MultGetNums=3\r\nwhat is this\r\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDataDir home;
        ProgramContext fresh(home.path());
        fresh.setMessageSink(&sink);
        sink.messages.clear();
        // The folder gets something inside, so that the check further down can tell a rename,
        // which keeps the contents, from deleting and creating anew.
        if (c.bytes.isEmpty())
            ASSERT_TRUE(QDir().mkpath(home.file(QStringLiteral("book.ini")) + QStringLiteral("/inside")));
        else
            home.write(QStringLiteral("book.ini"), c.bytes);
        // Neither this 9 nor the 3 in the damaged files may remain: the value must come out as the
        // default 5, which shows that the settings in memory are reset as well.
        fresh.settings.MultGetNums = QStringLiteral("9");
        ASSERT_TRUE(LoadOrCreateSettings(fresh, registry));
        ASSERT_EQ(sink.messages.size(), 1);
        EXPECT_TRUE(sink.messages[0].startsWith(QStringLiteral("设置文件已损坏")));
        EXPECT_TRUE(sink.messages[0].contains(home.file(QStringLiteral("book.ini.bad"))))
            << sink.messages[0].toStdString();
        EXPECT_EQ(fresh.settings.MultGetNums, QStringLiteral("5"));
        // A new book.ini must be in place, a regular file even where a folder stood before.
        EXPECT_TRUE(QFileInfo(home.file(QStringLiteral("book.ini"))).isFile());
        if (c.bytes.isEmpty())
            EXPECT_TRUE(QFileInfo(home.file(QStringLiteral("book.ini.bad/inside"))).isDir());
        else
            EXPECT_EQ(home.read(QStringLiteral("book.ini.bad")), c.bytes);
    }
    // A second damaged file keeps the first one set aside.
    dir.write(QStringLiteral("book.ini.bad"), "older");
    // book.ini.bad is taken now, so this file must go to book.ini.bad2 and leave the older copy as
    // it was.
    dir.write(QStringLiteral("book.ini"), binary);
    sink.messages.clear();
    ASSERT_TRUE(LoadOrCreateSettings(ctx, registry));
    EXPECT_EQ(dir.read(QStringLiteral("book.ini.bad")), QByteArray("older"));
    EXPECT_EQ(dir.read(QStringLiteral("book.ini.bad2")), binary);
    // A sound file, UTF-16 included, is read where it is and nothing is said.
    sink.messages.clear();
    // Half of this file's bytes after the mark are zero, which must not make it count as binary.
    // One section header without keys is enough for the file to be accepted.
    dir.write(QStringLiteral("book.ini"), QByteArray("\xFF\xFE[\0M\0a\0i\0n\0]\0\n\0", 16));
    ASSERT_TRUE(LoadOrCreateSettings(ctx, registry));
    EXPECT_TRUE(sink.messages.isEmpty());
    // With bad and bad2 present, bad3 is the name the next damaged file would get, so its absence
    // shows that nothing was moved.
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("book.ini.bad3"))));
}
