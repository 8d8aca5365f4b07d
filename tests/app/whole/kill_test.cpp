// kill -9 while the real program stores chapters of several megabytes (two of them text GB lacks, stored as
// references), with one slot and with four: the kill comes the moment a chapter's file appears in the novel's folder,
// while its bytes go in. Afterwards every page a reader can open under a chapter's name is whole; what the kill cut
// short is at most a temporary file, which no reader opens.
#include "programfixture.h"

#include <QRegularExpression>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

using wholetest::ProgramTest;

namespace {

// Kills the process with SIGKILL on the `at`th chapter file that appears in the folder (a page, or the temporary
// file a page is written in), from a thread of its own, so the kill lands while that file is being written.
class KillOnFile
{
public:
    KillOnFile(const QString& folder, int at) : at_(at)
    {
        fd_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (fd_ >= 0)
            ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_CREATE | IN_MOVED_TO);
    }
    ~KillOnFile()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool watching() const { return fd_ >= 0; }
    void arm(pid_t pid)
    {
        pid_ = pid;
        thread_ = std::thread([this] { run(); });
    }
    bool killed() const { return killed_; }

private:
    void run()
    {
        static const QRegularExpression chapterFile(QStringLiteral("^\\.?\\d+\\.htm(\\..*)?$"));
        alignas(inotify_event) char buffer[8192];
        int seen = 0;
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + e->len);
                if (e->len == 0 || !chapterFile.match(QString::fromLocal8Bit(e->name)).hasMatch())
                    continue;
                if (++seen == at_) {
                    ::kill(pid_, SIGKILL);
                    killed_ = true;
                    return;
                }
            }
        }
    }

    int fd_ = -1;
    int at_;
    pid_t pid_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> killed_{false};
};

class KillTest : public ProgramTest
{
};

} // namespace

TEST_F(KillTest, EveryPageAReaderCanOpenIsWholeAfterAKillWhileLargeChaptersAreWritten)
{
    constexpr int kChapters = 5;
    // About 3 MB as stored: 600 KB of text GB holds, then 2 MB of Hangul, which GB lacks (one reference for each).
    QString text;
    for (int line = 0; line < 600; ++line)
        text += QStringLiteral("夜色渐深，山风吹过竹林，远处传来几声犬吠。").repeated(25) + "<br>" +
                QString(436, QChar(0xAC00 + line % 11000)) + "<br>\n";
    struct Case
    {
        int lanes;
        int at; // the kill on this chapter file's appearance
    };
    const Case cases[] = {{1, 1}, {1, 2}, {1, 4}, {4, 1}, {4, 2}, {4, 4}};
    int killed = 0, temporaryLeft = 0, pagesCut = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 slot(s), kill on file %2").arg(c.lanes).arg(c.at).toStdString());
        prepare(kChapters, c.lanes);
        for (int k = 1; k <= kChapters; ++k)
            addChapter(k, text);
        KillOnFile killer(home.file("chm/" + wholetest::kNovel), c.at);
        ASSERT_TRUE(killer.watching());
        start();
        killer.arm(pid_t(program.processId()));
        ASSERT_TRUE(waitForEnd(300000)) << "no chapter file came";
        ASSERT_TRUE(killer.killed());
        EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
        ++killed;
        const QStringList cut = cutPages();
        EXPECT_TRUE(cut.isEmpty()) << qPrintable(cut.join(' '));
        pagesCut += int(cut.size());
        // What a kill in the middle of a write leaves: a temporary file (the next start sweeps it).
        for (const QString& name : QDir(home.file("chm/" + wholetest::kNovel)).entryList(QDir::Files | QDir::Hidden))
            temporaryLeft += name.startsWith('.') && name.contains(".pvtmp-");
    }
    std::printf("[kill figures] %d kills while chapters of about 3 MB were written: %d temporary files left, %d pages "
                "cut short under a chapter's name\n",
                killed, temporaryLeft, pagesCut);
}
