// Charsets: bytes decoded in each charset a page may name, and by the one decision, and text encoded back; a bad
// sequence never aborts. Text of any mix written in GB reads back as the same text: every character GBK holds as
// itself, every other one as one entity (or one "?" in plain text).
#include "core/text/charsetdecision.h"
#include "core/storage/fileroutines.h"
#include "core/text/charset.h"
#include "core/text/stringroutines.h"
#include "core/text/webroutines.h"
#include "fuzzinput.h"

#include <unordered_map>

namespace {

// Text to write, its own "&" taken out, so every reference read back is one the writer made; so are the C1 controls,
// whose references HTML reads as the Windows-1252 characters of those bytes, so that no page can carry them.
QString toWrite(QString text)
{
    for (QChar& c : text)
        if (c == QLatin1Char('&') || (c.unicode() >= 0x80 && c.unicode() <= 0x9F))
            c = QLatin1Char('+');
    return text;
}

// Whether GBK holds the character, asked once a character: the fuzzer meets the same ones again and again.
bool fits(char32_t cp)
{
    static std::unordered_map<char32_t, bool> known;
    const auto it = known.find(cp);
    if (it != known.end())
        return it->second;
    return known[cp] = core::charset::fitsGbk(core::charset::codePointText(cp));
}

void checkRoundTrip(const QString& text)
{
    using core::charset::Unencodable;
    // Pages and markup files (every GB page writer comes here): the same text once the references are read.
    const QByteArray gb = core::charset::toGbk(text, Unencodable::NumericEntity);
    if (core::DecodeHtmlEntities(core::charset::decode(gb, QStringLiteral("gbk"))) != text)
        __builtin_trap();
    // GB18030 holds every character (the text has no lone surrogate) but 24 private-use ones that glibc's GB18030
    // has given to standard characters since its 2022 tables: those are written as references.
    if (core::DecodeHtmlEntities(
            core::charset::decode(core::charset::encode(text, QStringLiteral("GB18030"), Unencodable::NumericEntity),
                                  QStringLiteral("gb18030"))) != text)
        __builtin_trap();
    // Plain text: what GBK holds as itself, the rest one "?" a character.
    const QString plain =
        core::charset::decode(core::charset::toGbk(text, Unencodable::Question), QStringLiteral("gbk"));
    const QList<uint> was = text.toUcs4();
    const QList<uint> got = plain.toUcs4();
    if (was.size() != got.size())
        __builtin_trap();
    for (qsizetype k = 0; k < was.size(); ++k)
        if (got[k] != was[k] && (got[k] != '?' || fits(was[k])))
            __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const QByteArray raw = fuzz::bytes(data, size);
    for (const char* label : {"gb2312", "gbk", "big5", "utf-8", "utf-16", "iso-8859-1", "x-unknown"}) {
        const QString text = core::charset::decode(raw, QString::fromLatin1(label));
        core::charset::encode(text, QString::fromLatin1(label), core::charset::Unencodable::NumericEntity);
    }
    const QString text = core::charset::fromGbk(raw);
    core::charset::toGbk(text);
    core::charset::fromUtf16Le(raw);
    core::charset::toUtf16LeWithBom(fuzz::text(data, size));
    checkRoundTrip(toWrite(fuzz::text(data, size)));
    // The same bytes read as a GB page would be, broken sequences and all, written back.
    checkRoundTrip(toWrite(core::charset::decode(raw, QStringLiteral("gbk"))));
    QString charset = QStringLiteral("gb2312");
    core::BytesToText(raw, charset);
    // A page decoded as the fetch does: header charset, declaration, fallbacks.
    core::DecodePage(raw, QString());
    core::DecodePage(raw, QStringLiteral("utf-8"));
    // The one decision, for documents and plain text, and a stored page read and written back in its form.
    core::CharsetDecision::readDocument(raw, QStringLiteral("gbk"));
    core::CharsetDecision::readPlainText(raw);
    core::PageForm form = core::PageForm::Gbk;
    const QString page = core::DecodePage(raw, &form);
    core::EncodePage(page, form);
    // UTF-8's count of broken sequences and its decoder agree.
    qsizetype broken = 0;
    core::charset::decode(raw, QStringLiteral("utf-8"), nullptr, &broken);
    if (core::charset::countUtf8(raw).broken != broken)
        __builtin_trap();
    return 0;
}
