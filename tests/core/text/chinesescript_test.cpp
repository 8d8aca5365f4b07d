#include "core/text/chinesescript.h"
#include "core/text/charset.h"

#include <gtest/gtest.h>

using namespace core;

namespace {

QString q(const char16_t* s)
{
    return QString::fromUtf16(s);
}

// The program's own further pairs, which the tables end with.
const char16_t kTailSimplified[] = u"发叹鬓胧产恶珑秾只袅么阖余须为面干准里熏岖泾铮复酸松并颀径致讷鲛啭飔众哄铄蓦采铺缦"
                                   u"尽台卤炼飒嗫赞迹颜靥铿哒台历线总岁铁药关铠"
                                   u"盘镖征贻艳禅髅鳕挂雕亵渎裆闲蹑回荡泸郁宁脏莺潇启仆尴茏玑鸠阙鲲症觑辟纤雳诶谏绫缭缈"
                                   u"钟埚镂伪妩娆萦籁鹧鸪鸨辘轳钗汇绉魇帏亘鸾谄"
                                   u"俨帼跄觊觎犷铳恒骜嘤咛绯讪漓忾荜韬嫔谕缛娈纰鳖苏馊绡殡哝驸勋辄谑怆颔鳅矶藓赈颌鸹纨"
                                   u"龇缟怅窦稣啧谀惬胪叽笃驿绮缇缜飙茕箫觞跷篑"
                                   u"锈恹瘾浏钩殇呓傥暧镏飕鹫饬脔躏艳绛";
const char16_t kTailTraditional[] = u"髮嘆鬢朧產噁瓏穠隻嬝麼闔餘鬚為麵乾準裡燻嶇涇錚復痠鬆併頎逕緻訥鮫囀颸眾鬨鑠驀採舖"
                                    u"縵儘臺滷鍊颯囁讚跡顏靨鏗噠檯歷綫縂嵗鉄葯関鎧"
                                    u"槃鏢徵貽艷禪髏鱈掛鵰褻瀆襠閒躡迴盪瀘鬱寧臟鶯瀟啟僕尷蘢璣鳩闕鯤癥覷闢縴靂誒諫綾繚"
                                    u"緲鐘堝鏤偽嫵嬈縈籟鷓鴣鴇轆轤釵匯縐魘幃亙鸞諂"
                                    u"儼幗蹌覬覦獷銃恆驁嚶嚀緋訕灕愾蓽韜嬪諭縟孌紕鱉甦餿綃殯噥駙勛輒謔愴頷鰍磯蘚賑頜鴰"
                                    u"紈齜縞悵竇穌嘖諛愜臚嘰篤驛綺緹縝飆煢簫觴蹺簣"
                                    u"銹懨癮瀏鉤殤囈儻曖鎦颼鷲飭臠躪艶絳";

// Simplified characters with several traditional forms: the first form is the one the conversion gives.
const char16_t* const kFirstForms[] = {
    u"鳖鼈鱉",   u"并並併", u"产産產", u"冲衝沖", u"荡蕩盪", u"恶惡噁", u"发發髮", u"复複復", u"干幹乾",
    u"钩鈎鉤",   u"关關関", u"汇彙匯", u"径徑逕", u"尽盡儘", u"里裏裡", u"历曆歷", u"炼煉鍊", u"卤鹵滷",
    u"么麽麼",   u"宁甯寧", u"盘盤槃", u"铺鋪舖", u"启啓啟", u"苏蘇甦", u"岁歲嵗", u"叹歎嘆", u"铁鐵鉄",
    u"为爲為",   u"伪僞偽", u"纤纖縴", u"闲閑閒", u"线線綫", u"锈鏽銹", u"须須鬚", u"勋勳勛", u"颜顔顏",
    u"艳豔艷艶", u"药藥葯", u"赞贊讚", u"脏髒臟", u"钟鍾鐘", u"众衆眾", u"总總縂", u"台臺檯",
};

} // namespace

TEST(ChineseScript, Numerals)
{
    const struct
    {
        long n;
        const char16_t* text;
    } numbers[] = {
        {0, u""},           {10, u"十"},          {11, u"十一"},        {15, u"十五"},
        {20, u"二十"},      {100, u"一百"},       {101, u"一百零一"},   {105, u"一百零五"},
        {110, u"一百一十"}, {115, u"一百一十五"}, {999, u"九百九十九"}, {1000, u""},
        {-5, u""},          {7, u"七"},           {230, u"二百三十"},
    };
    for (const auto& c : numbers)
        EXPECT_EQ(NumberToChinese(c.n), q(c.text)) << c.n;

    const struct
    {
        const char16_t* text;
        long value;
    } digits[] = {
        {u"零", 0},         {u"七", 7},    {u"九", 9}, {u"十", 10}, {u"百", 100}, {u"千", 1000}, {u"万", 10000},
        {u"亿", 100000000}, {u"七十", -1}, {u"", -1},  {u"两", -1}, {u"〇", -1},  {u"壹", -1},   {u"7", -1},
    };
    for (const auto& c : digits)
        EXPECT_EQ(ChineseDigitValue(q(c.text)), c.value) << q(c.text).toStdString();
}

TEST(ChineseScript, ConversionExamples)
{
    EXPECT_EQ(ConvertChineseScript(q(u"发展"), true), q(u"發展"));
    EXPECT_EQ(ConvertChineseScript(q(u"頭髮"), false), q(u"头发"));
    EXPECT_EQ(ConvertChineseScript(q(u"髮"), false), q(u"发"));
    EXPECT_EQ(ConvertChineseScript(q(u"发"), true), q(u"發"));
    EXPECT_EQ(ConvertChineseScript(q(u"这个国家的历史"), true), q(u"這個國家的曆史"));
    EXPECT_EQ(ConvertChineseScript(q(u"這個國家"), false), q(u"这个国家"));
    // Characters that are their own usual traditional form stay; their narrower further form still converts back.
    EXPECT_EQ(ConvertChineseScript(q(u"返回目录，方面一致，症状，雕刻，淋漓，酸甜，哄骗"), true),
              q(u"返回目錄，方面一致，症狀，雕刻，淋漓，酸甜，哄騙"));
    EXPECT_EQ(ConvertChineseScript(q(u"迴避麵條精緻癥結起鬨鵰灕痠"), false), q(u"回避面条精致症结起哄雕漓酸"));
    for (bool toTraditional : {true, false}) {
        EXPECT_EQ(ConvertChineseScript(q(u"abc，123"), toTraditional), q(u"abc，123"));
        EXPECT_EQ(ConvertChineseScript(QString(), toTraditional), QString());
    }
    // Characters outside the tables, surrogate pairs included, pass through; the length never changes.
    const QString mixed = q(u"出来") + QString::fromUcs4(U"\U00020000\U0001F600", 2) + QChar(0xD800) + q(u"後");
    EXPECT_EQ(ConvertChineseScript(mixed, true).size(), mixed.size());
    EXPECT_EQ(ConvertChineseScript(mixed, false),
              q(u"出来") + QString::fromUcs4(U"\U00020000\U0001F600", 2) + QChar(0xD800) + q(u"后"));
}

TEST(ChineseScript, TablePropertiesHold)
{
    // The first form of each repeated character wins; the later forms convert back to it.
    for (const char16_t* forms : kFirstForms) {
        const QString f = q(forms);
        EXPECT_EQ(ConvertChineseScript(f.left(1), true), f.mid(1, 1)) << f.toStdString();
        for (qsizetype i = 1; i < f.size(); ++i)
            EXPECT_EQ(ConvertChineseScript(f.mid(i, 1), false), f.left(1)) << f.toStdString();
    }
    // Every listed further pair is present: its traditional character converts to its simplified one, and its
    // simplified character converts to a traditional form that comes back to it.
    const QString simplified = q(kTailSimplified);
    const QString traditional = q(kTailTraditional);
    ASSERT_EQ(simplified.size(), 203);
    ASSERT_EQ(traditional.size(), 203);
    for (qsizetype i = 0; i < simplified.size(); ++i) {
        const QString s = simplified.mid(i, 1);
        EXPECT_EQ(ConvertChineseScript(traditional.mid(i, 1), false), s) << traditional.mid(i, 1).toStdString();
        EXPECT_EQ(ConvertChineseScript(ConvertChineseScript(s, true), false), s) << s.toStdString();
    }
    // Whole texts: the table converts only GBK double-byte characters, so the GBK writers keep working.
    const QString sample = simplified + traditional;
    for (bool toTraditional : {true, false}) {
        const QString converted = ConvertChineseScript(sample, toTraditional);
        EXPECT_EQ(converted.size(), sample.size());
        EXPECT_TRUE(charset::fitsGbk(converted));
    }
}
