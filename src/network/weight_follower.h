#pragma once
// Following another station's weight: a Server-Sent Events client of its
// weight service (weight_service.h). Only a message with a valid signature
// and a newer number than the last one taken is passed on; a newer start of
// the publisher (a greater epoch) starts its numbering afresh. Without a
// valid message for 1.5 s the weight counts as lost; a connection silent for
// 3 s is dropped. The connection is tried again after 0.5, 1 and 2 s, then
// every 5 s.

#include "network/net_config.h"
#include "network/weight_message.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QTcpSocket;

namespace tx::network {

class WeightFollower : public QObject {
    Q_OBJECT
public:
    static constexpr int stale_ms = 1500;
    static constexpr int silent_connection_ms = 3000;
    static constexpr qsizetype max_line_bytes = 16 * 1024;

    explicit WeightFollower(FollowConfig config, QObject* parent = nullptr);
    ~WeightFollower() override;

    void start();
    void stop();
    bool receiving() const { return receiving_; }
    // Where the weight comes from, for the status bar: "adres:port".
    QString source() const;

    // The delay before connection attempt `attempt` (0-based) after a failure.
    static int retry_delay_ms(int attempt);

signals:
    // A valid, newer message; `line` as it came, for the traffic log.
    void sample(const tx::network::WeightSample& sample, const QByteArray& line);
    // No valid message for stale_ms (or the connection failed): the weight is gone.
    void lost(const QString& reason);
    // Something the traffic log should show: a refused message, a failed connection.
    void fault(const QString& text);

private:
    void connect_now();
    void connected();
    void read();
    void take_line(QByteArray line);
    void take_event();
    void connection_failed(const QString& reason);
    void stale();
    void schedule_retry();

    FollowConfig config_;
    QTcpSocket* socket_ = nullptr;
    QTimer retry_timer_;
    QTimer stale_timer_;
    QElapsedTimer since_message_;
    int attempt_ = 0;
    bool running_ = false;
    bool receiving_ = false;
    bool lost_told_ = false; // `lost` was emitted and no message came since
    // Parsing of the answer: the status line, the headers, then events.
    enum class Phase { status, headers, events } phase_ = Phase::status;
    QByteArray buffer_;
    QByteArray event_data_;
    QByteArray event_name_;
    qint64 epoch_ = -1;
    qint64 seq_ = -1;
};

} // namespace tx::network
