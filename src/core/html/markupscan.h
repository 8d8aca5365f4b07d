// The tokens of a page as the HTML parser's tokenizer reads them, without building a tree: for passes over long
// pages (a contents page of 50,000 links) that need only where comments, script blocks and tags stand. Comments end
// where the parser ends them ("<!-->", "<!---->", "--!>"), raw text and RCDATA (script, style, textarea, title, …)
// run to their end tag as the parser runs them, a ">" inside a quoted value does not end a tag.
//
// Where the tree builder changes how the rest is tokenized (foreign content beyond plain drawings, a select holding
// more than options, a frameset, a CDATA section) the scan stops and says so: the caller then asks the parser.
#pragma once

#include <QStringView>
#include <QVarLengthArray>

#include <vector>

namespace core {

class MarkupScan
{
public:
    enum class Kind {
        Text,     // text, also the content of a raw text or RCDATA element
        StartTag, // name() and attributes() are the tag's
        EndTag,
        Comment, // also "<?…>", "<!…>" and "</ …>", which the parser reads as comments
        Doctype
    };

    struct Attribute
    {
        QStringView name;  // as written (the parser folds ASCII letters to lower case)
        QStringView value; // as written, references not decoded, without its quotes
        bool quoted = false;
    };

    struct Token
    {
        Kind kind = Kind::Text;
        qsizetype from = 0; // [from, to) in the text
        qsizetype to = 0;
        QStringView name;         // a tag's name as written
        bool selfClosing = false; // a start tag ending in "/>"
        bool foreign = false;     // a tag inside an svg or math drawing
    };

    // Without `attributes`, attributes() stays empty (a pass that needs only where tags stand is spared them).
    explicit MarkupScan(QStringView text, bool attributes = true)
        : t_(text), n_(text.size()), attributesWanted_(attributes)
    {}

    // The next token. False at the end of the text, and where the scan can no longer tell what the parser reads:
    // exact() is then false.
    bool next(Token& token);
    bool exact() const { return exact_; }
    // Whether the text after the last token reads as it would on its own: plain data, no select or drawing open.
    bool atRest() const { return exact_ && content_ == Content::Data && !inSelect_ && foreign_.isEmpty(); }
    // The attributes of the last tag, the first of each name only (as the parser keeps them).
    const std::vector<Attribute>& attributes() const { return attributes_; }

    // Whether a tag's name is the lower-case ASCII `name`, letter case ignored.
    static bool isNamed(QStringView tagName, QLatin1StringView name);

private:
    enum class Content { Data, RcData, RawText, ScriptData, PlainText };

    bool readTag(qsizetype at, bool end, Token& token);
    bool readMarkupDeclaration(qsizetype at, Token& token);
    qsizetype rawTextEnd(qsizetype from) const;
    qsizetype scriptDataEnd(qsizetype from) const;
    bool isEndTagOf(qsizetype at, QStringView name) const;
    bool afterStartTag(Token& token);
    bool afterEndTag(const Token& token);
    bool stop();

    QStringView t_;
    qsizetype n_;
    qsizetype at_ = 0;
    bool exact_ = true;
    bool attributesWanted_ = true;
    Content content_ = Content::Data;
    QStringView contentName_; // the element whose raw text or RCDATA is read next
    bool inSelect_ = false;
    QVarLengthArray<QStringView, 8> foreign_; // the open elements of a drawing, innermost last
    std::vector<Attribute> attributes_;       // cleared, never freed, from tag to tag
};

} // namespace core
