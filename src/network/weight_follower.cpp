/*
 * Follows another station's weight stream over a raw TCP socket with a hand-written HTTP/1.1
 * request. start() arms the stale timer and calls connect_now(); connected() sends the request;
 * read() splits bytes into lines for take_line(), which walks the status line, then the headers,
 * then event fields. take_event() verifies each finished event and emits sample. Every failure
 * goes through connection_failed(), which discards the socket and arms the single-shot retry timer
 * that leads back to connect_now(). epoch_ and seq_ survive reconnections, so a reconnect never
 * lets an older message through.
 */
#include "network/weight_follower.h"

#include <QTcpSocket>

namespace tx::network {

WeightFollower::WeightFollower(FollowConfig config, QObject* parent)
    : QObject(parent), config_(std::move(config)) {
    retry_timer_.setSingleShot(true);
    connect(&retry_timer_, &QTimer::timeout, this, &WeightFollower::connect_now);
    stale_timer_.setSingleShot(true);
    // Single-shot: stale() rearms it itself, and take_event() restarts it, so it fires only after
    // stale_ms without an accepted message.
    stale_timer_.setInterval(stale_ms);
    connect(&stale_timer_, &QTimer::timeout, this, &WeightFollower::stale);
}

WeightFollower::~WeightFollower() {
    stop();
}

QString WeightFollower::source() const {
    return config_.host + u':' + QString::number(config_.port);
}

int WeightFollower::retry_delay_ms(int attempt) {
    static constexpr int delays[] = {500, 1000, 2000};
    // attempt 0 waits 500 ms, 1 waits 1000, 2 waits 2000, 3 or more waits 5000; schedule_retry
    // caps attempt_ at 3.
    return attempt < int(std::size(delays)) ? delays[attempt] : 5000;
}

void WeightFollower::start() {
    running_ = true;
    // epoch_ and seq_ are not reset, so messages older than those already taken stay refused after
    // a restart of the follower.
    attempt_ = 0;
    stale_timer_.start();
    connect_now();
}

void WeightFollower::stop() {
    running_ = false;
    retry_timer_.stop();
    stale_timer_.stop();
    if (socket_) {
        // Disconnected first, so the signals that abort() raises cannot reach connection_failed
        // and schedule a retry.
        socket_->disconnect(this);
        socket_->abort();
        socket_->deleteLater();
        socket_ = nullptr;
    }
}

void WeightFollower::connect_now() {
    if (!running_)
        return;
    if (socket_) {
        // The old socket's handlers are cut before abort(), or its error or disconnected signal
        // would fail the new socket_ that replaces it.
        socket_->disconnect(this);
        socket_->abort();
        socket_->deleteLater();
    }
    socket_ = new QTcpSocket(this);
    phase_ = Phase::status;
    buffer_.clear();
    event_data_.clear();
    event_name_.clear();
    // A new connection gets the full silent_connection_ms before stale() may drop it.
    since_message_.start();
    connect(socket_, &QTcpSocket::connected, this, &WeightFollower::connected);
    connect(socket_, &QTcpSocket::readyRead, this, &WeightFollower::read);
    connect(socket_, &QTcpSocket::errorOccurred, this,
            [this] { connection_failed(socket_ ? socket_->errorString() : QString()); });
    connect(socket_, &QTcpSocket::disconnected, this,
            [this] { connection_failed(QStringLiteral("stanowisko zamknęło połączenie")); });
    socket_->connectToHost(config_.host, config_.port);
}

void WeightFollower::connected() {
    // Turns off send coalescing so the small request goes out at once.
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket_->write("GET /api/weight/stream HTTP/1.1\r\nHost: " + config_.host.toUtf8() + ':' +
                   QByteArray::number(config_.port) + "\r\nAccept: text/event-stream\r\nAuthorization: Bearer " +
                   config_.key + "\r\n\r\n");
}

void WeightFollower::read() {
    if (!socket_)
        return;
    // Example: a buffer holding ab, CR, LF, cd passes the line ab and keeps cd until its newline
    // arrives.
    buffer_ += socket_->readAll();
    qsizetype start = 0;
    for (qsizetype end = buffer_.indexOf('\n'); end >= 0; end = buffer_.indexOf('\n', start)) {
        QByteArray line = buffer_.sliced(start, end - start);
        start = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        take_line(std::move(line));
        // connection_failed() cleared socket_; the remaining bytes are dropped when connect_now()
        // clears buffer_.
        if (!socket_)
            return; // the line ended the connection
    }
    buffer_.remove(0, start);
    // Only the unterminated remainder is left here, so this bounds a line that never ends.
    if (buffer_.size() > max_line_bytes)
        connection_failed(QStringLiteral("za długi wiersz od stanowiska"));
}

void WeightFollower::take_line(QByteArray line) {
    switch (phase_) {
    case Phase::status: {
        // Example: a status line of HTTP/1.1, 200, OK splits into three parts and parts[1] is the
        // code.
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() < 2 || !parts[0].startsWith("HTTP/1.")) {
            connection_failed(QStringLiteral("to nie jest usługa wagi"));
        } else if (parts[1] == "401") {
            connection_failed(QStringLiteral("stanowisko nie przyjęło klucza"));
        } else if (parts[1] != "200") {
            connection_failed(QStringLiteral("stanowisko odpowiedziało ") + QString::fromLatin1(line));
        } else {
            phase_ = Phase::headers;
        }
        return;
    }
    case Phase::headers:
        if (line.isEmpty())
            phase_ = Phase::events;
        return;
    case Phase::events:
        break;
    }
    // An empty line ends an event, as in Server-Sent Events; several data lines are joined with
    // newlines.
    if (line.isEmpty()) {
        take_event();
        return;
    }
    if (line.startsWith("data:")) {
        QByteArray data = line.sliced(5);
        if (data.startsWith(' '))
            data.remove(0, 1);
        if (!event_data_.isEmpty())
            event_data_ += '\n';
        event_data_ += data;
        if (event_data_.size() > max_line_bytes)
            connection_failed(QStringLiteral("za długa wiadomość od stanowiska"));
    } else if (line.startsWith("event:")) {
        event_name_ = line.sliced(6).trimmed();
    }
    // id:, retry: and comments are not needed: the message carries its number.
}

void WeightFollower::take_event() {
    // Both buffers are emptied even when the event is refused, so the next event starts clean; the
    // server's opening retry block has no data and is ignored here.
    const QByteArray data = std::exchange(event_data_, {});
    const QByteArray name = std::exchange(event_name_, {});
    if (data.isEmpty() || name != "weight")
        return;
    const auto s = verified_message(data, config_.key);
    if (!s) {
        emit fault(QStringLiteral("odrzucona wiadomość (zły podpis): ") + QString::fromUtf8(data.left(200)));
        return;
    }
    // Example: after epoch 100, seq 7, the message 100/8 passes, 100/7 is refused and 101/1 passes
    // because a newer epoch restarts numbering. Starting at -1, the first valid message always
    // passes.
    const bool newer = s->epoch > epoch_ || (s->epoch == epoch_ && s->seq > seq_);
    if (!newer) {
        emit fault(QStringLiteral("odrzucona wiadomość (stary numer %1/%2)").arg(s->epoch).arg(s->seq));
        return;
    }
    epoch_ = s->epoch;
    seq_ = s->seq;
    // A good message resets the backoff to 500 ms and lets the next silence be reported again.
    attempt_ = 0;
    receiving_ = true;
    lost_told_ = false;
    since_message_.start();
    stale_timer_.start();
    emit sample(*s, data);
}

void WeightFollower::connection_failed(const QString& reason) {
    // A null socket_ makes repeat calls for one connection do nothing, so it yields one fault and
    // one retry.
    if (!socket_)
        return;
    QTcpSocket* s = std::exchange(socket_, nullptr);
    s->disconnect(this);
    s->abort();
    // Deleted later because this often runs inside one of the socket's own signals.
    s->deleteLater();
    emit fault(QStringLiteral("połączenie z %1: %2").arg(source(), reason));
    schedule_retry();
}

void WeightFollower::schedule_retry() {
    // An armed retry is not restarted, so several failures in a row schedule one attempt.
    if (!running_ || retry_timer_.isActive())
        return;
    retry_timer_.start(retry_delay_ms(attempt_));
    attempt_ = std::min(attempt_ + 1, 3);
}

void WeightFollower::stale() {
    if (!running_)
        return;
    receiving_ = false;
    // exchange returns the old flag: lost is emitted on the first silent firing only, until a
    // message clears the flag.
    if (!std::exchange(lost_told_, true))
        emit lost(QStringLiteral("brak wiadomości od %1 przez %2 s").arg(source()).arg(stale_ms / 1000.0));
    // A publisher that froze keeps its connection open: after a while it is
    // dropped and tried afresh.
    if (socket_ && since_message_.elapsed() >= silent_connection_ms)
        connection_failed(QStringLiteral("połączenie milczy"));
    // Rearmed on every firing while running, so silence keeps being checked.
    stale_timer_.start();
}

} // namespace tx::network
