// Stands in for the platform's XML document (DOM parser): libxml2 with no DTD loading, no external entities, no
// network access and a size limit.
#pragma once

#include "core/data/xmlnode.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct _xmlDoc;

namespace core {

class XmlDocument
{
public:
    // Larger documents are refused unread: nothing the program writes comes near it.
    static constexpr qint64 MaxSize = 16 * 1024 * 1024;

    XmlDocument() = default;
    ~XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // Loads a file, honouring its declared encoding; the gb2312/gbk family is read as GB18030 so characters
    // beyond GB2312 survive. False (and an empty document) for a missing, oversized or malformed file.
    bool load(const QString& path);
    // Parses bytes as a file's content would be parsed.
    bool loadBytes(const QByteArray& bytes);
    // Parses text; the declared encoding is ignored (the text is already decoded).
    bool loadXml(const QString& text);

    bool isLoaded() const { return doc_ != nullptr; }
    // Why the last load failed.
    QString errorText() const { return error_; }

    // The root element, or a null node.
    XmlNode documentElement() const;
    // Every element of the document with that qualified name, in document order (the "//name" selection).
    QList<XmlNode> selectNodes(const QString& qualifiedName) const;
    // The first of them, or a null node.
    XmlNode selectSingleNode(const QString& qualifiedName) const;

    // The encoding a document's declaration names ("" when none), from its first bytes.
    static QString declaredEncoding(const QByteArray& head);

private:
    bool parse(const QByteArray& bytes, const char* encoding, int extraOptions);
    void clear();
    _xmlDoc* doc_ = nullptr;
    QString error_;
};

} // namespace core
