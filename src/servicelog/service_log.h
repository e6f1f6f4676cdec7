#pragma once
// The station's remote log as the main window holds it: on the window's
// thread it queues every station event (one line, servicelog/event_queue.h);
// a thread of its own sends them (servicelog/log_sender.h). It tells its
// state for the status panel. Off, it queues nothing.

#include "core/station_events.h"
#include "servicelog/log_config.h"
#include "servicelog/log_state.h"

#include <QObject>
#include <QString>
#include <memory>

class QThread;
class QTimer;

namespace tx::servicelog {

class EventQueue;
class LogSender;

class ServiceLog : public QObject {
    Q_OBJECT
public:
    struct Options {
        int batch_size = 500;
        qint64 queue_file_bytes = 4 * 1024 * 1024;
        int retry_pending_ms = 2000; // events the disk refused are written again this often
    };
    // `queue_folder`: the station's queue files (in the working directory).
    ServiceLog(QString queue_folder, Options options, QObject* parent = nullptr);
    explicit ServiceLog(QString queue_folder, QObject* parent = nullptr) : ServiceLog(std::move(queue_folder), {}, parent) {}
    ~ServiceLog() override;

    // Starts (or restarts with) the configuration; a disabled one stops the log.
    void configure(const LogConfig& config);
    const LogState& state() const { return state_; }

    // Gives the sender up to `grace_ms` to send what waits, then stops it;
    // what is left is sent at the next start.
    void finish(int grace_ms);

public slots:
    // Queues one event (the window's thread; returns at once).
    void record(const tx::StationEvent& event);

signals:
    void state_changed(const tx::servicelog::LogState& state);

private:
    void start();
    void stop();
    void retry_pending();
    void update_state();
    void on_sent(int count);
    void on_failed(const QString& reason, int retry_in_ms);

    const QString folder_;
    const Options options_;
    LogConfig config_;
    std::unique_ptr<EventQueue> queue_;
    LogSender* sender_ = nullptr;
    QThread* thread_ = nullptr;
    QTimer* pending_timer_ = nullptr;
    LogState state_;
    QString error_;       // the sender's last error, until a batch gets through
    int retry_in_ms_ = 0;
};

} // namespace tx::servicelog
