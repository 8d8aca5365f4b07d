#include "core/net/httpanswer.h"

#include <zlib.h>

#include <cstring>

namespace update {

namespace {

constexpr qsizetype kMaxChunkLine = 4096;

bool sameName(const QByteArray& a, const char* b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The comma-separated elements of every header of that name, in order, trimmed and in lower case; empty ones
// dropped (RFC 9110 5.6.1).
QList<QByteArray> listOf(const QList<QPair<QByteArray, QByteArray>>& headers, const char* name)
{
    QList<QByteArray> out;
    for (const auto& h : headers) {
        if (!sameName(h.first, name))
            continue;
        for (const QByteArray& part : h.second.split(',')) {
            const QByteArray item = part.trimmed().toLower();
            if (!item.isEmpty())
                out.append(item);
        }
    }
    return out;
}

bool allDigits(const QByteArray& s, const char* digits)
{
    if (s.isEmpty())
        return false;
    for (char ch : s)
        if (!std::strchr(digits, ch) || ch == '\0')
            return false;
    return true;
}

// Where the head ends (the blank line), and where what follows it begins; -1 while it has not come.
qsizetype headEnd(const QByteArray& bytes, qsizetype* after)
{
    for (qsizetype from = 0;;) {
        const qsizetype nl = bytes.indexOf('\n', from);
        if (nl < 0)
            return -1;
        qsizetype next = nl + 1;
        if (next < bytes.size() && bytes[next] == '\r')
            ++next;
        if (next < bytes.size() && bytes[next] == '\n') {
            *after = next + 1;
            return nl;
        }
        if (next >= bytes.size())
            return -1;
        from = nl + 1;
    }
}

// Inflates a whole body; windowBits picks the wrapper (gzip, zlib or raw). False on corrupt data or past `max`.
bool inflateAll(const QByteArray& in, int windowBits, qint64 max, QByteArray* out, bool* tooLarge)
{
    z_stream z;
    std::memset(&z, 0, sizeof z);
    if (inflateInit2(&z, windowBits) != Z_OK)
        return false;
    out->clear();
    out->resize(qMin<qint64>(qMax<qint64>(in.size() * 4, 4096), max + 1));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    z.avail_in = uInt(in.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        if (qint64(z.total_out) >= out->size()) {
            if (out->size() > max) {
                *tooLarge = true;
                break;
            }
            out->resize(qMin<qint64>(out->size() * 2, max + 1));
        }
        z.next_out = reinterpret_cast<Bytef*>(out->data()) + z.total_out;
        z.avail_out = uInt(out->size() - qint64(z.total_out));
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc == Z_BUF_ERROR && z.avail_in == 0)
            break; // the stream ended early
    }
    const qint64 produced = qint64(z.total_out);
    inflateEnd(&z);
    if (produced > max)
        *tooLarge = true;
    if (*tooLarge || rc != Z_STREAM_END)
        return false;
    out->resize(produced);
    return true;
}

} // namespace

HttpAnswerReader::HttpAnswerReader(qint64 maxBody, bool headRequest) : maxBody_(maxBody), head_(headRequest) {}

QByteArray HttpAnswerReader::header(const char* name) const
{
    for (const auto& h : headers_)
        if (sameName(h.first, name))
            return h.second;
    return QByteArray();
}

QByteArray HttpAnswerReader::headerLines(const char* name) const
{
    QByteArray all;
    for (const auto& h : headers_) {
        if (!sameName(h.first, name))
            continue;
        if (!all.isEmpty())
            all += '\n';
        all += h.second;
    }
    return all;
}

bool HttpAnswerReader::keepAlive() const
{
    if (part_ == Part::ToClose || !reusable_)
        return false;
    // Every Connection header counts: "close" in any of them ends the connection.
    const QList<QByteArray> connection = listOf(headers_, "Connection");
    if (connection.contains("close"))
        return false;
    return version_ >= 11 || connection.contains("keep-alive");
}

HttpAnswerReader::State HttpAnswerReader::fail(const char* why, bool tooLarge)
{
    state_ = State::Failed;
    error_ = why;
    tooLarge_ = tooLarge;
    return state_;
}

bool HttpAnswerReader::parseHead(const QByteArray& head)
{
    headers_.clear();
    const QList<QByteArray> lines = head.split('\n');
    if (lines.size() > kMaxHeaderLines)
        return false;
    const QByteArray first = lines.first().trimmed();
    if (!first.startsWith("HTTP/") || first.size() < 12 || first[8] != ' ')
        return false;
    version_ = first.startsWith("HTTP/1.0") ? 10 : 11;
    bool ok = false;
    status_ = first.mid(9, 3).toInt(&ok);
    if (!ok || status_ < 100 || status_ > 999)
        return false;
    reason_ = first.mid(12).trimmed();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        if (!line.isEmpty() && (line[0] == ' ' || line[0] == '\t') && !headers_.isEmpty()) {
            headers_.last().second += ' ' + line.trimmed(); // a folded line goes on the header before it
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        headers_.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return true;
}

bool HttpAnswerReader::takeBody(const char* data, qsizetype size)
{
    if (qint64(body_.size()) + size > maxBody_) {
        fail("body too large", true);
        return false;
    }
    body_.append(data, size);
    return true;
}

HttpAnswerReader::State HttpAnswerReader::finish()
{
    const QByteArray& encoding = coding_;
    if (!body_.isEmpty() && !encoding.isEmpty()) {
        QByteArray decoded;
        bool tooLarge = false;
        bool ok = encoding == "deflate" ? inflateAll(body_, MAX_WBITS, maxBody_, &decoded, &tooLarge)
                                        : inflateAll(body_, 16 + MAX_WBITS, maxBody_, &decoded, &tooLarge);
        if (!ok && !tooLarge && encoding == "deflate") // some servers send deflate without its zlib wrapper
            ok = inflateAll(body_, -MAX_WBITS, maxBody_, &decoded, &tooLarge);
        if (!ok)
            return fail(tooLarge ? "body too large" : "corrupt compressed body", tooLarge);
        // Still a gzip stream once its declared coding is undone: compressed twice and declared once, its bytes
        // would be taken for the page or the picture.
        if (decoded.startsWith("\x1f\x8b"))
            return fail("compressed twice, declared once");
        body_ = std::move(decoded);
    }
    state_ = State::Done;
    return state_;
}

const char* HttpAnswerReader::framing()
{
    // Transfer codings: only "chunked", once (RFC 9112 6.1); anything else would hand on bytes we cannot read.
    const QList<QByteArray> transfer = listOf(headers_, "Transfer-Encoding");
    chunked_ = !transfer.isEmpty();
    if (chunked_ && transfer != QList<QByteArray>{"chunked"})
        return "unsupported Transfer-Encoding";
    // Every Content-Length must name the same number (RFC 9112 6.3: differing ones are an unrecoverable error).
    remaining_ = -1;
    for (const QByteArray& value : listOf(headers_, "Content-Length")) {
        bool ok = allDigits(value, "0123456789") && value.size() <= 18;
        const qint64 n = ok ? value.toLongLong(&ok) : -1;
        if (!ok)
            return "bad Content-Length";
        if (remaining_ >= 0 && n != remaining_)
            return "conflicting Content-Length";
        remaining_ = n;
    }
    if (chunked_ && remaining_ >= 0) {
        // Chunks win over a length, but an answer framed both ways may be a smuggling attempt: not reused.
        reusable_ = false;
        remaining_ = -1;
    }
    // Content codings: one of those we offer, or none; a stacked or unknown one would hand compressed bytes on.
    QList<QByteArray> codings = listOf(headers_, "Content-Encoding");
    codings.removeAll("identity");
    if (codings.size() > 1)
        return "stacked Content-Encoding";
    coding_ = codings.isEmpty() ? QByteArray() : codings.first();
    if (coding_ == "x-gzip")
        coding_ = "gzip";
    if (!coding_.isEmpty() && coding_ != "gzip" && coding_ != "deflate")
        return "unsupported Content-Encoding";
    return nullptr;
}

HttpAnswerReader::State HttpAnswerReader::feed(const char* data, qsizetype size)
{
    if (size > 0)
        begun_ = true;
    QByteArray carry; // what followed a head, read on as the rest of this block
    while (size > 0 && state_ == State::Reading) {
        switch (part_) {
        case Part::Head: {
            // The head is looked for in the block itself when nothing waits before it: no copy of the body.
            const bool whole = pending_.isEmpty();
            if (!whole)
                pending_.append(data, size);
            const QByteArray view = whole ? QByteArray::fromRawData(data, size) : pending_;
            qsizetype after = 0;
            const qsizetype end = headEnd(view, &after);
            if (end < 0) {
                if (whole)
                    pending_.append(data, size);
                if (pending_.size() > kMaxHead)
                    return fail("head too large");
                return state_;
            }
            if (end > kMaxHead)
                return fail("head too large");
            // Blank lines before the status line are skipped.
            qsizetype start = 0;
            while (start < end && (view[start] == '\r' || view[start] == '\n'))
                ++start;
            if (!parseHead(QByteArray(view.constData() + start, end - start)))
                return fail("not an HTTP answer");
            if (whole) {
                data += after;
                size -= after;
            } else {
                carry = pending_.mid(after);
                pending_.clear();
                data = carry.constData();
                size = carry.size();
            }
            if (status_ < 200 && status_ != 101) {
                // An interim answer: the real one follows its head, whatever length it claims (as curl reads it).
                // One that claims a body is out of step with the protocol, and its server may send bytes behind
                // the answer that would be read as the next request's: the connection is not asked again.
                for (const auto& h : std::as_const(headers_))
                    if (sameName(h.first, "Content-Length") || sameName(h.first, "Transfer-Encoding"))
                        reusable_ = false;
                break;
            }
            if (head_ || status_ == 204 || status_ == 304 || status_ < 200) {
                // No body, whatever the headers say; a server that sends one anyway leaves bytes that would be
                // read as the next answer, so the connection is not asked again.
                if (!head_)
                    reusable_ = false;
                finish();
                break;
            }
            if (const char* why = framing())
                return fail(why);
            if (chunked_) {
                part_ = Part::ChunkSize;
            } else if (remaining_ >= 0) {
                if (remaining_ > maxBody_)
                    return fail("body too large", true);
                // Within the caller's limit, checked above; the reserve takes address space only, and spares a long
                // page being copied as it grows.
                body_.reserve(remaining_);
                part_ = Part::Body;
                if (remaining_ == 0)
                    finish();
            } else {
                part_ = Part::ToClose;
            }
            break;
        }
        case Part::Body: {
            const qsizetype n = qsizetype(qMin<qint64>(remaining_, size));
            body_.append(data, n);
            data += n;
            size -= n;
            remaining_ -= n;
            if (remaining_ == 0)
                finish();
            break;
        }
        case Part::ToClose:
            if (!takeBody(data, size))
                return state_;
            size = 0;
            break;
        case Part::ChunkData: {
            const qsizetype n = qsizetype(qMin<qint64>(remaining_, size));
            if (!takeBody(data, n))
                return state_;
            data += n;
            size -= n;
            remaining_ -= n;
            if (remaining_ == 0)
                part_ = Part::ChunkEnd;
            break;
        }
        case Part::ChunkSize:
        case Part::ChunkEnd:
        case Part::Trailer: {
            const char* nl = static_cast<const char*>(std::memchr(data, '\n', size_t(size)));
            const qsizetype take = nl ? qsizetype(nl - data) + 1 : size;
            pending_.append(data, take);
            data += take;
            size -= take;
            // The limit holds for a line that came whole in one block as for one still arriving.
            if (pending_.size() > (part_ == Part::Trailer ? kMaxHead : kMaxChunkLine))
                return fail(part_ == Part::Trailer ? "trailer too long" : "chunk line too long");
            if (!nl)
                break;
            const QByteArray line = pending_.trimmed();
            pending_.clear();
            if (part_ == Part::ChunkEnd) {
                if (!line.isEmpty())
                    return fail("bad chunk end");
                part_ = Part::ChunkSize;
            } else if (part_ == Part::Trailer) {
                if (line.isEmpty())
                    finish();
            } else {
                const qsizetype semi = line.indexOf(';');
                const QByteArray digits = (semi < 0 ? line : line.left(semi)).trimmed();
                bool ok = allDigits(digits, "0123456789abcdefABCDEF") && digits.size() <= 15;
                remaining_ = ok ? digits.toLongLong(&ok, 16) : -1;
                if (!ok || remaining_ < 0)
                    return fail("bad chunk size");
                if (qint64(body_.size()) + remaining_ > maxBody_)
                    return fail("body too large", true);
                part_ = remaining_ == 0 ? Part::Trailer : Part::ChunkData;
            }
            break;
        }
        }
    }
    if (state_ == State::Done && size > 0)
        pending_.append(data, size);
    return state_;
}

HttpAnswerReader::State HttpAnswerReader::closed()
{
    if (state_ != State::Reading)
        return state_;
    if (part_ == Part::ToClose)
        return finish();
    return fail("connection closed");
}

} // namespace update
