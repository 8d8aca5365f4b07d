#include "core/storage/inifile.h"

#include "core/storage/fileroutines.h"
#include "core/storage/filesafety.h"
#include "core/text/charset.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace core {

namespace {

QString trimmed(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && (s[b] == QLatin1Char(' ') || s[b] == QLatin1Char('\t')))
        ++b;
    while (e > b && (s[e - 1] == QLatin1Char(' ') || s[e - 1] == QLatin1Char('\t')))
        --e;
    return s.mid(b, e - b);
}

// A surrogate without its partner (a damaged UTF-16 file, a value cut in the middle of a pair) has no UTF-8 form:
// it becomes U+FFFD when read or set, so what the file is written with reads back the same.
QString withPairedSurrogates(QString text)
{
    const qsizetype n = text.size();
    QChar* c = text.data();
    for (qsizetype i = 0; i < n; ++i) {
        if (c[i].isHighSurrogate() && i + 1 < n && c[i + 1].isLowSurrogate())
            ++i;
        else if (c[i].isSurrogate())
            c[i] = QChar::ReplacementCharacter;
    }
    return text;
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// True when the bytes are a well-formed GBK text: ASCII, or a lead byte 81-FE with a trail byte 40-7E or 80-FE
// that names a character.
bool isGbkText(const QByteArray& bytes)
{
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const uchar lead = uchar(bytes[i]);
        if (lead < 0x80)
            continue;
        if (lead == 0x80 || lead == 0xFF || i + 1 >= n)
            return false;
        const uchar trail = uchar(bytes[++i]);
        if (trail < 0x40 || trail == 0x7F || trail == 0xFF)
            return false;
    }
    return !charset::fromGbk(bytes).contains(QChar::ReplacementCharacter);
}

// The program writes GBK when every value fits and UTF-8 with a byte-order mark otherwise. A file without a mark is
// GBK unless it is not GBK but is UTF-8 (edited by hand): short GBK values are often valid UTF-8 as well.
QString decodeIni(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return charset::utf8Text(QByteArrayView(bytes).sliced(3));
    if (bytes.startsWith("\xFF\xFE"))
        return charset::fromUtf16Le(bytes);
    if (!isGbkText(bytes)) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8.decode(bytes);
        if (!utf8.hasError())
            return text;
    }
    return charset::fromGbk(bytes);
}

} // namespace

bool IniFile::load(const QString& path)
{
    lines_.clear();
    const QFileInfo info(path);
    if (!info.exists())
        return true;
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    loadBytes(file.readAll());
    return true;
}

void IniFile::loadBytes(const QByteArray& bytes)
{
    loadText(decodeIni(bytes));
}

void IniFile::loadText(const QString& text)
{
    lines_.clear();
    QString section;
    const QStringList raw = withPairedSurrogates(text).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < raw.size(); ++i) {
        QString lineText = raw[i];
        if (lineText.endsWith(QLatin1Char('\r')))
            lineText.chop(1);
        lineText.remove(QChar(0));
        const QString t = trimmed(lineText);
        Line line;
        line.text = lineText;
        if (t.isEmpty()) {
            if (i == raw.size() - 1)
                break; // the end of the last line
            line.text.clear();
        } else if (t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#'))) {
            // a comment: kept as it stands
        } else if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            section = trimmed(t.mid(1, t.size() - 2));
            line.header = true;
            line.section = section;
        } else {
            const qsizetype eq = t.indexOf(QLatin1Char('='));
            if (eq <= 0 || section.isEmpty())
                continue; // garbage, or a key outside any section
            line.section = section;
            line.key = trimmed(t.left(eq));
            QString v = trimmed(t.mid(eq + 1));
            if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) &&
                v.back() == v.front())
                v = v.mid(1, v.size() - 2);
            line.value = v;
            // Control characters mark a damaged line.
            bool damaged = false;
            for (QChar c : line.key)
                damaged |= c.unicode() < 0x20 || c == QChar::ReplacementCharacter;
            if (damaged)
                continue;
        }
        lines_.push_back(std::move(line));
    }
}

qsizetype IniFile::find(const QString& section, const QString& key) const
{
    for (qsizetype i = 0; i < qsizetype(lines_.size()); ++i) {
        const Line& l = lines_[size_t(i)];
        if (!l.key.isEmpty() && sameName(l.section, section) && sameName(l.key, key))
            return i;
    }
    return -1;
}

QString IniFile::value(const QString& section, const QString& key) const
{
    const qsizetype i = find(section, key);
    return i < 0 ? QString() : lines_[size_t(i)].value;
}

bool IniFile::contains(const QString& section, const QString& key) const
{
    return find(section, key) >= 0;
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    // Line breaks would split the value into lines of their own.
    QString v = withPairedSurrogates(value);
    v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    v.remove(QChar(0));
    const qsizetype at = find(section, key);
    if (at >= 0) {
        lines_[size_t(at)].value = v;
        return;
    }
    Line line;
    line.section = section;
    line.key = key;
    line.value = v;
    // After the last key line of the section, or after its header.
    qsizetype insertAt = -1;
    for (qsizetype i = 0; i < qsizetype(lines_.size()); ++i) {
        const Line& l = lines_[size_t(i)];
        if ((l.header || !l.key.isEmpty()) && sameName(l.section, section))
            insertAt = i + 1;
    }
    if (insertAt < 0) {
        Line header;
        header.header = true;
        header.section = section;
        lines_.push_back(header);
        lines_.push_back(line);
        return;
    }
    lines_.insert(lines_.begin() + insertAt, line);
}

void IniFile::removeKey(const QString& section, const QString& key)
{
    const qsizetype at = find(section, key);
    if (at >= 0)
        lines_.erase(lines_.begin() + at);
}

void IniFile::removeSection(const QString& section)
{
    std::erase_if(lines_,
                  [&](const Line& l) { return (l.header || !l.key.isEmpty()) && sameName(l.section, section); });
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const Line& l : lines_) {
        if (l.header)
            out << l.section;
    }
    return out;
}

// The reader drops blanks around a value and one pair of surrounding quotes; a value that would lose either is
// written inside one more pair of quotes, so it reads back as it was set. So is one that would make its line read as
// a section header ("[a=b]": a key that starts with "[" and a value that ends with "]", as a damaged file can hold).
static QString quotedForReading(const QString& key, const QString& value)
{
    const bool quoted = value.size() >= 2 &&
                        (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
                        value.back() == value.front();
    const bool looksLikeHeader = key.startsWith(QLatin1Char('[')) && value.endsWith(QLatin1Char(']'));
    if (quoted || looksLikeHeader || trimmed(value) != value)
        return QLatin1Char('"') + value + QLatin1Char('"');
    return value;
}

QString IniFile::toText() const
{
    QString out;
    for (const Line& l : lines_) {
        if (l.header)
            out += QLatin1Char('[') + l.section + QLatin1Char(']');
        else if (!l.key.isEmpty())
            out += l.key + QLatin1Char('=') + quotedForReading(l.key, l.value);
        else
            out += l.text;
        out += QLatin1String("\r\n");
    }
    return out;
}

QByteArray IniFile::toBytes() const
{
    const QString text = toText();
    if (charset::fitsGbk(text))
        return charset::toGbk(text);
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

bool IniFile::save(const QString& path, QString* error) const
{
    // Settings may hold passwords and addresses of the user's: for the owner's eyes only.
    return WritePrivateFileAtomically(toBytes(), path, error);
}

} // namespace core
