#pragma once
// The request part of HTTP/1.1 the weight service needs: a request line and
// headers, read as they arrive, within fixed bounds. Bodies are refused (the
// service is read-only); so are a request head over `max_head_bytes`, paths
// that are not valid UTF-8 once decoded, and methods other than GET.

#include <QByteArray>
#include <QMap>
#include <QString>

namespace tx::network {

struct HttpRequest {
    QByteArray method;
    QString path;                       // decoded, without the query
    QMap<QString, QString> query;       // decoded names and values
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QString fragment_free_target;       // the target as sent, for logs

    QByteArray header(const char* lower_name) const { return headers.value(QByteArray(lower_name)); }
};

class HttpRequestReader {
public:
    static constexpr qsizetype max_head_bytes = 8 * 1024;
    static constexpr int max_headers = 64;

    enum class State { incomplete, complete, failed };

    // Takes the next bytes of the connection. Once complete or failed, the
    // state stays.
    State feed(QByteArrayView bytes);
    State state() const { return state_; }
    const HttpRequest& request() const { return request_; }
    // When failed: the status (400, 405, 413, 414, 431, 505) and its reason.
    int error_status() const { return error_status_; }
    const QString& error_text() const { return error_text_; }

private:
    State fail(int status, QString text);
    State parse_head(QByteArrayView head);
    bool parse_target(QByteArrayView target);

    QByteArray buffer_;
    State state_ = State::incomplete;
    HttpRequest request_;
    int error_status_ = 0;
    QString error_text_;
};

} // namespace tx::network
