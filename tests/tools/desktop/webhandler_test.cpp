// The desktop's own tools (GLib's gio, xdg-mime, xdg-settings, xdg-open plain and in a GNOME session) asked for the
// handler of web addresses over a home of the test's own: before 浏览器右键菜单 writes the program's launcher, after,
// after the browser is swapped for another while the program is not started again, after every browser is removed
// and after the option is cleared. The browser installed then, or nothing, answers, never the program; the program's
// own scheme hands an address to it.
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
        // Both programs note what they were given; the program's launcher starts the second. The note appears whole
        // (written aside, then renamed), so the test never reads a file the shell has created but not yet written.
        script(QStringLiteral("browser"), "{ cat \"$OPENED\" 2>/dev/null; echo \"browser $1\"; } >\"$OPENED.$$\" && "
                                          "mv \"$OPENED.$$\" \"$OPENED\"\n");
        script(QStringLiteral("pelvora"), "{ cat \"$OPENED\" 2>/dev/null; echo \"pelvora $*\"; } >\"$OPENED.$$\" && "
                                          "mv \"$OPENED.$$\" \"$OPENED\"\n");
        entries.programPath = root.file(QStringLiteral("bin/pelvora"));
        entries.dataFolder.clear();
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

    // The user's default browser, as `xdg-mime default` sets it; none: the default lines go, the rest stays.
    void setDefault(const QString& id)
    {
        if (!id.isEmpty()) {
            ASSERT_EQ(run(QStringLiteral("xdg-mime"), {QStringLiteral("default"), id, QStringLiteral("x-scheme-handler/http"),
                                                       QStringLiteral("x-scheme-handler/https")})
                          .status,
                      0);
            return;
        }
        QString text = QString::fromUtf8(root.read(QStringLiteral("config/mimeapps.list")));
        for (const QString& type : {QStringLiteral("x-scheme-handler/http"), QStringLiteral("x-scheme-handler/https")})
            for (const char* browser : {"web-browser.desktop", "new-browser.desktop"})
                text = tools::DesktopEntries::withAssociation(text, QStringLiteral("Default Applications"), type,
                                                              QString::fromLatin1(browser), false);
        root.write(QStringLiteral("config/mimeapps.list"), text.toUtf8());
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
    QString open(const QString& address, bool gnome, int* status) const
    {
        QFile::remove(root.file(QStringLiteral("opened")));
        *status = run(QStringLiteral("xdg-open"), {address}, gnome).status;
        // GLib starts the program and returns: its note may come a while later on a busy machine.
        for (int i = 0; i < 1200 && *status == 0 && !QFileInfo::exists(root.file(QStringLiteral("opened"))); ++i)
            QThread::msleep(50);
        return QString::fromUtf8(root.read(QStringLiteral("opened"))).trimmed();
    }

    // Every desktop's answer for web addresses is the browser (an empty id: none), and opening one reaches it or
    // nothing; the program is never named or started.
    void expectWebAddressesGoTo(const QString& browser) const
    {
        for (const QString& type : {QStringLiteral("x-scheme-handler/http"), QStringLiteral("x-scheme-handler/https")})
            EXPECT_EQ(gioDefault(type), browser) << qPrintable(type);
        EXPECT_EQ(run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                                   QStringLiteral("x-scheme-handler/https")})
                      .out,
                  browser);
        EXPECT_EQ(run(QStringLiteral("xdg-settings"), {QStringLiteral("get"), QStringLiteral("default-web-browser")}).out,
                  browser);
        EXPECT_EQ(run(QStringLiteral("xdg-settings"),
                      {QStringLiteral("get"), QStringLiteral("default-url-scheme-handler"), QStringLiteral("https")})
                      .out,
                  browser);
        for (const bool gnome : {false, true}) {
            int status = -1;
            const QString opened = open(kAddress, gnome, &status);
            if (!browser.isEmpty()) {
                EXPECT_EQ(opened, QStringLiteral("browser ") + kAddress) << "GNOME session: " << gnome;
            } else {
                EXPECT_EQ(opened, QString()) << "GNOME session: " << gnome;
                EXPECT_NE(status, 0) << "GNOME session: " << gnome;
            }
        }
        // Nothing a desktop reads names the program for web addresses.
        for (const QString& file : {QStringLiteral("config/mimeapps.list"), QStringLiteral("data/applications/mimeinfo.cache"),
                                    QStringLiteral("data/applications/pelvora-addnew.desktop")})
            for (const QString& line : QString::fromUtf8(root.read(file)).split(QLatin1Char('\n')))
                EXPECT_FALSE((line.startsWith(QStringLiteral("x-scheme-handler/http")) && line.contains(QStringLiteral("pelvora"))) ||
                             (line.startsWith(QStringLiteral("MimeType=")) && line.contains(QStringLiteral("/http"))))
                    << qPrintable(file + QStringLiteral(": ") + line);
    }

    // The program's scheme: named by GLib and xdg-mime, and xdg-open hands its address to the launcher's program
    // (on = the launcher written), or to nothing.
    void expectTheSchemeReaches(bool on) const
    {
        const QString id = on ? QStringLiteral("pelvora-addnew.desktop") : QString();
        EXPECT_EQ(gioDefault(tools::DesktopEntries::handoffType()), id);
        EXPECT_EQ(run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                                   tools::DesktopEntries::handoffType()})
                      .out,
                  id);
        const QString link = QStringLiteral("pelvora-addnew:") + kAddress;
        for (const bool gnome : {false, true}) {
            int status = -1;
            EXPECT_EQ(open(link, gnome, &status), on ? QStringLiteral("pelvora addnew ") + link : QString())
                << "GNOME session: " << gnome;
        }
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

TEST_P(WebHandlerOn, WebAddressesStayTheBrowsersWhateverBrowsersComeAndGo)
{
    if (!toolsPresent())
        GTEST_SKIP() << "needs gio (libglib2.0-bin) and xdg-utils, which scripts/install-deps.sh installs";
    const DesktopCase& c = GetParam();
    Desktop desk;
    if (c.browser)
        desk.installBrowser(QStringLiteral("web-browser.desktop"));
    if (c.setDefault)
        desk.setDefault(QStringLiteral("web-browser.desktop"));
    const QString browser = c.browser ? QStringLiteral("web-browser.desktop") : QString();
    {
        SCOPED_TRACE("before the option");
        desk.expectWebAddressesGoTo(browser);
        desk.expectTheSchemeReaches(false);
    }
    ASSERT_TRUE(desk.entries.setHandoffEntry(true));
    {
        SCOPED_TRACE("after the option");
        desk.expectWebAddressesGoTo(browser);
        desk.expectTheSchemeReaches(true);
    }
    // The browser swapped for another (made the default where the old one was), the program not started again: the
    // new browser answers.
    if (c.browser) {
        desk.removeBrowser(QStringLiteral("web-browser.desktop"));
        desk.installBrowser(QStringLiteral("new-browser.desktop"));
        if (c.setDefault)
            desk.setDefault(QStringLiteral("new-browser.desktop"));
        SCOPED_TRACE("after the browser is swapped");
        desk.expectWebAddressesGoTo(QStringLiteral("new-browser.desktop"));
        desk.expectTheSchemeReaches(true);
    }
    // Every browser removed (and the user's default with it): nothing answers, the program least of all.
    desk.removeBrowser(QStringLiteral("new-browser.desktop"));
    desk.setDefault(QString());
    {
        SCOPED_TRACE("after every browser is removed");
        desk.expectWebAddressesGoTo(QString());
        desk.expectTheSchemeReaches(true);
    }
    ASSERT_TRUE(desk.entries.setHandoffEntry(false));
    EXPECT_FALSE(QFileInfo::exists(desk.entries.handoffPath()));
    EXPECT_FALSE(
        QString::fromUtf8(desk.root.read(QStringLiteral("config/mimeapps.list"))).contains(QStringLiteral("pelvora")));
    SCOPED_TRACE("after the option is cleared");
    desk.expectTheSchemeReaches(false);
}

// What earlier versions left (a visible launcher claiming web addresses, the launcher listed among the user's web
// values and in their folder's cache) is taken back at the next start, the user's own values kept; the browser
// installed now answers, or nothing.
TEST(WebHandler, AStartTakesBackWhatEarlierVersionsClaimed)
{
    if (!toolsPresent())
        GTEST_SKIP() << "needs gio (libglib2.0-bin) and xdg-utils, which scripts/install-deps.sh installs";
    for (const bool browser : {true, false}) {
        SCOPED_TRACE(browser ? "a browser installed" : "no browser");
        Desktop desk;
        if (browser)
            desk.installBrowser(QStringLiteral("web-browser.desktop"));
        desk.root.write(QStringLiteral("data/applications/pelvora-addnew.desktop"),
                        "[Desktop Entry]\nType=Application\nName=使用Ombrel小说下载\nExec=\"" +
                            desk.entries.programPath.toUtf8() +
                            "\" \"addnew\" %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n"
                            "NoDisplay=false\nTerminal=false\n");
        desk.root.write(QStringLiteral("data/applications/mimeinfo.cache"),
                        "[MIME Cache]\nx-scheme-handler/http=pelvora-addnew.desktop;\n"
                        "x-scheme-handler/https=pelvora-addnew.desktop;\ntext/plain=mine.desktop;\n");
        desk.root.write(QStringLiteral("config/mimeapps.list"),
                        "[Default Applications]\nx-scheme-handler/https=pelvora-addnew.desktop;\n"
                        "text/html=mine.desktop;\n\n[Added Associations]\n"
                        "x-scheme-handler/http=web-browser.desktop;pelvora-addnew.desktop;\n"
                        "x-scheme-handler/https=pelvora-addnew.desktop;mine.desktop;\n");
        ASSERT_NE(desk.gioDefault(QStringLiteral("x-scheme-handler/https")), QString(browser ? "web-browser.desktop" : ""))
            << "what the earlier version left took web addresses";
        ASSERT_TRUE(desk.entries.refreshHandoffEntry());
        desk.expectWebAddressesGoTo(browser ? QStringLiteral("web-browser.desktop") : QString());
        desk.expectTheSchemeReaches(true);
        EXPECT_EQ(desk.root.read(QStringLiteral("config/mimeapps.list")),
                  QByteArray("[Default Applications]\ntext/html=mine.desktop;\n"
                             "x-scheme-handler/pelvora-addnew=pelvora-addnew.desktop;\n\n[Added Associations]\n"
                             "x-scheme-handler/http=web-browser.desktop;\n"
                             "x-scheme-handler/https=mine.desktop;\n"));
        EXPECT_EQ(desk.root.read(QStringLiteral("data/applications/mimeinfo.cache")),
                  QByteArray("[MIME Cache]\ntext/plain=mine.desktop;\n"));
    }
}
