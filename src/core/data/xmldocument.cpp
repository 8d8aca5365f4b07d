/*
 * Parses XML from a file, bytes or decoded text into a libxml2 tree and finds elements in it by
 * name. load() and loadBytes() choose the encoding, loadXml() fixes it to UTF-8, and all three
 * lead to parse(), the one place that creates the tree. Each load first frees the old tree, so a
 * failure leaves an empty document with the reason in error_. XmlNode objects point into the tree
 * and must not be used after the next load or the document's end.
 */
#include "core/data/xmldocument.h"

#include <QFile>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <mutex>

namespace core {

namespace {

// Nothing outside the document is ever read: external subsets and entities resolve to nothing.
xmlParserInputPtr refuseExternal(const char*, const char*, xmlParserCtxtPtr)
{
    return nullptr;
}

void initLibxml()
{
    static std::once_flag once;
    // The entity loader is one setting for the whole process, so it is installed once, before the
    // first parse.
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(refuseExternal);
    });
}

// No DTD loading or validation, no entity substitution, no network; errors are collected, not printed.
constexpr int SafeOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;

bool isGbFamily(const QString& label)
{
    const QString l = label.trimmed().toLower();
    return l == QLatin1String("gb2312") || l == QLatin1String("gb_2312") || l == QLatin1String("gbk") ||
           l == QLatin1String("x-gbk") || l == QLatin1String("cp936") || l == QLatin1String("gb_2312-80") ||
           l == QLatin1String("csgb2312") || l == QLatin1String("windows-936");
}

} // namespace

XmlDocument::~XmlDocument()
{
    clear();
}

void XmlDocument::clear()
{
    if (doc_) {
        xmlFreeDoc(doc_);
        doc_ = nullptr;
    }
}

QString XmlDocument::declaredEncoding(const QByteArray& head)
{
    // A UTF-8 byte order mark may come first; any other start counts as no declaration.
    if (!head.startsWith("<?xml") && !head.startsWith("\xEF\xBB\xBF<?xml"))
        return {};
    const int end = head.indexOf("?>");
    const QByteArray decl = end < 0 ? head.left(200) : head.left(end);
    int pos = decl.indexOf("encoding");
    if (pos < 0)
        return {};
    pos += 8;
    while (pos < decl.size() && (decl[pos] == ' ' || decl[pos] == '='))
        ++pos;
    if (pos >= decl.size() || (decl[pos] != '"' && decl[pos] != '\''))
        return {};
    const char quote = decl[pos];
    const int close = decl.indexOf(quote, pos + 1);
    if (close < 0)
        return {};
    return QString::fromLatin1(decl.mid(pos + 1, close - pos - 1));
}

bool XmlDocument::load(const QString& path)
{
    clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error_ = QStringLiteral("cannot open %1").arg(path);
        return false;
    }
    if (file.size() > MaxSize) {
        error_ = QStringLiteral("file too large");
        return false;
    }
    // One byte over the limit is asked for, so a file that grew after the size check is still
    // refused by loadBytes().
    return loadBytes(file.read(MaxSize + 1));
}

bool XmlDocument::loadBytes(const QByteArray& bytes)
{
    clear();
    if (bytes.size() > MaxSize) {
        error_ = QStringLiteral("document too large");
        return false;
    }
    // The program's files say gb2312 but hold GBK; read the whole family as its superset.
    if (isGbFamily(declaredEncoding(bytes.left(256))))
        return parse(bytes, "GB18030", XML_PARSE_IGNORE_ENC);
    // Without a given encoding libxml2 goes by the byte order mark or the declaration, else UTF-8.
    return parse(bytes, nullptr, 0);
}

bool XmlDocument::loadXml(const QString& text)
{
    clear();
    if (qint64(text.size()) > MaxSize) {
        error_ = QStringLiteral("document too large");
        return false;
    }
    // The bytes are UTF-8 now even where the declaration still says gb2312, hence
    // XML_PARSE_IGNORE_ENC.
    return parse(text.toUtf8(), "UTF-8", XML_PARSE_IGNORE_ENC);
}

bool XmlDocument::parse(const QByteArray& bytes, const char* encoding, int extraOptions)
{
    initLibxml();
    error_.clear();
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) {
        error_ = QStringLiteral("out of memory");
        return false;
    }
    // The cast to int holds: 16 Mi units of text grow to at most 48 MiB as UTF-8.
    doc_ = xmlCtxtReadMemory(ctxt, bytes.constData(), int(bytes.size()), nullptr, encoding, SafeOptions | extraOptions);
    if (!doc_ || !ctxt->wellFormed) {
        // The error belongs to the parser context, so its message is copied before that is freed.
        const xmlError* err = xmlCtxtGetLastError(ctxt);
        error_ = err && err->message ? QString::fromUtf8(err->message).trimmed() : QStringLiteral("parse error");
        clear();
    } else if (!xmlDocGetRootElement(doc_)) {
        error_ = QStringLiteral("no document element");
        clear();
    }
    xmlFreeParserCtxt(ctxt);
    return doc_ != nullptr;
}

XmlNode XmlDocument::documentElement() const
{
    return doc_ ? XmlNode(xmlDocGetRootElement(doc_)) : XmlNode();
}

QList<XmlNode> XmlDocument::selectNodes(const QString& name) const
{
    QList<XmlNode> result;
    const XmlNode root = documentElement();
    if (root.isNull())
        return result;
    if (root.nodeName() == name)
        result << root;
    // descendants() leaves out the root, so it was tested first; this keeps document order.
    result << root.descendants(name);
    return result;
}

XmlNode XmlDocument::selectSingleNode(const QString& name) const
{
    const QList<XmlNode> nodes = selectNodes(name);
    return nodes.isEmpty() ? XmlNode() : nodes.first();
}

} // namespace core
