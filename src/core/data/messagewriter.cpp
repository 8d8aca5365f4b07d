/*
 * Assembles a MESSAGE document in memory. The calls run beginRecord, then field for the record's
 * fields in order, then endRecord, which moves the finished record from record_ to body_; toText
 * wraps body_ in the declaration and the root element. An invalid name does not stop the writing
 * but sets ok_ to false for good, and toText and toBytes then give nothing.
 */
#include "core/data/messagewriter.h"

#include "core/text/charset.h"

namespace core {

namespace {
const QString Crlf = QStringLiteral("\r\n");
}

QString MessageWriter::declaration()
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"gb2312\"?>");
}

QString MessageWriter::emptyDocument()
{
    return declaration() + Crlf + QStringLiteral("<MESSAGE>") + Crlf + QStringLiteral("</MESSAGE>") + Crlf;
}

bool MessageWriter::isValidName(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        const bool start = c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char(':');
        // The first character must be a letter, "_" or ":"; later ones may also be digits, "-",
        // "." or non-spacing marks. So "a1" passes and "1a" does not.
        if (i == 0 ? !start
                   : !(start || c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('.') ||
                       c.category() == QChar::Mark_NonSpacing))
            return false;
    }
    return true;
}

QString MessageWriter::escape(const QString& value)
{
    QString out;
    out.reserve(value.size() + 16);
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t c = value[i].unicode();
        switch (c) {
        case u'&':
            out += QLatin1String("&amp;");
            continue;
        case u'<':
            out += QLatin1String("&lt;");
            continue;
        case u'>':
            out += QLatin1String("&gt;");
            continue;
        case u'\r':
            out += QLatin1String("&#13;");
            continue;
        case 0x20AC: // code page 936 puts the euro sign at 0x80, which GB18030 readers reject
            out += QLatin1String("&#8364;");
            continue;
        default:
            break;
        }
        // CR has already been handled in the switch, so of the characters below 0x20 just tab and
        // LF get past this test.
        if (c < 0x20 && c != u'\t' && c != u'\n')
            continue;
        if (c == 0xFFFE || c == 0xFFFF)
            continue;
        // A surrogate pair is copied as a unit, with ++i stepping over its second half; a lone
        // half is dropped, as it stands for no character.
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < value.size() && QChar::isLowSurrogate(value[i + 1].unicode())) {
                out += value[i];
                out += value[++i];
            }
            continue;
        }
        if (QChar::isLowSurrogate(c))
            continue;
        out += QChar(c);
    }
    return out;
}

void MessageWriter::beginRecord(const QString& recordName)
{
    if (!isValidName(recordName))
        ok_ = false;
    record_ = QLatin1Char('<') + recordName + QLatin1Char('>');
}

void MessageWriter::field(const QString& fieldName, const QString& value)
{
    if (!isValidName(fieldName))
        ok_ = false;
    // An empty field still gets its element, so later fields keep their position for
    // ParseMessageXml.
    if (value.isEmpty()) {
        record_ += QLatin1Char('<') + fieldName + QLatin1String("/>");
        return;
    }
    record_ += QLatin1Char('<') + fieldName + QLatin1Char('>') + escape(value) + QLatin1String("</") + fieldName +
               QLatin1Char('>');
}

void MessageWriter::endRecord()
{
    // The record's name is read back from its opening tag: in "<Site><name/>" the first ">" is at
    // index 5, and mid(1, 4) gives "Site".
    const qsizetype open = record_.indexOf(QLatin1Char('>'));
    body_ += record_ + QLatin1String("</") + record_.mid(1, open - 1) + QLatin1Char('>');
    record_.clear();
    ++records_;
}

QString MessageWriter::toText() const
{
    if (!ok_)
        return {};
    if (records_ == 0)
        return emptyDocument();
    const QString text =
        declaration() + Crlf + QStringLiteral("<MESSAGE>") + body_ + QStringLiteral("</MESSAGE>") + Crlf;
    // Other text takes a trip through GBK bytes, which turns the characters GBK lacks into
    // references; toBytes then has nothing left to replace.
    if (charset::fitsGbk(text))
        return text;
    // Only element text can hold such characters, so character references are safe everywhere they appear.
    return charset::fromGbk(charset::toGbk(text, charset::Unencodable::NumericEntity));
}

QByteArray MessageWriter::toBytes() const
{
    return charset::toGbk(toText(), charset::Unencodable::NumericEntity);
}

QString MessageWriter::GetStartTag(const QString& name, const QString& attributeName, const QString& attributeValue)
{
    QString tag = QLatin1Char('<') + name;
    if (!attributeName.isEmpty())
        tag += QLatin1Char(' ') + attributeName + QLatin1String("=\"") + attributeValue + QLatin1Char('"');
    return tag + QLatin1Char('>');
}

QString MessageWriter::GetEndTag(const QString& name)
{
    return QLatin1String("</") + name + QLatin1Char('>');
}

} // namespace core
