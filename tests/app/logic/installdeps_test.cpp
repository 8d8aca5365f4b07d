// The set-up script `make run` starts with (scripts/install-deps.sh), run by a user who is not root with packages
// missing, with and without a terminal: its first words say what it will do; whether sudo may let the user in at all
// is said before any password is asked for, and a user it may let in hears what stands in the way (no terminal to ask
// on, sudo's refusal), never that the packages are being installed. Once apt runs, a failure is said as what it is:
// another package manager holding apt's lock (named, with the process that holds it), a package source out of reach.
// The machine's own tools stand in where they would decide: `id` names the user's groups, `dpkg-query` finds nothing
// installed, `sudo` refuses or lets in without a password as the case has it, `apt-get` answers as the case has it,
// `fuser` and `ps` name a lock's holder.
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
    const char* begins;   // its first words
};

const SudoCase kCases[] = {
    {"OutsideTheGroupWithoutTerminal", "reader users", false, false, 1,
     "reader is not in the group sudo, whose members Debian's sudo lets in", "sudo -n true\n",
     "Installing these packages needs root's rights (reader is not in the group sudo"},
    // No password is asked for only to be refused.
    {"OutsideTheGroupInATerminal", "reader users", true, false, 1,
     "reader is not in the group sudo, whose members Debian's sudo lets in", "sudo -n true\n",
     "Installing these packages needs root's rights (reader is not in the group sudo"},
    {"InTheGroupWithoutTerminal", "reader sudo", false, false, 1,
     "sudo needs a terminal to ask for reader's password", "sudo -n true\n",
     "Installing these packages needs root's rights, and sudo needs a terminal"},
    // Told what sudo is asked for before it asks.
    {"InTheGroupInATerminalRefused", "reader sudo", true, false, 1, "(sudo did not let reader in)",
     "sudo -n true\nsudo -v\n", "These packages are missing: build-essential"},
    // A rule without a password lets the user in whatever the groups: apt runs through sudo.
    {"LetInWithoutPassword", "reader", false, true, 0, "Installing: ",
     "sudo -n true\nsudo env LC_ALL=C apt-get update -qq\n", "Installing: build-essential"},
};

void PrintTo(const SudoCase& c, std::ostream* out)
{
    *out << c.name;
}

// The stand-ins on PATH, in a folder of the test's own.
class Stubs : public ::testing::Test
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
        tool("apt-get", "case \"$*\" in *update*) printf \"$FAKE_UPDATE_SAID\" >&2; exit ${FAKE_UPDATE_STATUS:-0};;\n"
                        "*) printf \"$FAKE_INSTALL_SAID\" >&2; exit ${FAKE_INSTALL_STATUS:-0};; esac");
        // A lock held by the process 4242, a package manager.
        tool("fuser", "echo \"$*:\" >&2; echo ' 4242'");
        tool("ps", "case \"$*\" in *4242*) echo synaptic;; *) exit 1;; esac");
    }
    // The environment the script runs in: the stand-ins first on PATH, the user's groups as given.
    QProcessEnvironment environment(const char* groups) const
    {
        QProcessEnvironment env;
        env.insert("PATH", dir.file("bin") + ":/usr/bin:/bin");
        env.insert("HOME", dir.path());
        env.insert("LANG", "C.UTF-8");
        env.insert("FAKE_GROUPS", QString::fromLatin1(groups));
        env.insert("FAKE_LOG", dir.file("sudo.log"));
        return env;
    }
    // Runs the script for `make run` in a terminal of its own (script gives it one), or in a session without any, as
    // a launcher starts it: what it said, everything on one stream, and its exit status.
    QString run(const QProcessEnvironment& env, bool terminal, int* status)
    {
        const QString script = testsupport::sourceDir() + QStringLiteral("/scripts/install-deps.sh");
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        if (terminal)
            p.start("script", {"-qec", "bash '" + script + "' --program", "/dev/null"});
        else
            p.start("setsid", {"-w", "bash", script, "--program"});
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(60000));
        *status = p.exitCode();
        return QString::fromUtf8(p.readAll());
    }
    void tool(const QString& name, const QByteArray& body)
    {
        dir.write("bin/" + name, "#!/bin/sh\n" + body + "\n");
        QFile::setPermissions(dir.file("bin/" + name), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    testsupport::TempDataDir dir;
};

class InstallDeps : public Stubs, public ::testing::WithParamInterface<SudoCase>
{};

} // namespace

TEST_P(InstallDeps, SaysFirstWhetherSudoMayLetTheUserIn)
{
    const SudoCase& c = GetParam();
    QProcessEnvironment env = environment(c.groups);
    if (c.withoutPassword)
        env.insert("FAKE_NOPASSWD", "1");
    int status = -1;
    const QString said = run(env, c.terminal, &status);
    EXPECT_EQ(status, c.status) << qPrintable(said);
    EXPECT_TRUE(said.contains(QString::fromUtf8(c.said))) << qPrintable(said);
    EXPECT_TRUE(said.trimmed().startsWith(QString::fromUtf8(c.begins))) << qPrintable(said);
    if (c.status != 0) {
        EXPECT_FALSE(said.contains(QStringLiteral("Installing:"))) << qPrintable(said);
    }
    const QString asked = QString::fromUtf8(dir.read("sudo.log"));
    if (c.status == 0)
        EXPECT_TRUE(asked.startsWith(QString::fromUtf8(c.sudoAsked))) << qPrintable(asked);
    else
        EXPECT_EQ(asked.toStdString(), c.sudoAsked);
}

INSTANTIATE_TEST_SUITE_P(Cases, InstallDeps, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// What apt-get answers, once the user is let in: its words (on its error output) and status for update and install.
struct AptCase
{
    const char* name;
    const char* updateSaid;
    int updateStatus;
    const char* installSaid;
    int installStatus;
    const char* said;
    const char* notSaid;
};

const AptCase kAptCases[] = {
    {"ListsLockedByAnotherApt",
     "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 16498 (apt-get)\\n"
     "E: Unable to lock directory /var/lib/apt/lists/\\n",
     100, "", 0,
     "apt-get update failed (exit status 100): apt's lock /var/lib/apt/lists/lock is held by another package manager, "
     "process 16498 (apt-get).",
     "could not all be read"},
    {"DpkgLockedByTheUpdater", "", 0,
     "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 2305 (unattended-upgr)\\n"
     "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?\\n",
     100,
     "apt-get install failed (exit status 100): apt's lock /var/lib/dpkg/lock-frontend is held by another package "
     "manager, process 2305 (unattended-upgr).",
     "a package could not be found"},
    // An apt that does not name the holder: the lock's holder is asked of the system.
    {"LockedWithoutTheHolderNamed", "", 0,
     "E: Could not get lock /var/lib/dpkg/lock - open (11: Resource temporarily unavailable)\\n", 100,
     "apt's lock /var/lib/dpkg/lock is held by another package manager, process 4242 (synaptic).",
     "a package could not be found"},
    {"SourceOutOfReach",
     "W: Failed to fetch http://deb.debian.org/debian/dists/bookworm/InRelease  Could not connect to deb.debian.org:80"
     "\\nE: Some index files failed to download.\\n",
     100, "", 0, "The package source could not be reached; apt said:\nW: Failed to fetch", "held by"},
};

void PrintTo(const AptCase& c, std::ostream* out)
{
    *out << c.name;
}

class InstallDepsApt : public Stubs, public ::testing::WithParamInterface<AptCase>
{};

} // namespace

// apt's own failure, said as what it is; while another package manager holds apt's lock, the lock, the process that
// holds it and that the command can be run again once it has ended.
TEST_P(InstallDepsApt, SaysWhatStoppedApt)
{
    const AptCase& c = GetParam();
    QProcessEnvironment env = environment("reader sudo");
    env.insert("FAKE_NOPASSWD", "1");
    env.insert("FAKE_UPDATE_SAID", QString::fromUtf8(c.updateSaid));
    env.insert("FAKE_UPDATE_STATUS", QString::number(c.updateStatus));
    env.insert("FAKE_INSTALL_SAID", QString::fromUtf8(c.installSaid));
    env.insert("FAKE_INSTALL_STATUS", QString::number(c.installStatus));
    int status = -1;
    const QString said = run(env, false, &status);
    EXPECT_EQ(status, 1) << qPrintable(said);
    EXPECT_TRUE(said.contains(QString::fromUtf8(c.said))) << qPrintable(said);
    EXPECT_FALSE(said.contains(QString::fromUtf8(c.notSaid))) << qPrintable(said);
    // What is still missing, and that the command is run again.
    EXPECT_TRUE(said.contains(QStringLiteral("The packages still missing:\n  build-essential"))) << qPrintable(said);
    EXPECT_TRUE(said.contains(QStringLiteral("Run this command again once"))) << qPrintable(said);
}

INSTANTIATE_TEST_SUITE_P(Cases, InstallDepsApt, ::testing::ValuesIn(kAptCases),
                         [](const auto& info) { return std::string(info.param.name); });
