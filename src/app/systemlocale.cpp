#include "app/systemlocale.h"

#include <QByteArray>
#include <QLocale>

// The first step runs before the C library and the sanitizers' runtime are set up: its code is left uninstrumented
// and calls nothing but the routines here (an instrumented routine, or one of the standard library's not inlined
// into these, would touch the sanitizers' memory before it exists).
#define PELVORA_BEFORE_RUNTIMES __attribute__((no_sanitize("address", "undefined")))

namespace app {

namespace {

// Written into the environment's array by the first step; the array holds writable strings.
char kChineseAll[] = "LC_ALL=zh_CN.UTF-8";
char kChineseLanguage[] = "LANGUAGE=zh_CN";

// The value of an entry "NAME=value" when it names `name`, else null.
PELVORA_BEFORE_RUNTIMES const char* valueIn(const char* entry, const char* name)
{
    for (; *name; ++name, ++entry)
        if (*entry != *name)
            return nullptr;
    return *entry == '=' ? entry + 1 : nullptr;
}

// The slot of the first entry naming `name` (the one getenv reads), or null.
PELVORA_BEFORE_RUNTIMES char** slotOf(char** environment, const char* name)
{
    for (char** slot = environment; *slot; ++slot)
        if (valueIn(*slot, name))
            return slot;
    return nullptr;
}

PELVORA_BEFORE_RUNTIMES const char* valueOf(char** environment, const char* name)
{
    char** slot = slotOf(environment, name);
    return slot ? valueIn(*slot, name) : nullptr;
}

PELVORA_BEFORE_RUNTIMES bool isEmpty(const char* value)
{
    return !value || !*value;
}

PELVORA_BEFORE_RUNTIMES unsigned long lengthOf(const char* text)
{
    unsigned long length = 0;
    while (text[length])
        ++length;
    return length;
}

// Whether `text` (of `size` characters) and `word` (up to its end) are the same.
PELVORA_BEFORE_RUNTIMES bool sameAs(const char* text, unsigned long size, const char* word)
{
    unsigned long i = 0;
    for (; i < size; ++i)
        if (word[i] != text[i])
            return false;
    return word[i] == 0;
}

// qtLocale() on bare characters: its start and length.
PELVORA_BEFORE_RUNTIMES const char* qtLocaleName(const char* lcAll, const char* lcMessages, const char* lang,
                                                 const char* language, unsigned long* size)
{
    const char* chosen = !isEmpty(lcAll) ? lcAll : !isEmpty(lcMessages) ? lcMessages : lang;
    if (isEmpty(chosen))
        chosen = "C";
    const unsigned long length = lengthOf(chosen);
    *size = length;
    if (sameAs(chosen, length, "C") || sameAs(chosen, length, "POSIX") || isEmpty(language))
        return chosen;
    unsigned long first = 0;
    while (language[first] && language[first] != ':')
        ++first;
    bool prefix = first <= length;
    for (unsigned long i = 0; prefix && i < first; ++i)
        prefix = language[i] == chosen[i];
    if (first > 0 && !prefix) {
        *size = first;
        return language;
    }
    return chosen;
}

PELVORA_BEFORE_RUNTIMES bool isChinese(const char* name, unsigned long size)
{
    // The language is what comes before the territory, the encoding or the variant.
    unsigned long end = 0;
    while (end < size && name[end] != '_' && name[end] != '.' && name[end] != '@')
        ++end;
    return sameAs(name, end, "zh");
}

// The user's entry back, or the first step's gone: "NAME=value" split for setenv().
void putBack(const char* entry, bool set)
{
    const QByteArray whole(entry);
    const qsizetype at = whole.indexOf('=');
    const QByteArray name = whole.left(at);
    if (set)
        qputenv(name.constData(), whole.mid(at + 1));
    else
        qunsetenv(name.constData());
}

} // namespace

std::string_view SystemLocale::qtLocale(const char* lcAll, const char* lcMessages, const char* lang,
                                        const char* language)
{
    unsigned long size = 0;
    const char* name = qtLocaleName(lcAll, lcMessages, lang, language, &size);
    return {name, size};
}

bool SystemLocale::needsChinese(std::string_view name)
{
    // Read without QLocale, which would take its first look at the system locale now.
    return !isChinese(name.data(), name.size());
}

PELVORA_BEFORE_RUNTIMES void SystemLocale::takeChinese(char** environment, Taken& taken)
{
    taken.count = 0;
    taken.wanted = false;
    if (!environment)
        return;
    char** language = slotOf(environment, "LANGUAGE");
    unsigned long size = 0;
    const char* name = qtLocaleName(valueOf(environment, "LC_ALL"), valueOf(environment, "LC_MESSAGES"),
                                    valueOf(environment, "LANG"), language ? valueIn(*language, "LANGUAGE") : nullptr,
                                    &size);
    taken.wanted = !isChinese(name, size);
    // Qt's dates, numbers and sizes follow the locale of their own category (LC_ALL, else LC_TIME and the like, else
    // LANG).
    static const char* const kCategories[] = {"LC_NUMERIC", "LC_TIME", "LC_MONETARY", "LC_MEASUREMENT", "LC_COLLATE"};
    const char* all = valueOf(environment, "LC_ALL");
    for (unsigned long i = 0; !taken.wanted && i < sizeof kCategories / sizeof *kCategories; ++i) {
        const char* own = valueOf(environment, kCategories[i]);
        const char* category = !isEmpty(all) ? all : !isEmpty(own) ? own : valueOf(environment, "LANG");
        taken.wanted = isEmpty(category) || !isChinese(category, lengthOf(category));
    }
    if (!taken.wanted)
        return;
    // LC_ALL outranks every other locale variable: a slot for it is all Qt needs, taken where no library looks for
    // what it held (one of the locale variables, which it hides, else a shell's bookkeeping); LANGUAGE, which would
    // still win for the texts, says Chinese too.
    char** carrier = slotOf(environment, "LC_ALL");
    if (!carrier)
        carrier = slotOf(environment, "LANG");
    for (char** slot = environment; !carrier && *slot; ++slot)
        if ((*slot)[0] == 'L' && (*slot)[1] == 'C' && (*slot)[2] == '_')
            carrier = slot;
    if (!carrier)
        carrier = language;
    if (!carrier)
        carrier = slotOf(environment, "_");
    if (!carrier)
        carrier = slotOf(environment, "OLDPWD");
    if (!carrier)
        carrier = slotOf(environment, "SHLVL");
    if (!carrier)
        return;
    taken.swaps[taken.count].now = kChineseAll;
    taken.swaps[taken.count].user = *carrier;
    ++taken.count;
    *carrier = kChineseAll;
    if (language && language != carrier) {
        taken.swaps[taken.count].now = kChineseLanguage;
        taken.swaps[taken.count].user = *language;
        ++taken.count;
        *language = kChineseLanguage;
    }
}

bool SystemLocale::makeQtChinese(const Taken& taken)
{
    if (!taken.wanted)
        return false;
    if (taken.count == 0)
        qputenv("LC_ALL", "zh_CN.UTF-8");
    // Qt reads the variables now if no library has made it read them yet, and keeps what it read.
    (void)QLocale::system().name();
    if (taken.count == 0)
        qunsetenv("LC_ALL");
    // What the first step wrote goes first, then the user's entries come back (one may have the name of the other's
    // replacement: LC_ALL carried in LC_ALL's own slot).
    for (int i = 0; i < taken.count; ++i)
        putBack(taken.swaps[i].now, false);
    for (int i = 0; i < taken.count; ++i)
        putBack(taken.swaps[i].user, true);
    // The locale widgets and Qt's own parts take when none is named (the file types' names among them).
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China));
    return QLocale::system().language() == QLocale::Chinese;
}

} // namespace app
