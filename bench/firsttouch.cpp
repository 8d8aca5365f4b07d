// firsttouch: what this machine charges for memory a process touches for the first time. A run that allocates its
// buffers afresh pays it on every page it writes (the kernel finds a page, clears it and maps it), which on some
// virtual machines costs more than the work done in that memory; memory used before costs only the write. Maps fresh
// anonymous memory, writes one byte of each 4 KB page, then writes the same pages again, in rounds, and prints the
// medians per page with the machine they were taken on. The benchmarks' table prints this line beside its figures, so
// that a user on another machine knows which figures to expect.
//
// firsttouch [megabytes a round (64)] [rounds (7)]
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

double nowUs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The first line of `path` holding `key`, after the colon; "" when there is none.
std::string field(const char* path, const std::string& key)
{
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, key.size(), key) == 0) {
            const auto colon = line.find(':');
            const auto start = line.find_first_not_of(" \t", colon == std::string::npos ? 0 : colon + 1);
            return start == std::string::npos ? std::string() : line.substr(start);
        }
    }
    return {};
}

std::string firstLine(const char* path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

} // namespace

int main(int argc, char** argv)
{
    const long mb = argc > 1 ? std::max(1L, std::atol(argv[1])) : 64;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    const long page = 4096;
    const size_t bytes = size_t(mb) << 20;
    const size_t pages = bytes / size_t(page);
    std::vector<double> first, again;
    for (int r = 0; r < rounds; ++r) {
        void* m = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED) {
            std::perror("firsttouch: mmap");
            return 1;
        }
        auto* p = static_cast<volatile char*>(m);
        double t = nowUs();
        for (size_t i = 0; i < bytes; i += size_t(page))
            p[i] = char(i);
        first.push_back((nowUs() - t) / double(pages));
        t = nowUs();
        for (size_t i = 0; i < bytes; i += size_t(page))
            p[i] = char(i + 1);
        again.push_back((nowUs() - t) / double(pages));
        munmap(m, bytes);
    }
    const auto [fastest, slowest] = std::minmax_element(first.begin(), first.end());
    std::string huge = firstLine("/sys/kernel/mm/transparent_hugepage/enabled");
    std::printf("first touch of a 4 KB page %.2f us (median of %d rounds of %ld MB, %.2f-%.2f us), touched again "
                "%.3f us; machine: %ld cores, %s, %s memory, transparent huge pages %s\n",
                median(first), rounds, mb, *fastest, *slowest, median(again), sysconf(_SC_NPROCESSORS_ONLN),
                field("/proc/cpuinfo", "model name").c_str(), field("/proc/meminfo", "MemTotal").c_str(),
                huge.empty() ? "unknown" : huge.c_str());
    return 0;
}
