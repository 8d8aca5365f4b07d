// A Windows-style initialisation file (sections in square brackets, key=value lines) read and written whole.
// Sections and keys compare without regard to case; values are trimmed and lose one pair of enclosing quotes.
// The file is read as UTF-8 when it starts with a UTF-8 byte-order mark (or is valid UTF-8), else as GBK; it is
// written in GBK when every character fits, else in UTF-8 with a byte-order mark, so no value is ever lost.
// Lines that are neither sections, keys, comments nor blank are skipped (and dropped on the next write).
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace core {

class IniFile
{
public:
    // Reads the file; a missing or unreadable file gives an empty one. False when the file exists but could not be
    // read.
    bool load(const QString& path);
    void loadText(const QString& text);
    // The bytes of a file, decoded as load() decodes them.
    void loadBytes(const QByteArray& bytes);

    QString value(const QString& section, const QString& key) const; // "" when missing
    bool contains(const QString& section, const QString& key) const;
    // Updates the key in place, or appends it to its section (the section is added at the end when missing).
    void setValue(const QString& section, const QString& key, const QString& value);
    void removeKey(const QString& section, const QString& key);
    void removeSection(const QString& section);
    // The section names in file order.
    QStringList sections() const;

    QString toText() const; // lines joined by CR LF
    QByteArray toBytes() const;
    // Writes through a temporary file renamed into place; false (reason in *error) when it failed.
    bool save(const QString& path, QString* error = nullptr) const;

private:
    struct Line
    {
        QString text;    // the line as it stands (for comments and blank lines)
        QString section; // the section this line belongs to (for key lines and the header itself)
        QString key;     // empty for headers, comments and blank lines
        QString value;
        bool header = false;
    };
    qsizetype find(const QString& section, const QString& key) const;
    std::vector<Line> lines_;
};

} // namespace core
