// Chinese text in a Latin-1 string or character: the compiler stores the source's UTF-8 bytes and raises no word,
// and Qt reads every byte as a character of its own, so QLatin1String("简洁样式") never equals the text "简洁样式".
// This test reads the program's, the tests', the benchmarks' and the fuzz targets' sources and fails on every such
// literal: written in the Latin-1 call (QLatin1String, QLatin1StringView, QLatin1Char, QString::fromLatin1, the _L1
// suffix), or named there by a constant, an array or the loop over a list of literals defined in the same file.
// A "\x.." escape is allowed: it states a byte on purpose. Values reached through a structure's member are beyond it.
#include "support/testfolders.h"

#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Token
{
    enum Kind { Word, Literal, Punct } kind = Punct;
    std::string text; // a literal's body, between its quotes (or its raw delimiters)
    std::string prefix, suffix;
    bool raw = false;
    int line = 0;
};

bool wordChar(unsigned char c)
{
    return std::isalnum(c) || c == '_' || c >= 0x80;
}

// The tokens of a C++ source, comments left out; literals keep their encoding prefix and their suffix.
std::vector<Token> tokens(std::string_view s)
{
    std::vector<Token> out;
    int line = 1;
    size_t i = 0;
    const auto newlines = [&](size_t from, size_t to) {
        for (size_t k = from; k < to && k < s.size(); ++k)
            line += s[k] == '\n';
    };
    const auto literal = [&](std::string prefix) {
        Token t;
        t.kind = Token::Literal;
        t.line = line;
        t.raw = !prefix.empty() && prefix.back() == 'R';
        if (t.raw)
            prefix.pop_back();
        t.prefix = prefix;
        const char quote = s[i];
        if (t.raw) {
            const size_t open = s.find('(', i);
            if (open == std::string_view::npos) {
                i = s.size();
                return;
            }
            const std::string close = ")" + std::string(s.substr(i + 1, open - i - 1)) + "\"";
            const size_t end = s.find(close, open);
            const size_t stop = end == std::string_view::npos ? s.size() : end;
            t.text = std::string(s.substr(open + 1, stop - open - 1));
            newlines(i, stop);
            i = std::min(s.size(), stop + close.size());
        } else {
            size_t k = i + 1;
            while (k < s.size() && s[k] != quote && s[k] != '\n')
                k += s[k] == '\\' ? 2 : 1;
            t.text = std::string(s.substr(i + 1, std::min(k, s.size()) - i - 1));
            i = std::min(s.size(), k + 1);
        }
        while (i < s.size() && wordChar(static_cast<unsigned char>(s[i])))
            t.suffix += s[i++];
        out.push_back(std::move(t));
    };
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '\n') {
            ++line;
            ++i;
        } else if (std::isspace(c)) {
            ++i;
        } else if (s.compare(i, 2, "//") == 0) {
            i = s.find('\n', i);
            if (i == std::string_view::npos)
                i = s.size();
        } else if (s.compare(i, 2, "/*") == 0) {
            const size_t end = s.find("*/", i + 2);
            const size_t stop = end == std::string_view::npos ? s.size() : end + 2;
            newlines(i, stop);
            i = stop;
        } else if (std::isdigit(c)) {
            // A number, digit separators and exponent signs included.
            while (i < s.size() && (wordChar(static_cast<unsigned char>(s[i])) || s[i] == '.' || s[i] == '\'' ||
                                    ((s[i] == '+' || s[i] == '-') &&
                                     std::string_view("eEpP").find(s[i - 1]) != std::string_view::npos)))
                ++i;
        } else if (wordChar(c)) {
            size_t k = i;
            while (k < s.size() && wordChar(static_cast<unsigned char>(s[k])))
                ++k;
            const std::string word(s.substr(i, k - i));
            static const std::set<std::string> prefixes = {"u8", "u", "U", "L", "R", "u8R", "uR", "UR", "LR"};
            if (k < s.size() && (s[k] == '"' || (s[k] == '\'' && word.back() != 'R')) && prefixes.count(word)) {
                i = k;
                literal(word);
            } else {
                out.push_back({Token::Word, word, {}, {}, false, line});
                i = k;
            }
        } else if (c == '"' || c == '\'') {
            literal(std::string());
        } else {
            out.push_back({Token::Punct, std::string(1, char(c)), {}, {}, false, line});
            ++i;
        }
    }
    return out;
}

// Text beyond ASCII in a narrow literal: bytes of the source's UTF-8, or a universal character name.
bool holdsNonAscii(const Token& t)
{
    if (t.kind != Token::Literal || !t.prefix.empty())
        return false;
    for (size_t k = 0; k < t.text.size(); ++k) {
        if (static_cast<unsigned char>(t.text[k]) >= 0x80)
            return true;
        if (!t.raw && t.text[k] == '\\' && k + 1 < t.text.size()) {
            if (t.text[k + 1] == 'u' || t.text[k + 1] == 'U')
                return true;
            ++k;
        }
    }
    return false;
}

bool is(const std::vector<Token>& ts, size_t i, std::string_view text)
{
    return i < ts.size() && ts[i].kind != Token::Literal && ts[i].text == text;
}

// The index after the group that opens at `i` ("(", "[" or "{"), nested groups included.
size_t skipGroup(const std::vector<Token>& ts, size_t i)
{
    const std::string open = ts[i].text;
    const std::string close = open == "(" ? ")" : open == "[" ? "]" : "}";
    int depth = 0;
    for (; i < ts.size(); ++i) {
        if (is(ts, i, open))
            ++depth;
        else if (is(ts, i, close) && --depth == 0)
            return i + 1;
    }
    return ts.size();
}

// The literals of what `i` begins: a list in braces, or a run of literals.
std::vector<const Token*> literalsOf(const std::vector<Token>& ts, size_t i)
{
    std::vector<const Token*> found;
    const size_t end = is(ts, i, "{") ? skipGroup(ts, i) : i;
    for (size_t k = i; k < end; ++k)
        if (ts[k].kind == Token::Literal)
            found.push_back(&ts[k]);
    for (size_t k = end; k < ts.size() && ts[k].kind == Token::Literal; ++k)
        found.push_back(&ts[k]);
    return found;
}

// The literals a name stands for in this file: its initialiser (a constant or an array), or the list or array a
// range-for loop takes it from.
std::vector<const Token*> valuesOf(const std::vector<Token>& ts, const std::string& name, int depth = 0)
{
    std::vector<const Token*> found;
    if (depth > 3)
        return found;
    for (size_t i = 0; i < ts.size(); ++i) {
        if (ts[i].kind != Token::Word || ts[i].text != name)
            continue;
        size_t k = i + 1;
        while (is(ts, k, "["))
            k = skipGroup(ts, k);
        if (is(ts, k, "="))
            ++k;
        else if (!(is(ts, k, "{") && k > i + 1))
            k = 0;
        if (k > 0 && (is(ts, k, "{") || (k < ts.size() && ts[k].kind == Token::Literal))) {
            for (const Token* t : literalsOf(ts, k))
                found.push_back(t);
        }
        // for (const char* name : range)
        if (is(ts, i + 1, ":") && !is(ts, i + 2, ":")) {
            if (is(ts, i + 2, "{")) {
                for (const Token* t : literalsOf(ts, i + 2))
                    found.push_back(t);
            } else if (i + 2 < ts.size() && ts[i + 2].kind == Token::Word && ts[i + 2].text != name) {
                for (const Token* t : valuesOf(ts, ts[i + 2].text, depth + 1))
                    found.push_back(t);
            }
        }
    }
    return found;
}

struct Finding
{
    int line;
    std::string what;
};

std::vector<Finding> latin1Faults(std::string_view source)
{
    static const std::set<std::string> latin1 = {"QLatin1String", "QLatin1StringView", "QLatin1Char", "QLatin1Literal",
                                                 "fromLatin1"};
    const std::vector<Token> ts = tokens(source);
    std::vector<Finding> faults;
    const auto report = [&](const Token& at, const Token& literal, const std::string& via) {
        faults.push_back({literal.line,
                          via + (literal.line == at.line ? std::string() : " (line " + std::to_string(at.line) + ")")});
    };
    for (size_t i = 0; i < ts.size(); ++i) {
        const Token& t = ts[i];
        if (t.kind == Token::Literal && t.suffix == "_L1") {
            // The suffix applies to the whole run of literals it ends.
            for (size_t k = i + 1; k-- > 0 && ts[k].kind == Token::Literal;)
                if (holdsNonAscii(ts[k]))
                    report(t, ts[k], "a literal with the _L1 suffix");
            continue;
        }
        if (t.kind != Token::Word || !latin1.count(t.text))
            continue;
        size_t k = i + 1;
        // A declaration: QLatin1StringView name("...") or name = "...".
        if (k < ts.size() && ts[k].kind == Token::Word)
            ++k;
        if (!is(ts, k, "(") && !is(ts, k, "{") && !is(ts, k, "="))
            continue;
        ++k;
        if (k >= ts.size())
            continue;
        if (ts[k].kind == Token::Literal) {
            for (const Token* l : literalsOf(ts, k))
                if (holdsNonAscii(*l))
                    report(t, *l, t.text + " of a literal");
            continue;
        }
        // A name, perhaps indexed, as the whole argument.
        if (ts[k].kind != Token::Word)
            continue;
        size_t after = k + 1;
        while (is(ts, after, "["))
            after = skipGroup(ts, after);
        if (!is(ts, after, ")") && !is(ts, after, "}") && !is(ts, after, ",") && !is(ts, after, ";"))
            continue;
        for (const Token* l : valuesOf(ts, ts[k].text))
            if (holdsNonAscii(*l))
                faults.push_back({t.line, t.text + " of " + ts[k].text + ", which holds a literal of line " +
                                              std::to_string(l->line)});
    }
    return faults;
}

std::string joined(const std::vector<Finding>& faults)
{
    std::string out;
    for (const Finding& f : faults)
        out += "line " + std::to_string(f.line) + ": " + f.what + "\n";
    return out;
}

} // namespace

TEST(Latin1Literals, TheScanFindsNonAsciiTextInEveryLatin1Form)
{
    const struct
    {
        const char* source;
        int faults;
    } cases[] = {
        {R"(if (style == QLatin1String("简洁样式")) {})", 1},
        {R"(const QLatin1StringView key("编码="); f(QLatin1StringView("章"));)", 2},
        {R"(s.append(QLatin1Char('中'));)", 1},
        {R"(QString::fromLatin1("前" "后");)", 2},
        {R"(auto a = "第" "章"_L1;)", 2},
        {R"(QLatin1String(u8"x"); QLatin1String("\u7B2C");)", 1},
        {R"(QLatin1String(R"x(正文)x");)", 1},
        {"const char* const kStyles[] = {\"plain\", \"简洁\"};\nbool f(int i) { return QLatin1String(kStyles[i]); }",
         1},
        {"for (const char* w : {\"a\", \"书\"})\n    t.remove(QLatin1String(w));", 1},
        {"static constexpr const char* kPage = \"<b>目录</b>\";\nQString p = QString::fromLatin1(kPage);", 1},
        // What is right: UTF-16 or UTF-8 text, a byte stated as an escape, ASCII, comments, member values.
        {R"(QStringLiteral("简洁样式"); u"章"; QString::fromUtf8("章"); QLatin1String("\xa0"); QLatin1Char('0');)", 0},
        {"// QLatin1String(\"简洁样式\")\n/* QLatin1Char('中') */ QLatin1String(\"ok\");", 0},
        {"for (const char* w : {\"[返回]\"})\n    t.remove(QString::fromUtf8(w));\nQLatin1String(e.title);", 0},
        {"int n = 1'000; QLatin1String(\"a\"); char c = 'x'; QLatin1String(\"b\");", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(int(latin1Faults(c.source).size()), c.faults) << c.source << "\n" << joined(latin1Faults(c.source));
}

TEST(Latin1Literals, NoSourceHoldsNonAsciiTextInALatin1Literal)
{
    int files = 0;
    std::string faults;
    for (const char* folder : {"src", "tests", "bench", "fuzz"}) {
        QDirIterator it(testsupport::sourceDir() + QStringLiteral("/") + QLatin1String(folder),
                        {"*.cpp", "*.h", "*.hpp", "*.cc", "*.inc"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            const QByteArray bytes = file.readAll();
            ++files;
            const std::vector<Finding> found = latin1Faults(std::string_view(bytes.constData(), bytes.size()));
            for (const Finding& f : found)
                faults += path.mid(int(testsupport::sourceDir().size()) + 1).toStdString() + ":" +
                          std::to_string(f.line) + ": " + f.what + "\n";
        }
    }
    // The sources were found, not an empty folder scanned.
    EXPECT_GT(files, 500);
    EXPECT_TRUE(faults.empty()) << "Non-ASCII text in a Latin-1 literal (use QStringLiteral or u\"\"):\n" << faults;
}
