// Several answers on one kept-alive connection, as the lean client reads them: a reader for each answer, fed the
// connection's bytes in the blocks they arrive in, and what a complete answer leaves over handed to the next reader.
// The input describes the answers (status, framing by length or by chunks, a compressed body, interim answers, answers
// without a body, a HEAD request's answer, HTTP/1.0, a closing one) and their bodies; any bytes left after them
// follow on the connection as they are. Each answer must be framed on its own: read whole, with its status and body,
// whatever answers came before it, whatever follows it, however the bytes are cut; a reader never fails by itself.
#include "core/net/httpanswer.h"
#include "fuzzinput.h"

#include <QList>

#include <cstdlib>

namespace {

using update::HttpAnswerReader;

constexpr qint64 kMaxBody = 64 * 1024;

class Input
{
public:
    Input(const uint8_t* data, size_t size) : p_(data), n_(size) {}
    bool empty() const { return n_ == 0; }
    uint8_t next()
    {
        if (n_ == 0)
            return 0;
        --n_;
        return *p_++;
    }
    QByteArray take(size_t k)
    {
        k = k < n_ ? k : n_;
        const QByteArray out = fuzz::bytes(p_, k);
        p_ += k;
        n_ -= k;
        return out;
    }
    QByteArray rest() { return take(n_); }

private:
    const uint8_t* p_;
    size_t n_;
};

struct Answer
{
    QByteArray wire;
    bool headRequest = false;
    int status = 200;
    QByteArray body; // as the reader must give it: decoded, empty where none is sent
    bool keepAlive = true;
};

QByteArray hex(qsizetype n, uint8_t style)
{
    QByteArray digits = QByteArray::number(n, 16);
    if (style & 1)
        digits = digits.toUpper();
    if (style & 2)
        digits.prepend("00");
    return digits;
}

Answer makeAnswer(Input& in)
{
    static const int kStatuses[] = {200, 201, 206, 301, 302, 404, 500, 503};
    const uint8_t kind = in.next() % 8;
    const uint8_t flags = in.next();
    const QByteArray eol = (flags & 0x20) ? "\n" : "\r\n";
    Answer a;
    a.status = kStatuses[in.next() % 8];
    QByteArray body = in.take(in.next());
    const bool http10 = flags & 0x01;
    QList<QByteArray> headers;
    if (http10)
        headers << "Connection: keep-alive";
    if (flags & 0x04)
        headers << "Connection: close";
    if (flags & 0x08)
        headers << "X-Folded: one" << " two" << "content-type: text/html";
    a.keepAlive = !(flags & 0x04);
    QByteArray sent; // the body as it goes on the wire
    switch (kind) {
    case 0: // by length
        headers << "Content-Length: " + QByteArray::number(body.size());
        sent = a.body = body;
        break;
    case 1: // by chunks
    case 2: // by chunks, a length beside them (then not reused)
        headers << "Transfer-Encoding: chunked";
        if (kind == 2) {
            headers << "Content-Length: " + QByteArray::number(body.size() + 7);
            a.keepAlive = false;
        }
        for (qsizetype at = 0; at < body.size();) {
            const uint8_t c = in.next();
            const qsizetype n = qMin<qsizetype>(1 + c % 40, body.size() - at);
            sent += hex(n, c >> 6) + ((c & 0x20) ? ";ext=1" : "") + "\r\n" + body.mid(at, n) + "\r\n";
            at += n;
        }
        sent += "0\r\n";
        if (flags & 0x40)
            sent += "X-Trailer: yes\r\n";
        sent += "\r\n";
        a.body = body;
        break;
    case 3: // compressed, by length
        if (body.startsWith("\x1f\x8b"))
            body[0] = 'x'; // a gzip stream inside would be a body compressed twice
        sent = qCompress(body).mid(4); // the zlib stream without Qt's length before it
        headers << "Content-Encoding: deflate" << "Content-Length: " + QByteArray::number(sent.size());
        a.body = body;
        break;
    case 4:
    case 5: // no body, whatever the headers say (not reused: a body sent anyway would be read as the next answer)
        a.status = kind == 4 ? 204 : 304;
        headers << "Content-Length: " + QByteArray::number(body.size() + 3);
        a.keepAlive = false;
        break;
    case 6: // the answer to a HEAD request
        a.headRequest = true;
        headers << "Content-Length: " + QByteArray::number(body.size() + 100);
        break;
    case 7: // an empty body by length
        headers << "Content-Length: 0";
        break;
    }
    QByteArray head;
    if (flags & 0x10)
        head += eol; // a stray empty line before the status line
    if (flags & 0x02)
        head += "HTTP/1.1 100 Continue" + eol + eol; // an interim answer first
    head += (http10 ? "HTTP/1.0 " : "HTTP/1.1 ") + QByteArray::number(a.status) + " Fuzz" + eol;
    for (const QByteArray& h : headers)
        head += h + eol;
    a.wire = head + eol + sent;
    return a;
}

struct Reading
{
    QList<HttpAnswerReader::State> states;
    QList<int> statuses;
    QList<QByteArray> bodies;
    QList<bool> keepAlive;
};

// Reads the answers one after another off the stream fed in blocks of `block` bytes; then the bytes past them.
Reading readAll(const QList<Answer>& answers, const QByteArray& stream, qsizetype block)
{
    Reading out;
    qsizetype at = 0;
    QByteArray carry;
    const auto feedUntilRead = [&](HttpAnswerReader& reader) {
        if (!carry.isEmpty())
            reader.feed(carry);
        for (; reader.state() == HttpAnswerReader::State::Reading && at < stream.size(); at += block)
            reader.feed(stream.constData() + at, qMin(block, stream.size() - at));
        if (reader.state() == HttpAnswerReader::State::Reading)
            reader.closed();
        if (reader.body().size() > kMaxBody)
            std::abort();
        carry = reader.leftover();
    };
    for (const Answer& a : answers) {
        HttpAnswerReader reader(kMaxBody, a.headRequest);
        feedUntilRead(reader);
        out.states << reader.state();
        out.statuses << reader.status();
        out.bodies << reader.body();
        out.keepAlive << reader.keepAlive();
    }
    // Whatever follows (the rest of the input as it came) is read too: it must not upset the reader.
    HttpAnswerReader tail(kMaxBody);
    feedUntilRead(tail);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 64 * 1024)
        return 0;
    Input in(data, size);
    const qsizetype block = 1 + in.next() % 64;
    QList<Answer> answers;
    while (!in.empty() && answers.size() < 8)
        answers << makeAnswer(in);
    QByteArray stream;
    for (const Answer& a : answers)
        stream += a.wire;
    stream += in.rest();
    for (const qsizetype cut : {qMax<qsizetype>(stream.size(), 1), block}) {
        const Reading r = readAll(answers, stream, cut);
        for (qsizetype k = 0; k < answers.size(); ++k) {
            const Answer& a = answers[k];
            if (r.states[k] != HttpAnswerReader::State::Done || r.statuses[k] != a.status || r.bodies[k] != a.body ||
                r.keepAlive[k] != a.keepAlive)
                std::abort();
        }
    }
    return 0;
}
