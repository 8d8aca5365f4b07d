#include "app/systemlocale.h"

#include <QProcess>
#include <gtest/gtest.h>

using app::SystemLocale;

TEST(SystemLocale, OnlyAChineseLocaleIsLeftAsItIs)
{
    for (const char* other : {"C", "C.UTF-8", "POSIX", "en_US.UTF-8", "de_DE@euro", ""})
        EXPECT_TRUE(SystemLocale::needsChinese(other)) << other;
    for (const char* chinese : {"zh_CN.UTF-8", "zh_CN.GB18030", "zh_TW.UTF-8", "zh"})
        EXPECT_FALSE(SystemLocale::needsChinese(chinese)) << chinese;
}

#ifdef PELVORA_LOCALE_PROBE
// Under LANG=C.UTF-8 (and with LC_ALL set to it) Qt speaks Chinese while the C library and the started programs keep
// the user's locale; a Chinese locale is kept as it is.
TEST(SystemLocale, QtTakesChineseWhateverTheLocale)
{
    struct Case
    {
        QString variable, value, printed; // printed: the whole line, or its start when it ends in a blank
    } cases[] = {
        {"LANG", "C.UTF-8", "zh_CN C.UTF-8 -"},
        {"LC_ALL", "C.UTF-8", "zh_CN C.UTF-8 LC_ALL"},
        {"LANG", "zh_TW.UTF-8", "zh_TW "}, // kept (what the C library makes of it depends on the machine)
    };
    for (const Case& c : cases) {
        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"})
            env.remove(v);
        env.insert(c.variable, c.value);
        probe.setProcessEnvironment(env);
        probe.start(PELVORA_LOCALE_PROBE, {});
        ASSERT_TRUE(probe.waitForFinished(20000));
        const QString printed = QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
        EXPECT_TRUE(printed == c.printed || (c.printed.endsWith(' ') && printed.startsWith(c.printed)))
            << qPrintable(c.value + ": " + printed);
    }
}
#endif
