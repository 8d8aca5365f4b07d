// The desktop's own tools (GLib's gio, xdg-mime, xdg-open plain and in a GNOME session) asked for the handler of web
// addresses over a home of the test's own, before the program offers itself for them, after, after a start and after
// the offer is withdrawn: the browser the user had always answers, and without one the program never does.
#include "support/tempdatadir.h"
#include "tools/desktopentries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

namespace {

const QString kAddress = QStringLiteral("https://novels.example/book/1");

class Desktop
{
public:
    Desktop()
    {
        for (const char* folder : {"home", "config", "data/applications", "system/applications", "etc", "bin"})
            QDir(root.path()).mkpath(QString::fromLatin1(folder));
        // Both programs note what they were given; the program's launcher starts the second.
        script(QStringLiteral("browser"), "echo \"browser $1\" >>\"$OPENED\"\n");
        script(QStringLiteral("pelvora"), "echo \"pelvora $*\" >>\"$OPENED\"\n");
        entries.programPath = root.file(QStringLiteral("bin/pelvora"));
        entries.dataFolder.clear();
        entries.configDirs = {root.file(QStringLiteral("etc"))};
        entries.dataDirs = {root.file(QStringLiteral("system"))};
        entries.desktops.clear();
    }

    void script(const QString& name, const char* body)
    {
        const QString path = root.file(QStringLiteral("bin/") + name);
        root.write(QStringLiteral("bin/") + name, QByteArray("#!/bin/sh\n") + body);
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    }

    // A browser installed by the system: its entry and the folder's cache, as update-desktop-database writes it.
    void installBrowser(const QString& id)
    {
        root.write(QStringLiteral("system/applications/") + id,
                   "[Desktop Entry]\nType=Application\nName=Browser\nExec=" +
                       root.file(QStringLiteral("bin/browser")).toUtf8() +
                       " %u\nMimeType=text/html;x-scheme-handler/http;x-scheme-handler/https;\n");
        root.write(QStringLiteral("system/applications/mimeinfo.cache"),
                   "[MIME Cache]\ntext/html=" + id.toUtf8() + ";\nx-scheme-handler/http=" + id.toUtf8() +
                       ";\nx-scheme-handler/https=" + id.toUtf8() + ";\n");
    }
    void removeBrowser(const QString& id)
    {
        QFile::remove(root.file(QStringLiteral("system/applications/") + id));
        QFile::remove(root.file(QStringLiteral("system/applications/mimeinfo.cache")));
    }

    QProcessEnvironment environment(bool gnome) const
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), root.file(QStringLiteral("bin")) + QStringLiteral(":/usr/bin:/bin"));
        env.insert(QStringLiteral("HOME"), root.file(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.file(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root.file(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), root.file(QStringLiteral("etc")));
        env.insert(QStringLiteral("XDG_DATA_DIRS"), root.file(QStringLiteral("system")));
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("OPENED"), root.file(QStringLiteral("opened")));
        // xdg-open asks the desktop only on a display; nothing connects to it.
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":9999"));
        env.insert(QStringLiteral("GIO_USE_VFS"), QStringLiteral("local"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        if (gnome)
            env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
        return env;
    }

    struct Run
    {
        int status = -1;
        QString out;
    };
    Run run(const QString& program, const QStringList& arguments, bool gnome = false) const
    {
        QProcess p;
        p.setProcessEnvironment(environment(gnome));
        p.start(program, arguments);
        if (!p.waitForFinished(30000))
            return {};
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()).trimmed()};
    }

    // GLib's answer: the default application's id, "" when it names none.
    QString gioDefault(const QString& type) const
    {
        const Run r = run(QStringLiteral("gio"), {QStringLiteral("mime"), type});
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^Default application for .*: (\\S+)$"),
                                                             QRegularExpression::MultilineOption)
                                              .match(r.out);
        return m.hasMatch() ? m.captured(1) : QString();
    }

    // What xdg-open handed the address to: "browser <address>", "pelvora addnew <address>", or "" with its status.
    QString open(bool gnome, int* status) const
    {
        QFile::remove(root.file(QStringLiteral("opened")));
        *status = run(QStringLiteral("xdg-open"), {kAddress}, gnome).status;
        // GLib starts the program and returns: its note may come a moment later.
        for (int i = 0; i < 100 && *status == 0 && !QFileInfo::exists(root.file(QStringLiteral("opened"))); ++i)
            QThread::msleep(50);
        return QString::fromUtf8(root.read(QStringLiteral("opened"))).trimmed();
    }

    testsupport::TempDataDir root;
    tools::DesktopEntries entries{root.file(QStringLiteral("config")), root.file(QStringLiteral("data"))};
};

bool toolsPresent()
{
    for (const char* tool : {"gio", "xdg-mime", "xdg-open"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return false;
    }
    return true;
}

} // namespace

struct DesktopCase
{
    const char* name;
    bool browser;    // installed, found through the system's entries and their cache
    bool setDefault; // and set as the user's default, as `xdg-mime default` does
};

class WebHandlerOn : public ::testing::TestWithParam<DesktopCase>
{
};

INSTANTIATE_TEST_SUITE_P(Desktops, WebHandlerOn,
                         ::testing::Values(DesktopCase{"BrowserInMimeinfoCache", true, false},
                                           DesktopCase{"BrowserSetAsDefault", true, true},
                                           DesktopCase{"NoBrowser", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(WebHandlerOn, TheDesktopAnswersTheUsersBrowserBeforeAndAfterTheOption)
{
    if (!toolsPresent())
        GTEST_SKIP() << "needs gio (libglib2.0-bin) and xdg-utils, which scripts/install-deps.sh installs";
    const DesktopCase& c = GetParam();
    const QString browserId = QStringLiteral("web-browser.desktop");
    Desktop desk;
    if (c.browser)
        desk.installBrowser(browserId);
    if (c.setDefault) {
        ASSERT_EQ(desk.run(QStringLiteral("xdg-mime"),
                           {QStringLiteral("default"), browserId, QStringLiteral("x-scheme-handler/http"),
                            QStringLiteral("x-scheme-handler/https")})
                      .status,
                  0);
    }
    const QString expected = c.browser ? browserId : QString();
    const auto check = [&](const char* stage) {
        SCOPED_TRACE(stage);
        for (const QString& type : {QStringLiteral("x-scheme-handler/http"), QStringLiteral("x-scheme-handler/https")})
            EXPECT_EQ(desk.gioDefault(type), expected) << qPrintable(type);
        EXPECT_EQ(desk.run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                                        QStringLiteral("x-scheme-handler/https")})
                      .out,
                  expected);
        for (const bool gnome : {false, true}) {
            int status = -1;
            const QString opened = desk.open(gnome, &status);
            if (c.browser) {
                EXPECT_EQ(opened, QStringLiteral("browser ") + kAddress) << "GNOME session: " << gnome;
            } else {
                EXPECT_EQ(opened, QString()) << "GNOME session: " << gnome;
                EXPECT_NE(status, 0) << "GNOME session: " << gnome;
            }
        }
    };
    check("before");
    ASSERT_TRUE(desk.entries.setHandoffEntry(true));
    ASSERT_TRUE(QFileInfo::exists(desk.entries.handoffPath()));
    const QString list = QString::fromUtf8(desk.root.read(QStringLiteral("config/mimeapps.list")));
    // Offered behind the browser, or not at all when there is none.
    EXPECT_EQ(list.contains(QStringLiteral("x-scheme-handler/https=") + browserId +
                            QStringLiteral(";pelvora-addnew.desktop;")),
              c.browser)
        << qPrintable(list);
    EXPECT_EQ(list.contains(QStringLiteral("pelvora-addnew.desktop")), c.browser) << qPrintable(list);
    check("after the option");
    ASSERT_TRUE(desk.entries.setHandoffEntry(false));
    EXPECT_FALSE(
        QString::fromUtf8(desk.root.read(QStringLiteral("config/mimeapps.list"))).contains(QStringLiteral("pelvora")));
    check("after the option is cleared");
}

TEST(WebHandler, AStartListsTheLauncherBehindTheBrowsersThere)
{
    if (!toolsPresent())
        GTEST_SKIP() << "needs gio (libglib2.0-bin) and xdg-utils, which scripts/install-deps.sh installs";
    // The browser the offer was made behind is replaced by another, none set as default.
    Desktop desk;
    desk.installBrowser(QStringLiteral("old-browser.desktop"));
    ASSERT_TRUE(desk.entries.setHandoffEntry(true));
    desk.removeBrowser(QStringLiteral("old-browser.desktop"));
    desk.installBrowser(QStringLiteral("new-browser.desktop"));
    ASSERT_TRUE(desk.entries.refreshHandoffEntry());
    EXPECT_EQ(desk.gioDefault(QStringLiteral("x-scheme-handler/https")), QStringLiteral("new-browser.desktop"));
    int status = -1;
    EXPECT_EQ(desk.open(true, &status), QStringLiteral("browser ") + kAddress);

    // Every browser gone: the offer goes too, and GLib names no handler.
    desk.removeBrowser(QStringLiteral("new-browser.desktop"));
    ASSERT_TRUE(desk.entries.refreshHandoffEntry());
    EXPECT_EQ(desk.gioDefault(QStringLiteral("x-scheme-handler/https")), QString());
    EXPECT_EQ(desk.open(true, &status), QString());
    EXPECT_TRUE(QFileInfo::exists(desk.entries.handoffPath())) << "the launcher itself stays for the hand-off";
}
