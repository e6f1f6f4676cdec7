/*
 * Serves the station's weight and data over a small HTTP/1.1 server built on QTcpServer. accept()
 * registers each socket with a Connection record, read_from() feeds its bytes to an
 * HttpRequestReader, and answer() routes the one complete request to a fixed reply, an open stream
 * or a worker-thread job. publish() is the only place that signs a new message; it runs on start,
 * on display changes at most every min_interval_ms and as a heartbeat, and writes the prepared
 * event to every streaming socket. sweep() runs each second to enforce deadlines, and registered
 * sockets leave through drop().
 */
#include "network/weight_service.h"

#include "network/http_request.h"
#include "network/remote_page.h"
#include "network/weighings_json.h"

#include <QDateTime>
#include <QFutureWatcher>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpSocket>
#include <QtConcurrent/QtConcurrentRun>

namespace tx::network {

namespace {

// An unlisted status still goes out with its own code; only the phrase is generic.
QByteArray reason_phrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 413:
        return "Content Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Error";
    }
}

// A negative length omits Content-Length, as the stream needs. The caller's extra text must end
// with the blank line that closes the head: respond and start_stream both supply it.
QByteArray response_head(int status, const QByteArray& type, qint64 length, const QByteArray& extra) {
    QByteArray h = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason_phrase(status) + "\r\n";
    if (!type.isEmpty())
        h += "Content-Type: " + type + "\r\n";
    if (length >= 0)
        h += "Content-Length: " + QByteArray::number(length) + "\r\n";
    h += "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n" + extra;
    return h;
}

const QByteArray json_type = QByteArrayLiteral("application/json; charset=utf-8");

} // namespace

struct WeightService::Connection {
    HttpRequestReader reader;
    QElapsedTimer age;
    bool streaming = false;
    // Set before any bytes are written, also while a file job runs, so neither the head deadline
    // nor drop_oldest_idle touches a connection already being answered.
    bool answered = false; // a response is written or being prepared
};

WeightService::WeightService(ServiceConfig config, QString station, DataFolder data,
                             std::function<DisplayReading()> read_display, QObject* parent)
    : QObject(parent), config_(std::move(config)), station_(std::move(station)), data_(std::move(data)),
      read_display_(std::move(read_display)) {
    // Wall-clock milliseconds of this start: with a clock that has moved on, a restarted service
    // outranks its earlier messages at followers even though seq_ starts again from 0.
    epoch_ = QDateTime::currentMSecsSinceEpoch();
    connect(&server_, &QTcpServer::newConnection, this, &WeightService::accept);
    change_timer_.setSingleShot(true);
    connect(&change_timer_, &QTimer::timeout, this, &WeightService::publish);
    heartbeat_timer_.setSingleShot(true);
    heartbeat_timer_.setInterval(heartbeat_ms);
    // Both single-shot timers call publish(), which stops the change timer and restarts the
    // heartbeat, so a heartbeat goes out only after heartbeat_ms with no other message.
    connect(&heartbeat_timer_, &QTimer::timeout, this, &WeightService::publish);
    sweep_timer_.setInterval(1000);
    connect(&sweep_timer_, &QTimer::timeout, this, &WeightService::sweep);
}

WeightService::~WeightService() {
    server_.close();
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
        // Cut before abort() so the disconnected handler cannot call drop() and change
        // connections_ while it is being iterated.
        it.key()->disconnect(this);
        it.key()->abort();
        delete it.value();
    }
}

bool WeightService::start() {
    if (!server_.listen(config_.address, config_.port)) {
        error_ = QStringLiteral("Usługa wagi nie może słuchać na %1:%2: %3")
                     .arg(config_.address.toString())
                     .arg(config_.port)
                     .arg(server_.errorString());
        return false;
    }
    sweep_timer_.start();
    // Published at once so message_ and event_ are never empty when the first client is answered.
    publish();
    return true;
}

int WeightService::stream_count() const {
    int n = 0;
    for (const Connection* c : connections_)
        n += c->streaming ? 1 : 0;
    return n;
}

// --- publishing -------------------------------------------------------------------

void WeightService::display_changed() {
    const DisplayReading r = read_display_();
    WeightSample probe;
    probe.text = r.text;
    probe.unit = r.unit;
    probe.scale = r.scale;
    probe.steady = r.steady;
    // same_reading compares only text, unit, steady and scale: a change of mass or time alone
    // publishes nothing.
    if (!message_.isEmpty() && probe.same_reading(last_))
        return;
    // Example: a change 30 ms after the last message arms the timer for 70 ms; further changes in
    // those 70 ms leave it alone, and publish() then reads the display afresh, so the latest
    // reading goes out.
    const qint64 since = since_publish_.isValid() ? since_publish_.elapsed() : min_interval_ms;
    if (since >= min_interval_ms)
        publish();
    else if (!change_timer_.isActive())
        change_timer_.start(int(min_interval_ms - since));
}

void WeightService::publish() {
    change_timer_.stop();
    const DisplayReading r = read_display_();
    last_.station = station_;
    last_.scale = r.scale;
    last_.text = r.text;
    last_.mass = r.mass;
    last_.unit = r.unit;
    last_.steady = r.steady;
    last_.time = QDateTime::currentDateTimeUtc();
    // Every publish, heartbeats too, takes a new number, so each one passes a follower's
    // newer-number check.
    last_.seq = ++seq_;
    last_.epoch = epoch_;
    message_ = signed_message(last_, config_.key);
    // Compact JSON holds no raw newline, so the message fits one data line; the blank line ends
    // the event.
    event_ = "event: weight\nid: " + QByteArray::number(seq_) + "\ndata: " + message_ + "\n\n";
    since_publish_.start();
    heartbeat_timer_.start();
    // Slow sockets are only collected here and dropped after the loop, because drop() removes
    // entries from connections_.
    QList<QTcpSocket*> slow;
    for (auto it = connections_.cbegin(); it != connections_.cend(); ++it) {
        if (!it.value()->streaming)
            continue;
        if (it.key()->bytesToWrite() > max_pending_stream_bytes)
            slow << it.key();
        else
            it.key()->write(event_);
    }
    for (QTcpSocket* s : slow) {
        emit log_line(QStringLiteral("usługa wagi: odbiorca %1 nie nadąża, rozłączony").arg(s->peerAddress().toString()));
        drop(s);
    }
}

// --- connections ------------------------------------------------------------------

void WeightService::accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        // At capacity an idle connection gives way; when none is idle the newcomer is answered 503
        // without being registered, and it is deleted once it disconnects or aborted after one
        // second at the latest.
        if (connections_.size() >= max_clients && !drop_oldest_idle()) {
            socket->write(response_head(503, {}, 0, "Connection: close\r\n\r\n"));
            socket->disconnectFromHost();
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QTimer::singleShot(1000, socket, [socket] {
                socket->abort();
                socket->deleteLater();
            });
            continue;
        }
        auto* c = new Connection;
        c->age.start();
        connections_.insert(socket, c);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read_from(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket); });
        // Bytes that came before the handlers were connected would not raise readyRead again, so
        // they are read now.
        if (socket->bytesAvailable() > 0)
            read_from(socket);
    }
}

// A real client sends its request at once; connections opened and left
// without one must not keep it out, so the oldest of them makes room.
bool WeightService::drop_oldest_idle() {
    QTcpSocket* oldest = nullptr;
    qint64 oldest_age = -1;
    for (auto it = connections_.cbegin(); it != connections_.cend(); ++it)
        if (!it.value()->answered && it.value()->age.elapsed() > oldest_age) {
            oldest = it.key();
            oldest_age = it.value()->age.elapsed();
        }
    if (!oldest)
        return false;
    drop(oldest);
    return true;
}

void WeightService::drop(QTcpSocket* socket) {
    // take() yields null for a socket already removed, so a second drop of the same socket does
    // nothing.
    Connection* c = connections_.take(socket);
    if (!c)
        return;
    delete c;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void WeightService::sweep() {
    QList<QTcpSocket*> late, stuck;
    for (auto it = connections_.cbegin(); it != connections_.cend(); ++it) {
        const Connection* c = it.value();
        // Ages count from accept(): late connections have sent no full request within
        // head_deadline_ms; stuck ones have an answer still unsent after answer_deadline_ms.
        if (!c->answered && c->age.elapsed() > head_deadline_ms)
            late << it.key();
        else if (c->answered && !c->streaming && c->age.elapsed() > answer_deadline_ms)
            stuck << it.key(); // a client that does not take its answer
    }
    for (QTcpSocket* s : late)
        respond_error(s, 408, QStringLiteral("Żądanie nie nadeszło w całości w ciągu %1 s.").arg(head_deadline_ms / 1000));
    for (QTcpSocket* s : stuck)
        drop(s);
}

void WeightService::read_from(QTcpSocket* socket) {
    Connection* c = connections_.value(socket);
    if (!c)
        return;
    const QByteArray bytes = socket->readAll();
    // The bytes are still read so they do not pile up in the socket, but a second request is never
    // answered.
    if (c->answered)
        return; // one request per connection: what follows it is not read
    switch (c->reader.feed(bytes)) {
    case HttpRequestReader::State::incomplete:
        return;
    case HttpRequestReader::State::failed:
        respond_error(socket, c->reader.error_status(), c->reader.error_text());
        return;
    case HttpRequestReader::State::complete:
        answer(socket, c->reader.request());
        return;
    }
}

bool WeightService::authorised(const HttpRequest& request, bool key_in_query) const {
    const QByteArray auth = request.header("authorization");
    // The Bearer prefix is matched case-insensitively; when the header is present its key alone
    // decides, and the query key is not tried.
    if (auth.size() > 7 && auth.first(7).toLower() == "bearer ")
        return same_secret(auth.sliced(7).trimmed(), config_.key);
    // Only the stream path accepts the key in the query; every other path needs the header.
    if (key_in_query && request.query.contains(QStringLiteral("klucz")))
        return same_secret(request.query.value(QStringLiteral("klucz")).toUtf8(), config_.key);
    return false;
}

void WeightService::answer(QTcpSocket* socket, const HttpRequest& request) {
    connections_.value(socket)->answered = true;
    const QString& path = request.path;
    // The page is served without a key; it needs the key only for its own API calls.
    if (path == u"/") {
        respond(socket, 200, "text/html; charset=utf-8", remote_page_html(),
                "Content-Security-Policy: default-src 'self'; script-src 'unsafe-inline'; "
                "style-src 'unsafe-inline'\r\nReferrer-Policy: no-referrer\r\n");
        return;
    }
    const bool known = path == u"/api/weight" || path == u"/api/weight/stream" || path == u"/api/weighings" ||
                       path == u"/api/site";
    // Unknown paths get 404 before the key is checked, whatever key is given.
    if (!known) {
        respond_error(socket, 404, QStringLiteral("Nie ma takiego adresu."));
        return;
    }
    if (!authorised(request, path == u"/api/weight/stream")) {
        emit log_line(QStringLiteral("usługa wagi: odrzucony klucz od %1").arg(socket->peerAddress().toString()));
        respond(socket, 401, {}, {}, "WWW-Authenticate: Bearer\r\n");
        return;
    }
    if (path == u"/api/weight") {
        respond(socket, 200, json_type, message_);
    } else if (path == u"/api/weight/stream") {
        start_stream(socket);
    } else if (path == u"/api/site") {
        // data_ and station_ are captured by value, so the worker thread reads only its own
        // copies.
        answer_from_files(socket, [data = data_, station = station_] { return site_json(data, station); });
    } else {
        const RangeReading range = read_range(request.query);
        if (!range.range) {
            // read_range refuses a missing or invalid range with its own message, answered as 400.
            respond_error(socket, 400, range.error);
            return;
        }
        answer_from_files(socket, [data = data_, station = station_, r = *range.range] {
            return finished_weighings_json(data, station, r);
        });
    }
}

void WeightService::start_stream(QTcpSocket* socket) {
    // A streaming connection is not closed; it stays registered and receives every later publish
    // until a side closes it.
    connections_.value(socket)->streaming = true;
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // The stream runs until either side closes it: no length.
    socket->write(response_head(200, "text/event-stream; charset=utf-8", -1,
                                "Connection: keep-alive\r\nAccess-Control-Allow-Origin: *\r\n\r\n") +
                  "retry: 1000\n\n" + event_);
}

void WeightService::answer_from_files(QTcpSocket* socket, std::function<std::optional<QByteArray>()> job) {
    // More than max_file_jobs at once are refused with 503 rather than queued.
    if (file_jobs_ >= max_file_jobs) {
        respond_error(socket, 503, QStringLiteral("Stanowisko jest zajęte, spróbuj ponownie za chwilę."));
        return;
    }
    ++file_jobs_;
    auto* watcher = new QFutureWatcher<std::optional<QByteArray>>(this);
    QPointer<QTcpSocket> target(socket);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, target] {
        // The counter is lowered whether or not the client is still there.
        --file_jobs_;
        const std::optional<QByteArray> body = watcher->result();
        watcher->deleteLater();
        // QPointer turns null if the socket was deleted; the map check also covers a socket
        // dropped but not yet deleted.
        if (!target || !connections_.contains(target))
            return;
        if (body)
            respond(target, 200, json_type, *body);
        else
            respond_error(target, 503, QStringLiteral("Nie można odczytać plików danych."));
    });
    watcher->setFuture(QtConcurrent::run(std::move(job)));
}

void WeightService::respond(QTcpSocket* socket, int status, const QByteArray& type, const QByteArray& body,
                            const QByteArray& extra_headers) {
    if (Connection* c = connections_.value(socket))
        c->answered = true;
    // disconnectFromHost closes once the pending data are written; the disconnected signal then
    // calls drop().
    socket->write(response_head(status, type, body.size(), extra_headers + "Connection: close\r\n\r\n") + body);
    socket->disconnectFromHost();
}

void WeightService::respond_error(QTcpSocket* socket, int status, const QString& text) {
    // Every error body is a JSON object with a single error member holding the text.
    const QByteArray body =
        QJsonDocument(QJsonObject{{QStringLiteral("error"), text}}).toJson(QJsonDocument::Compact);
    respond(socket, status, json_type, body);
}

} // namespace tx::network
