#pragma once
// The weight service: a small read-only HTTP/1.1 server on the station that
// reads the indicator, for other stations, programs and browsers.
//
//   GET /                        the remote display page (key in its address: /#<key>)
//   GET /api/weight              the current weight (one signed message, JSON)
//   GET /api/weight/stream       Server-Sent Events: each change (at most 10 a second)
//                                and a heartbeat every 500 ms; the key may come as ?klucz=
//   GET /api/weighings?from=&to= the finished weighings of the range (at most 92 days)
//   GET /api/site                the vehicles on site
//
// Every request but the page needs "Authorization: Bearer <key>". Nothing
// over the network changes anything at the station.
//
// Bounds: a request head of at most 8 KB, complete within 5 s; at most
// max_clients connections at once (a new one takes the place of the oldest
// that has not sent its request yet; when every place holds a stream or an
// answer, it is answered 503 and closed); a
// stream client that stops reading is dropped once 256 KB wait for it; at most
// max_file_jobs data-file answers are prepared at once (on worker threads, so
// a slow share never stalls the weighing screen).

#include "core/data_folder.h"
#include "network/net_config.h"
#include "network/weight_message.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTcpServer>
#include <QTimer>
#include <functional>

class QTcpSocket;

namespace tx::network {

class HttpRequestReader;
struct HttpRequest;

// What the station's weight display shows, for the service to publish.
struct DisplayReading {
    QString text;
    std::optional<double> mass;
    QString unit;
    int scale = 1;
    bool steady = false;
};

class WeightService : public QObject {
    Q_OBJECT
public:
    static constexpr int max_clients = 256;
    static constexpr int max_file_jobs = 4;
    static constexpr int min_interval_ms = 100;  // at most 10 changes a second
    static constexpr int heartbeat_ms = 500;
    static constexpr int head_deadline_ms = 5000;
    static constexpr int answer_deadline_ms = 60000;
    static constexpr qint64 max_pending_stream_bytes = 256 * 1024;

    WeightService(ServiceConfig config, QString station, DataFolder data,
                  std::function<DisplayReading()> read_display, QObject* parent = nullptr);
    ~WeightService() override;

    // Starts listening; false with error() set when the address or port is
    // taken or not on this computer.
    bool start();
    QString error() const { return error_; }
    quint16 port() const { return server_.serverPort(); }
    int connection_count() const { return int(connections_.size()); }
    int stream_count() const;
    // The last message published.
    const QByteArray& current_message() const { return message_; }

    // The display changed: published now, or within 100 ms of the last message.
    void display_changed();

signals:
    // One line for the station's traffic log (a refused key, a dropped client).
    void log_line(const QString& text);

private:
    struct Connection;
    void accept();
    void read_from(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const HttpRequest& request);
    void respond(QTcpSocket* socket, int status, const QByteArray& type, const QByteArray& body,
                 const QByteArray& extra_headers = {});
    void respond_error(QTcpSocket* socket, int status, const QString& text);
    void start_stream(QTcpSocket* socket);
    void answer_from_files(QTcpSocket* socket, std::function<std::optional<QByteArray>()> job);
    bool authorised(const HttpRequest& request, bool key_in_query) const;
    void publish();
    void sweep();
    void drop(QTcpSocket* socket);
    bool drop_oldest_idle();

    ServiceConfig config_;
    QString station_;
    DataFolder data_;
    std::function<DisplayReading()> read_display_;
    QTcpServer server_;
    QString error_;
    QHash<QTcpSocket*, Connection*> connections_;
    int file_jobs_ = 0;

    qint64 epoch_ = 0;
    qint64 seq_ = 0;
    WeightSample last_;
    QByteArray message_;
    QByteArray event_;  // message_ as one Server-Sent Event
    QElapsedTimer since_publish_;
    QTimer change_timer_;    // a change that came within 100 ms of the last message
    QTimer heartbeat_timer_;
    QTimer sweep_timer_;
};

} // namespace tx::network
