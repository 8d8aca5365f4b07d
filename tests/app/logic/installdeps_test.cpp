// The set-up script `make run` starts with (scripts/install-deps.sh), run by a user who is not root with packages
// missing, with and without a terminal: whether sudo may let the user in at all is said before any password is asked
// for, and a user it may let in hears what stands in the way (no terminal to ask on, sudo's refusal). The machine's
// own tools stand in where they would decide: `id` names the user's groups, `dpkg-query` finds nothing installed,
// `sudo` refuses or lets in without a password as the case has it, and `apt-get` only notes that it was asked.
#include "support/tempdatadir.h"
#include "support/testfolders.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <ostream>

namespace {

struct SudoCase
{
    const char* name;
    const char* groups;
    bool terminal;
    bool withoutPassword; // a rule of the user's own lets sudo in without a password
    int status;
    const char* said;     // what the script says
    const char* sudoAsked; // sudo's calls, one a line (the first ones, where apt goes on)
};

const SudoCase kCases[] = {
    {"OutsideTheGroupWithoutTerminal", "reader users", false, false, 1,
     "reader is not in the group sudo, whose members Debian's sudo lets in", "sudo -n true\n"},
    // No password is asked for only to be refused.
    {"OutsideTheGroupInATerminal", "reader users", true, false, 1,
     "reader is not in the group sudo, whose members Debian's sudo lets in", "sudo -n true\n"},
    {"InTheGroupWithoutTerminal", "reader sudo", false, false, 1,
     "sudo needs a terminal to ask for reader's password", "sudo -n true\n"},
    {"InTheGroupInATerminalRefused", "reader sudo", true, false, 1, "(sudo did not let reader in)",
     "sudo -n true\nsudo -v\n"},
    // A rule without a password lets the user in whatever the groups: apt runs through sudo.
    {"LetInWithoutPassword", "reader", false, true, 0, "Installing: ",
     "sudo -n true\nsudo env LC_ALL=C apt-get update -qq\n"},
};

void PrintTo(const SudoCase& c, std::ostream* out)
{
    *out << c.name;
}

class InstallDeps : public ::testing::TestWithParam<SudoCase>
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("setsid").isEmpty() || QStandardPaths::findExecutable("script").isEmpty())
            GTEST_SKIP() << "needs setsid and script (util-linux)";
        tool("id", "case \"$*\" in -u) echo 1000;; -un) echo reader;; -nG) echo \"$FAKE_GROUPS\";; "
                   "*) echo 'uid=1000(reader)';; esac");
        tool("dpkg-query", "exit 1");
        tool("sudo", "echo \"sudo $*\" >>\"$FAKE_LOG\"\n"
                     "case \"$1\" in\n"
                     "  -n) [ -n \"$FAKE_NOPASSWD\" ] && exit 0; echo 'sudo: a password is required' >&2; exit 1;;\n"
                     "  -v) echo 'Sorry, user reader may not run sudo on localhost.' >&2; exit 1;;\n"
                     "esac\n"
                     "exec \"$@\"");
        tool("apt-get", "exit 0");
    }
    void tool(const QString& name, const QByteArray& body)
    {
        dir.write("bin/" + name, "#!/bin/sh\n" + body + "\n");
        QFile::setPermissions(dir.file("bin/" + name), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    testsupport::TempDataDir dir;
};

} // namespace

TEST_P(InstallDeps, SaysFirstWhetherSudoMayLetTheUserIn)
{
    const SudoCase& c = GetParam();
    QProcessEnvironment env;
    env.insert("PATH", dir.file("bin") + ":/usr/bin:/bin");
    env.insert("HOME", dir.path());
    env.insert("LANG", "C.UTF-8");
    env.insert("FAKE_GROUPS", QString::fromLatin1(c.groups));
    env.insert("FAKE_LOG", dir.file("sudo.log"));
    if (c.withoutPassword)
        env.insert("FAKE_NOPASSWD", "1");
    const QString script = (testsupport::sourceDir() + QStringLiteral("/scripts/install-deps.sh"));
    QProcess run;
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    // In a terminal of its own (script gives it one), or in a session without any, as a launcher starts it.
    if (c.terminal)
        run.start("script", {"-qec", "bash '" + script + "' --program", "/dev/null"});
    else
        run.start("setsid", {"-w", "bash", script, "--program"});
    run.closeWriteChannel();
    ASSERT_TRUE(run.waitForFinished(60000));
    const QString said = QString::fromUtf8(run.readAll());
    EXPECT_EQ(run.exitCode(), c.status) << qPrintable(said);
    EXPECT_TRUE(said.contains(QString::fromUtf8(c.said))) << qPrintable(said);
    const QString asked = QString::fromUtf8(dir.read("sudo.log"));
    if (c.status == 0)
        EXPECT_TRUE(asked.startsWith(QString::fromUtf8(c.sudoAsked))) << qPrintable(asked);
    else
        EXPECT_EQ(asked.toStdString(), c.sudoAsked);
}

INSTANTIATE_TEST_SUITE_P(Cases, InstallDeps, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });
