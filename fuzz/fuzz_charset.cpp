// Charsets: bytes decoded in each charset a page may name, and by the one decision, and text encoded back; a bad
// sequence never aborts.
#include "core/charsetdecision.h"
#include "core/fileroutines.h"
#include "core/platform/charset.h"
#include "core/webroutines.h"
#include "fuzzinput.h"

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
