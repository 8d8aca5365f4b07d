// Reads one HTTP/1.x answer from the bytes of a connection as they arrive, in whatever blocks they come: the status
// line, the headers, then the body by Content-Length, by chunks, or up to the end of the connection; a gzip or
// deflate body is decoded once complete. It is bounded against a hostile server: the head and a chunk-size line
// have a fixed limit, the body the caller's.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

namespace update {

class HttpAnswerReader
{
public:
    enum class State { Reading, Done, Failed };

    // `maxBody` bounds the body as sent and as decoded; `headRequest` reads no body.
    explicit HttpAnswerReader(qint64 maxBody, bool headRequest = false);

    // Takes the next bytes of the connection; bytes past the end of the answer are kept (see leftover()).
    State feed(const char* data, qsizetype size);
    State feed(const QByteArray& data) { return feed(data.constData(), data.size()); }
    // The connection ended: completes an answer read to the end of the connection, else fails.
    State closed();
    State state() const { return state_; }

    int status() const { return status_; }
    const QByteArray& reason() const { return reason_; }
    // 10 for HTTP/1.0, 11 for HTTP/1.1.
    int version() const { return version_; }
    // Headers in arrival order, names as sent.
    const QList<QPair<QByteArray, QByteArray>>& headers() const { return headers_; }
    // The first header of that name (any case), or empty.
    QByteArray header(const char* name) const;
    // Every header of that name joined by '\n' (the form Set-Cookie lines are parsed in).
    QByteArray headerLines(const char* name) const;
    // The body, decoded, once Done.
    const QByteArray& body() const { return body_; }
    // True once any byte has come: a kept-alive connection closed before that may be retried.
    bool begun() const { return begun_; }
    // The connection may carry another request after this answer.
    bool keepAlive() const;
    // Why it failed: the body passed its limit, or the answer broke the protocol.
    bool tooLarge() const { return tooLarge_; }
    const char* error() const { return error_; }
    // Bytes after a complete answer (a server that answers ahead of its request).
    const QByteArray& leftover() const { return pending_; }

    static constexpr qsizetype kMaxHead = 128 * 1024; // status line and headers together
    static constexpr int kMaxHeaderLines = 256;

private:
    enum class Part { Head, Body, ChunkSize, ChunkData, ChunkEnd, Trailer, ToClose };
    State fail(const char* why, bool tooLarge = false);
    // Reads how the body is framed and coded from the headers; the reason when the answer cannot be read.
    const char* framing();
    bool parseHead(const QByteArray& head);
    bool takeBody(const char* data, qsizetype size);
    State finish();

    qint64 maxBody_;
    bool head_;
    State state_ = State::Reading;
    Part part_ = Part::Head;
    QByteArray pending_; // bytes not yet consumed (the head, a chunk line, what follows the answer)
    QByteArray body_;
    QList<QPair<QByteArray, QByteArray>> headers_;
    QByteArray reason_;
    int status_ = 0;
    int version_ = 11;
    qint64 remaining_ = 0; // of the body or the current chunk
    bool begun_ = false;
    bool tooLarge_ = false;
    bool chunked_ = false;
    bool reusable_ = true;  // false: whatever the headers say, the connection may hold stray bytes
    QByteArray coding_;     // "gzip", "deflate" or empty
    const char* error_ = nullptr;
};

} // namespace update
