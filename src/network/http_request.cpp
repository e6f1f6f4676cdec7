/*
 * Reads an HTTP request head as its bytes arrive and parses it into an HttpRequest. feed gathers
 * bytes until the blank line that ends the head. parse_head then checks the request line, collects
 * the headers, refuses methods other than GET and any body, and passes the target to parse_target,
 * which decodes the path and query through decoded. Every refusal goes through fail, which records
 * the status and text and clears the buffer. After complete or failed, feed returns the stored
 * state and reads nothing more.
 */
#include "network/http_request.h"

#include <QStringDecoder>

#include <optional>

namespace tx::network {

namespace {

// Percent-decoding that refuses what is not valid UTF-8 afterwards.
std::optional<QString> decoded(QByteArrayView raw, bool plus_is_space) {
    QByteArray bytes = raw.toByteArray();
    // A '+' turns into a space only in query names and values; in the path, parse_target passes
    // false, so a '+' stays a plus.
    if (plus_is_space)
        bytes.replace('+', ' ');
    const QByteArray plain = QByteArray::fromPercentEncoding(bytes);
    // Stateless decoding with hasError catches bytes that are not valid UTF-8: "%C5%82" decodes to
    // one letter, while a lone "%FF" sets the error and the whole value is refused. A decoded NUL
    // is refused as well.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(plain);
    if (utf8.hasError() || text.contains(QChar(0)))
        return std::nullopt;
    return text;
}

} // namespace

HttpRequestReader::State HttpRequestReader::fail(int status, QString text) {
    error_status_ = status;
    error_text_ = std::move(text);
    buffer_.clear();
    return state_ = State::failed;
}

HttpRequestReader::State HttpRequestReader::feed(QByteArrayView bytes) {
    if (state_ != State::incomplete)
        return state_;
    // Only the new bytes and the three before them can hold the end of the head.
    const qsizetype search_from = std::max<qsizetype>(0, buffer_.size() - 3);
    buffer_.append(bytes);
    const qsizetype end = buffer_.indexOf("\r\n\r\n", search_from);
    if (end < 0) {
        // Until the blank line arrives the request stays incomplete; once the buffer passes 8192
        // bytes without it, the request fails with 431.
        if (buffer_.size() > max_head_bytes)
            return fail(431, QStringLiteral("Nagłówki żądania są za długie (limit %1 bajtów).").arg(max_head_bytes));
        return state_;
    }
    if (end + 4 > max_head_bytes)
        return fail(431, QStringLiteral("Nagłówki żądania są za długie (limit %1 bajtów).").arg(max_head_bytes));
    const QByteArray head = buffer_.first(end);
    // Any bytes after the blank line go with the buffer, because a request with a body is refused
    // anyway.
    buffer_.clear();
    return parse_head(head);
}

HttpRequestReader::State HttpRequestReader::parse_head(QByteArrayView head) {
    const QList<QByteArrayView> lines = [&] {
        QList<QByteArrayView> out;
        qsizetype start = 0;
        // Splits on CRLF. A head with no CRLF gives one line. An empty head gives one empty line,
        // and the request-line check then refuses it with 400.
        for (qsizetype at = head.indexOf("\r\n"); ; at = head.indexOf("\r\n", start)) {
            out << head.sliced(start, (at < 0 ? head.size() : at) - start);
            if (at < 0)
                break;
            start = at + 2;
        }
        return out;
    }();
    // Splits on single spaces, so a doubled space leaves an empty part: "GET  / HTTP/1.1" has four
    // parts and gets 400.
    const QList<QByteArray> parts = lines.front().toByteArray().split(' ');
    if (parts.size() != 3 || parts[0].isEmpty() || parts[1].isEmpty())
        return fail(400, QStringLiteral("Błędny wiersz żądania."));
    if (parts[2] != "HTTP/1.1" && parts[2] != "HTTP/1.0")
        return fail(505, QStringLiteral("Obsługiwany jest tylko HTTP/1.0 i HTTP/1.1."));
    request_.method = parts[0];
    if (lines.size() - 1 > max_headers)
        return fail(431, QStringLiteral("Za dużo nagłówków (limit %1).").arg(max_headers));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArrayView line = lines[i];
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return fail(400, QStringLiteral("Błędny nagłówek żądania."));
        // A repeated header name replaces the earlier value, so the last one wins.
        request_.headers.insert(line.first(colon).trimmed().toByteArray().toLower(),
                                line.sliced(colon + 1).trimmed().toByteArray());
    }
    if (request_.method != "GET")
        return fail(405, QStringLiteral("Usługa tylko udostępnia dane: dozwolone jest tylko GET."));
    const QByteArray length = request_.header("content-length");
    // A Content-Length of "0" is allowed. Any other value, or any Transfer-Encoding at all, counts
    // as a body.
    if ((!length.isEmpty() && length != "0") || !request_.header("transfer-encoding").isEmpty())
        return fail(413, QStringLiteral("Żądanie nie może mieć treści."));
    if (!parse_target(parts[1]))
        return fail(400, QStringLiteral("Błędny adres w żądaniu (dozwolone są znaki UTF-8)."));
    return state_ = State::complete;
}

bool HttpRequestReader::parse_target(QByteArrayView target) {
    if (!target.startsWith('/'))
        return false;
    request_.fragment_free_target = QString::fromLatin1(target.first(std::min<qsizetype>(target.size(), 200)));
    const qsizetype q = target.indexOf('?');
    const auto path = decoded(q < 0 ? target : target.first(q), false);
    if (!path)
        return false;
    request_.path = *path;
    if (q < 0)
        return true;
    for (const QByteArray& pair : target.sliced(q + 1).toByteArray().split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        const auto name = decoded(QByteArrayView(pair).first(eq < 0 ? pair.size() : eq), true);
        const auto value = decoded(eq < 0 ? QByteArrayView() : QByteArrayView(pair).sliced(eq + 1), true);
        if (!name || !value)
            return false;
        // For a repeated query name the first value is kept. A pair without '=' gets an empty
        // value.
        if (!request_.query.contains(*name))
            request_.query.insert(*name, *value);
    }
    return true;
}

} // namespace tx::network
