// The text a browser gives for a page's elements ("innerText"), shared by the parsed tree's walk and the simple
// pages' reader. Internal to the HTML document layer.
#pragma once

#include <gumbo.h>

#include <QString>
#include <QStringView>

#include <algorithm>

namespace core::innertext {

inline bool isHiddenTag(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_HEAD:
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_TITLE:
    case GUMBO_TAG_META:
    case GUMBO_TAG_LINK:
    case GUMBO_TAG_BASE:
    case GUMBO_TAG_TEMPLATE:
    case GUMBO_TAG_NOSCRIPT:
    case GUMBO_TAG_NOEMBED:
    case GUMBO_TAG_NOFRAMES:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_AREA:
    case GUMBO_TAG_DATALIST:
    case GUMBO_TAG_PARAM:
    case GUMBO_TAG_RP:
    case GUMBO_TAG_SOURCE:
    case GUMBO_TAG_TRACK:
    case GUMBO_TAG_INPUT:
    case GUMBO_TAG_TEXTAREA:
        return true;
    default:
        return false;
    }
}

// Line breaks an element asks for before and after itself (a browser's block boxes; paragraphs keep an empty line).
inline int blockBreaks(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_P:
        return 2;
    case GUMBO_TAG_HTML:
    case GUMBO_TAG_BODY:
    case GUMBO_TAG_ADDRESS:
    case GUMBO_TAG_ARTICLE:
    case GUMBO_TAG_ASIDE:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_CENTER:
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_FIGURE:
    case GUMBO_TAG_FIGCAPTION:
    case GUMBO_TAG_FOOTER:
    case GUMBO_TAG_FORM:
    case GUMBO_TAG_HEADER:
    case GUMBO_TAG_HGROUP:
    case GUMBO_TAG_MAIN:
    case GUMBO_TAG_NAV:
    case GUMBO_TAG_SECTION:
    case GUMBO_TAG_DETAILS:
    case GUMBO_TAG_SUMMARY:
    case GUMBO_TAG_LEGEND:
    case GUMBO_TAG_FIELDSET:
    case GUMBO_TAG_LISTING:
    case GUMBO_TAG_PLAINTEXT:
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_XMP:
    case GUMBO_TAG_DL:
    case GUMBO_TAG_DD:
    case GUMBO_TAG_DT:
    case GUMBO_TAG_OL:
    case GUMBO_TAG_UL:
    case GUMBO_TAG_MENU:
    case GUMBO_TAG_DIR:
    case GUMBO_TAG_LI:
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_TABLE:
    case GUMBO_TAG_CAPTION:
    case GUMBO_TAG_THEAD:
    case GUMBO_TAG_TBODY:
    case GUMBO_TAG_TFOOT:
    case GUMBO_TAG_TR:
    case GUMBO_TAG_OPTION:
    case GUMBO_TAG_OPTGROUP:
    case GUMBO_TAG_FRAMESET:
        return 1;
    default:
        return 0;
    }
}

inline bool keepsWhiteSpace(GumboTag tag)
{
    return tag == GUMBO_TAG_PRE || tag == GUMBO_TAG_LISTING || tag == GUMBO_TAG_PLAINTEXT || tag == GUMBO_TAG_XMP;
}

inline bool isCollapsibleSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

class TextRenderer
{
public:
    // The text goes in by runs of characters that are neither blanks nor (kept) line feeds.
    void text(QStringView t, bool keepSpace)
    {
        const qsizetype n = t.size();
        qsizetype i = 0;
        while (i < n) {
            const QChar c = t[i];
            if (keepSpace ? c == u'\n' : isCollapsibleSpace(c)) {
                if (keepSpace)
                    lineBreak();
                else if (!lineStart_)
                    space_ = true;
                ++i;
                continue;
            }
            qsizetype end = i + 1;
            while (end < n && !(keepSpace ? t[end] == u'\n' : isCollapsibleSpace(t[end])))
                ++end;
            flush();
            out_.append(t.mid(i, end - i));
            i = end;
        }
    }

    void reserve(qsizetype size) { out_.reserve(size); }

    // A required break count: runs of them merge into the largest; none at the very start or end.
    void requireBreaks(int n)
    {
        breaks_ = std::max(breaks_, n);
        space_ = false;
    }

    void lineBreak()
    {
        flushBreaks();
        out_.append(QLatin1String("\r\n"));
        lineStart_ = true;
        space_ = false;
    }

    void tab()
    {
        flush();
        out_.append(u'\t');
        lineStart_ = true; // white space after a cell separator is collapsed away, as at a line start
    }

    QString result() { return std::move(out_); }

private:
    void flushBreaks()
    {
        if (breaks_ > 0 && !out_.isEmpty()) {
            for (int i = 0; i < breaks_; ++i)
                out_.append(QLatin1String("\r\n"));
            lineStart_ = true;
            space_ = false;
        }
        breaks_ = 0;
    }

    void flush()
    {
        if (breaks_ > 0 && !out_.isEmpty()) {
            flushBreaks();
        } else {
            breaks_ = 0;
            if (space_)
                out_.append(u' ');
        }
        space_ = false;
        lineStart_ = false;
    }

    QString out_;
    int breaks_ = 0;
    bool space_ = false;
    bool lineStart_ = true;
};

} // namespace core::innertext
