// The parsed tree behind HtmlDocument and HtmlElement (gumbo's output and the memory it lives in). Internal to the
// HTML document layer.
#pragma once

#include <gumbo.h>

#include <QByteArray>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace core {

struct HtmlTree
{
    // Parses the text. Never fails: any input gives a tree with at least html, head and (unless a frameset) body.
    static std::shared_ptr<const HtmlTree> parse(const QString& html);
    // How many texts this thread has parsed so far: the chapter work reads each page once, and its tests hold it to
    // that.
    static quint64 parsedOnThisThread();

    HtmlTree() = default;
    ~HtmlTree();
    HtmlTree(const HtmlTree&) = delete;
    HtmlTree& operator=(const HtmlTree&) = delete;

    // The tree's nodes all live in these blocks and go with them at once: no per-node frees, and no recursion over a
    // deep tree when it is destroyed.
    void* allocate(size_t size);

    // Where a byte the nodes point at stands in the page's own UTF-8 (the parsed bytes differ from it only where
    // tag soup was cut).
    size_t sourceOffset(const void* at) const;

    QByteArray utf8; // the parsed bytes; gumbo's nodes point into them
    GumboOutput* output = nullptr;
    struct SourceCut
    {
        size_t parsedFrom, parsedTo; // the replacement in utf8
        size_t sourceFrom, sourceTo; // what it replaced in the page's UTF-8
    };
    std::vector<SourceCut> cuts;

private:
    std::vector<std::pair<char*, size_t>> blocks_;
    char* current_ = nullptr;
    size_t used_ = 0;
    size_t capacity_ = 0;
};

// Lower-case tag name of an element node (known tags by gumbo's table, unknown ones from the source).
QString htmlTagName(const GumboNode* node);

// Matches elements by tag name, any letter case; "*" matches every element.
struct HtmlTagMatcher
{
    explicit HtmlTagMatcher(const QString& name);
    bool matches(const GumboNode* node) const;

    bool any = false;
    GumboTag tag = GUMBO_TAG_UNKNOWN;
    QString unknownName; // lower case, for tags gumbo does not know
};

} // namespace core
