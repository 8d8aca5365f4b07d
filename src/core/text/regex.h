// Stands in for the platform's regular-expression component (ECMAScript syntax, global, case-insensitive), on PCRE2's
// 16-bit API working directly on QString's UTF-16.
#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>

namespace core {

// A compiled pattern with the program's fixed settings: letter case ignored, every match found, "^" and "$" at the
// ends of the whole text only, "." stops at a line feed, \s \w \d \b ASCII only, \xNN and \uNNNN escapes, an empty
// class "[]" that matches nothing and "[^]" that matches anything. A runaway pattern (catastrophic backtracking) ends
// as "no match" with Status::LimitReached, and so does a whole run over one text that takes more than a second and a
// half of processor time. Nothing throws; positions and lengths are UTF-16 code units.
class Regex
{
public:
    enum class Status {
        Ok,
        InvalidPattern, // the pattern does not compile
        LimitReached    // matching gave up (match, depth or memory limit): treated as no match
    };

    // One match: offsets into the searched text; a group that did not take part has start -1.
    struct Match
    {
        QStringView subject;
        QList<qsizetype> offsets; // start, end for group 0, 1, …

        qsizetype start(int group = 0) const { return group < groupCount() ? offsets[2 * group] : -1; }
        qsizetype length(int group = 0) const
        {
            return start(group) < 0 ? 0 : offsets[2 * group + 1] - offsets[2 * group];
        }
        qsizetype end(int group = 0) const { return start(group) < 0 ? -1 : offsets[2 * group + 1]; }
        int groupCount() const { return static_cast<int>(offsets.size() / 2); } // group 0 included
        QStringView capturedView(int group = 0) const
        {
            return start(group) < 0 ? QStringView() : subject.mid(start(group), length(group));
        }
        QString captured(int group = 0) const { return capturedView(group).toString(); }
    };

    explicit Regex(const QString& pattern);
    // A compiled pattern from a small cache shared by every thread: routines that apply one pattern to many short
    // texts (a filter over every link of a page, the chapter work's threads) compile it once. A pattern is only read
    // while it matches, so several threads may match with it at once.
    static std::shared_ptr<const Regex> cached(const QString& pattern);
    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    bool isValid() const;
    QString pattern() const;
    // The compiler's message and the position in the pattern, for an invalid pattern; empty otherwise.
    QString errorString() const;

    // Calls `visit` for every match, left to right, not overlapping; an empty match moves the search on by one
    // character. `visit` returns false to stop early. Returns Ok also when nothing matched.
    Status forEachMatch(QStringView text, const std::function<bool(const Match&)>& visit) const;

    // Every match (empty list for no match or any failure; `status` tells them apart).
    QList<Match> matchAll(QStringView text, Status* status = nullptr) const;
    // True when the pattern matches somewhere in the text.
    bool contains(QStringView text, Status* status = nullptr) const;

    // The text with every match replaced by the replacement, in which $1 … $9 stand for groups (empty when the
    // group did not take part; "$n" beyond the pattern's groups stays as written), $& for the whole match, $` and $'
    // for the text before and after it, and $$ for "$". On any failure the text comes back unchanged.
    QString replace(const QString& text, const QString& replacement, Status* status = nullptr) const;
    // As above, with the replacement computed for each match.
    QString replace(const QString& text, const std::function<QString(const Match&)>& replacement,
                    Status* status = nullptr) const;

    // The replacement text for one match, with the $ forms expanded as replace() does.
    static QString expandReplacement(const QString& replacement, const Match& match);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace core
