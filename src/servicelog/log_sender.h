#pragma once
// The sending side of the remote log: an object living on a thread of its
// own, with its own database connection. It takes batches from the queue in
// order, writes each in one transaction, and only then moves the queue's
// position on; after a failure it waits (servicelog/log_state.h) and tries
// again. A batch sent again after a crash or a lost answer doubles nothing:
// its rows are keyed by their event ids.

#include "servicelog/log_config.h"
#include "servicelog/log_database.h"

#include <QObject>
#include <QString>
#include <random>

class QTimer;

namespace tx::servicelog {

class EventQueue;

class LogSender : public QObject {
    Q_OBJECT
public:
    static constexpr int default_batch_size = 500;
    LogSender(EventQueue& queue, LogConfig config, int batch_size = default_batch_size);
    ~LogSender() override;

public slots:
    // Connects and sends what waits (on the sender's thread).
    void start();
    // New events are queued: sends them unless waiting after a failure.
    void wake();
    // Closes the connection; nothing is sent after it.
    void stop();

signals:
    // A batch reached the database.
    void sent(int count);
    // Everything queued is sent.
    void drained();
    // A try failed: the reason (free of the password) and the wait before the next.
    void failed(const QString& reason, int retry_in_ms);

private:
    void send_next();
    void schedule_next();
    void retry_later(const QString& reason);

    EventQueue& queue_;
    const LogConfig config_;
    const int batch_size_;
    LogDatabase db_;
    QTimer* retry_timer_ = nullptr;
    int failures_ = 0;
    bool stopped_ = false;
    bool scheduled_ = false;
    std::minstd_rand random_;
};

} // namespace tx::servicelog
