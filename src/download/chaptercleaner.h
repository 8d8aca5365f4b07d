// The text operations that prepare a cut-out chapter before it is stored: removing blocks between two marks,
// making text safe for the chapter file, and turning chapter HTML into the program's clean chapter text.
#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace core {
struct HtmlTree;
} // namespace core

namespace download {

class ChapterCleaner
{
public:
    // `charsetSetting` is the `charset` setting; `stopRequested` is asked once per picture tag of HtmlToCleanText,
    // after the yield, and ends it with an empty result when it answers true.
    explicit ChapterCleaner(const QString& charsetSetting = QStringLiteral("gb2312"),
                            std::function<bool()> stopRequested = {});

    // The text without every block from the start mark to the next end mark with at least one character between
    // them. The marks are regular-expression texts; letter case is ignored. A mark pair that does not compile
    // leaves the text as it is.
    static QString RemoveBlocks(const QString& html, const QString& start, const QString& end);

    // The text as a chapter file can hold it: unchanged with the setting "big5" (such pages are UTF-16), else
    // without NUL characters. Characters GBK lacks are kept; the HTML writers store them as &#NNNN;.
    QString NormalizeText(const QString& text) const;

    // The clean chapter text (core::CleanChapterMarkup): the text a browser shows, <p>/<br> breaks, <PRE> starts and
    // picture tags (on one line each), read as the HTML parser reads the page. A page written from the program's own
    // template gives its stored body; one whose template lacked the body markers gives its text without the
    // template's navigation and heading, its bookmark anchors kept. Active content is removed on every path; `read`,
    // where given, takes the parser's tree of the text returned when that check read it whole (for its count).
    QString HtmlToCleanText(const QString& html, std::shared_ptr<const core::HtmlTree>* read = nullptr) const;

private:
    QString charset_;
    std::function<bool()> stopRequested_;
};

} // namespace download
