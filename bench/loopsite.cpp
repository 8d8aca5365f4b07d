// A novel site on 127.0.0.1 for the whole-program benchmarks: a contents page of N chapters (GBK, one volume row per
// 100 chapters) and the chapter pages, every answer in one write on a TCP_NODELAY socket, one thread per connection,
// after an optional latency. It counts what it answers on the monotonic clock, so the program and curl are timed
// the same way, from the contents-page request to the last chapter answered.
//
//   loopsite --chapters N [--latency MS] [--first K] [--large BYTES] [--text BYTES]
// prints "port P" and serves until killed. --text gives each chapter about that many bytes of GB text, in paragraphs
// with the page around them a real site's chapter page has (the default, 3,600, is half what real sites serve). --first K lists only chapters K..N on the contents page (the same
// chapter numbers), for runs whose first chapters are stored already. --large serves a picture of that many bytes
// as /large.jpg, for one large answer. Besides the site:
//   GET /_stats  one "name value" line per figure (times in ms on CLOCK_MONOTONIC, -1 when not yet)
//   GET /_reset  forgets the figures
//   GET /_watch?pid=P  at the next first contents request, sends P a SIGUSR2 before answering: the program's probe
//                 notes its CPU time at that very moment ("signalled 1" in the figures), which a poll from outside
//                 can only approach
//   GET /_listed?last=L  the contents page lists the chapters up to L from now on (the site as it was when fewer
//                 had come out; 0: all of them)
#include <arpa/inet.h>
#include <iconv.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string toGbk(const std::string& utf8)
{
    iconv_t cd = iconv_open("GBK", "UTF-8");
    std::string out(utf8.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* o = out.data();
    size_t outLeft = out.size();
    iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

double nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

struct Figures
{
    std::mutex lock;
    double contentsRequested = -1; // the first contents request since the reset
    double contentsAnswered = -1;
    double firstChapterRequested = -1;
    double lastChapterAnswered = -1;
    long chaptersAnswered = 0;
    long requests = 0;
    pid_t watched = 0; // signalled at the first contents request
    bool signalled = false;

    void reset()
    {
        std::lock_guard<std::mutex> g(lock);
        contentsRequested = contentsAnswered = firstChapterRequested = lastChapterAnswered = -1;
        chaptersAnswered = requests = 0;
        watched = 0;
        signalled = false;
    }
    std::string text()
    {
        std::lock_guard<std::mutex> g(lock);
        char buf[512];
        std::snprintf(buf, sizeof buf,
                      "contents_requested %.3f\ncontents_answered %.3f\nfirst_chapter_requested %.3f\n"
                      "last_chapter_answered %.3f\nchapters_answered %ld\nrequests %ld\nsignalled %d\n",
                      contentsRequested, contentsAnswered, firstChapterRequested, lastChapterAnswered, chaptersAnswered,
                      requests, signalled ? 1 : 0);
        return buf;
    }
};

struct Site
{
    int chapters = 0;
    int latencyMs = 0;
    std::string contents; // as listed now
    // The contents page's parts: its head, its rows (the end of each chapter's row in them, from the first listed
    // on) and its foot, so that it can list fewer chapters.
    std::string contentsHead, contentsRows, contentsFoot;
    std::vector<size_t> rowEnds;
    int first = 1; // the first chapter listed
    std::mutex contentsLock;
    std::vector<std::string> pages; // index 1..chapters
    std::string large;              // /large.jpg
    Figures figures;
};

Site site;

// The answer with its body; with `length`, only the head of an answer whose body of that length is sent apart.
std::string answer(int status, const std::string& type, const std::string& body, bool keepAlive,
                   size_t length = std::string::npos)
{
    std::string head = "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Not Found") +
                       "\r\nContent-Type: " + type +
                       "\r\nContent-Length: " + std::to_string(length == std::string::npos ? body.size() : length) +
                       (keepAlive ? "\r\nConnection: keep-alive\r\n\r\n" : "\r\nConnection: close\r\n\r\n");
    return head + body;
}

// The bytes, and a long body after them, in one call: the body is not copied behind the head.
bool sendAll(int fd, const std::string& head, const std::string& body = std::string())
{
    size_t sent = 0;
    const size_t total = head.size() + body.size();
    while (sent < total) {
        iovec parts[2];
        int count = 0;
        if (sent < head.size())
            parts[count++] = {const_cast<char*>(head.data()) + sent, head.size() - sent};
        const size_t inBody = sent < head.size() ? 0 : sent - head.size();
        if (inBody < body.size())
            parts[count++] = {const_cast<char*>(body.data()) + inBody, body.size() - inBody};
        msghdr message{};
        message.msg_iov = parts;
        message.msg_iovlen = size_t(count);
        const ssize_t n = ::sendmsg(fd, &message, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

// The chapter number of "/b/c<N>.htm", else 0.
int chapterOf(const std::string& path)
{
    if (path.rfind("/b/c", 0) != 0)
        return 0;
    const int n = std::atoi(path.c_str() + 4);
    return n >= 1 && n <= site.chapters && path == "/b/c" + std::to_string(n) + ".htm" ? n : 0;
}

void serve(int fd)
{
    std::string buffer;
    char chunk[8192];
    for (;;) {
        size_t end;
        while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ::close(fd);
                return;
            }
            buffer.append(chunk, size_t(n));
        }
        const std::string request = buffer.substr(0, end);
        buffer.erase(0, end + 4);
        const double received = nowMs();
        const size_t sp1 = request.find(' ');
        const size_t sp2 = request.find(' ', sp1 + 1);
        std::string path = sp1 == std::string::npos ? std::string() : request.substr(sp1 + 1, sp2 - sp1 - 1);
        std::string query;
        if (const size_t q = path.find('?'); q != std::string::npos) {
            query = path.substr(q + 1);
            path.resize(q);
        }
        std::string lower = request;
        for (char& c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        const bool keepAlive = lower.find("connection: close") == std::string::npos;

        if (path == "/_stats" || path == "/_reset" || path == "/_watch" || path == "/_listed") {
            if (path == "/_reset")
                site.figures.reset();
            if (path == "/_listed" && query.rfind("last=", 0) == 0) {
                const long last = std::atol(query.c_str() + 5);
                const size_t listed = last <= 0 ? site.rowEnds.size()
                                                : std::min(site.rowEnds.size(), size_t(std::max(0L, last - site.first + 1)));
                std::lock_guard<std::mutex> g(site.contentsLock);
                site.contents = site.contentsHead +
                                site.contentsRows.substr(0, listed == 0 ? 0 : site.rowEnds[listed - 1]) +
                                site.contentsFoot;
            }
            if (path == "/_watch" && query.rfind("pid=", 0) == 0) {
                std::lock_guard<std::mutex> g(site.figures.lock);
                site.figures.watched = pid_t(std::atol(query.c_str() + 4));
            }
            if (!sendAll(fd, answer(200, "text/plain", site.figures.text(), keepAlive)) || !keepAlive)
                break;
            continue;
        }
        const bool isContents = path == "/b/list.htm";
        const int chapter = chapterOf(path);
        {
            std::lock_guard<std::mutex> g(site.figures.lock);
            ++site.figures.requests;
            if (isContents && site.figures.contentsRequested < 0) {
                site.figures.contentsRequested = received;
                if (site.figures.watched > 0 && ::kill(site.figures.watched, SIGUSR2) == 0)
                    site.figures.signalled = true;
            }
            if (chapter && site.figures.firstChapterRequested < 0)
                site.figures.firstChapterRequested = received;
        }
        if (site.latencyMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(site.latencyMs));
        const std::string type = "text/html; charset=gbk";
        bool ok;
        if (isContents) {
            std::string contents;
            {
                std::lock_guard<std::mutex> g(site.contentsLock);
                contents = site.contents;
            }
            ok = sendAll(fd, answer(200, type, contents, keepAlive));
        }
        else if (path == "/large.jpg" && !site.large.empty())
            ok = sendAll(fd, answer(200, "image/jpeg", std::string(), keepAlive, site.large.size()), site.large);
        else if (chapter)
            ok = sendAll(fd, answer(200, type, site.pages[size_t(chapter)], keepAlive));
        else
            ok = sendAll(fd, answer(404, "text/plain", "", keepAlive));
        const double answered = nowMs();
        {
            std::lock_guard<std::mutex> g(site.figures.lock);
            if (isContents && site.figures.contentsAnswered < 0)
                site.figures.contentsAnswered = answered;
            if (chapter) {
                ++site.figures.chaptersAnswered;
                site.figures.lastChapterAnswered = answered;
            }
        }
        if (!ok || !keepAlive)
            break;
    }
    ::close(fd);
}

} // namespace

int main(int argc, char** argv)
{
    int first = 1;
    int textBytes = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--chapters")
            site.chapters = std::atoi(argv[i + 1]);
        else if (a == "--latency")
            site.latencyMs = std::atoi(argv[i + 1]);
        else if (a == "--first")
            first = std::atoi(argv[i + 1]);
        else if (a == "--text")
            textBytes = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--large")
            site.large.assign(size_t(std::max(0L, std::atol(argv[i + 1]))), '\x55');
    }
    if (site.chapters < 1) {
        std::fprintf(stderr, "usage: loopsite --chapters N [--latency MS] [--first K] [--large BYTES]\n");
        return 2;
    }
    const std::string sentence = "夜色渐深，山风吹过竹林，远处传来几声犬吠。"; // 40 bytes in GB
    std::string body;
    if (textBytes == 0) {
        for (int i = 0; i < 90; ++i)
            body += sentence;
    } else {
        for (int i = 0; i * 40 < textBytes; ++i)
            body += (i % 3 == 0 ? "<br /><br />&nbsp;&nbsp;&nbsp;&nbsp;" : "") + sentence;
    }
    // What a real chapter page has around its text: the site's head, its navigation before and after.
    std::string nav;
    if (textBytes) {
        for (int k = 0; k < 12; ++k)
            nav += "<li><a href=\"/sort/" + std::to_string(k) + "/\">分类" + std::to_string(k) + "</a></li>";
        nav = "<div class=\"nav\"><ul>" + nav + "</ul></div><div class=\"bottem\"><a href=\"list.htm\">章节目录"
              "</a> <a href=\"/\">返回书页</a></div>";
    }
    site.pages.resize(size_t(site.chapters) + 1);
    for (int i = 1; i <= site.chapters; ++i) {
        const std::string n = std::to_string(i);
        const std::string head = textBytes ? "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">"
                                             "<link rel=\"stylesheet\" href=\"/css/style.css\"><script src=\"/js/"
                                             "common.js\"></script>"
                                           : "";
        site.pages[size_t(i)] = toGbk("<html><head>" + head + "<title>第" + n + "章</title></head><body>" + nav +
                                      "<div id=content>第" + n + "章 风起云涌<br>" + body + "</div>" + nav +
                                      "</body></html>");
    }
    site.first = first;
    for (int i = first; i <= site.chapters; ++i) {
        const std::string n = std::to_string(i);
        std::string row;
        if (i % 100 == 1)
            row += "<tr><td class=\"vcss\">第" + std::to_string(i / 100 + 1) + "卷</td></tr>\n";
        row += "<tr><td><a href=\"/b/c" + n + ".htm\">第" + n + "章 风起云涌</a></td></tr>\n";
        site.contentsRows += toGbk(row);
        site.rowEnds.push_back(site.contentsRows.size());
    }
    site.contentsHead = toGbk("<html><head><title>目录</title></head><body><!--LIST START--><table>\n");
    site.contentsFoot = toGbk("</table><!--LIST END--></body></html>");
    site.contents = site.contentsHead + site.contentsRows + site.contentsFoot;

    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener, 512) != 0) {
        std::perror("loopsite");
        return 1;
    }
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    std::printf("port %d\n", ntohs(addr.sin_port));
    std::fflush(stdout);
    for (;;) {
        const int fd = ::accept(listener, nullptr, nullptr);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return 1;
        }
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        std::thread(serve, fd).detach();
    }
}
