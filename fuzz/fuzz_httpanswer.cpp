// HTTP answers: the bytes of a connection read by the strict reader every page fetch goes through, whole and in the
// blocks a connection may cut them into (the first input byte picks the block size). The reader must never fail
// itself, must keep its limits, and must read the same answer however the bytes arrive.
#include "core/net/httpanswer.h"
#include "fuzzinput.h"

#include <cstdlib>

namespace {

struct Reading
{
    update::HttpAnswerReader::State state;
    int status;
    QByteArray body;
    QByteArray leftover;
    bool tooLarge;
};

Reading read(const QByteArray& bytes, qsizetype block, bool close)
{
    constexpr qint64 kMaxBody = 64 * 1024;
    update::HttpAnswerReader reader(kMaxBody);
    qsizetype at = 0;
    for (; at < bytes.size() && reader.state() == update::HttpAnswerReader::State::Reading; at += block)
        reader.feed(bytes.constData() + at, qMin(block, bytes.size() - at));
    if (close)
        reader.closed();
    if (reader.body().size() > kMaxBody)
        std::abort(); // the limit holds for the body as sent and as decoded
    // What came after a complete answer: kept by the reader from its last block, the blocks not given it yet.
    return {reader.state(), reader.status(), reader.body(), reader.leftover() + bytes.mid(qMin(at, bytes.size())),
            reader.tooLarge()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 256 * 1024)
        return 0;
    const qsizetype block = 1 + data[0] % 64;
    const QByteArray bytes = fuzz::bytes(data + 1, size - 1);
    for (const bool close : {false, true}) {
        const Reading whole = read(bytes, qMax<qsizetype>(bytes.size(), 1), close);
        const Reading cut = read(bytes, block, close);
        // Bytes past a complete answer are kept as they came; before it, the answer is the same whatever the cuts.
        if (whole.state != cut.state || whole.status != cut.status || whole.tooLarge != cut.tooLarge ||
            (whole.state == update::HttpAnswerReader::State::Done &&
             (whole.body != cut.body || whole.leftover != cut.leftover)))
            std::abort();
    }
    return 0;
}
