/*
 * Runs the station's remote log on the window's thread. configure() tears down any running sender
 * and, when enabled, opens an EventQueue in the folder and moves a LogSender onto a low-priority
 * thread of its own. record() appends each event and wakes the sender through a queued call; the
 * sender's sent, drained and failed signals come back as on_sent and on_failed. update_state()
 * folds queue and sender errors into one LogState and emits it only on change. stop() ends the
 * thread before the queue is destroyed, as the sender was built over *queue_.
 */
#include "servicelog/service_log.h"

#include "servicelog/event_queue.h"
#include "servicelog/log_sender.h"

#include <QDir>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace tx::servicelog {

ServiceLog::ServiceLog(QString queue_folder, Options options, QObject* parent)
    : QObject(parent), folder_(std::move(queue_folder)), options_(options) {
    // The timer only runs while events wait in memory because the disk refused them: started by
    // start() or record(), stopped once retry_pending succeeds or by stop().
    pending_timer_ = new QTimer(this);
    pending_timer_->setInterval(options_.retry_pending_ms);
    connect(pending_timer_, &QTimer::timeout, this, &ServiceLog::retry_pending);
}

ServiceLog::~ServiceLog() {
    stop();
}

void ServiceLog::configure(const LogConfig& config) {
    // Always stops first, so a new configuration restarts the sender with it; a disabled one
    // leaves queue_ null, and record() then drops every event.
    stop();
    config_ = config;
    if (config_.enabled)
        start();
    update_state();
}

void ServiceLog::start() {
    queue_ = std::make_unique<EventQueue>(folder_, config_.station,
                                          EventQueue::Options{options_.queue_file_bytes});
    // A queue that cannot be opened still takes events into memory and says
    // so; they go to the disk as soon as it takes them.
    if (!queue_->open())
        pending_timer_->start();
    error_.clear();
    retry_in_ms_ = 0;
    thread_ = new QThread(this);
    thread_->setObjectName(QStringLiteral("servicelog"));
    // The sender has no parent so that it can move to the thread; deleteLater frees it when the
    // thread finishes.
    sender_ = new LogSender(*queue_, config_, options_.batch_size);
    sender_->moveToThread(thread_);
    connect(thread_, &QThread::started, sender_, &LogSender::start);
    connect(thread_, &QThread::finished, sender_, &QObject::deleteLater);
    connect(sender_, &LogSender::sent, this, &ServiceLog::on_sent);
    // drained counts as a success with nothing sent: it clears the error but leaves last_sent as
    // it was.
    connect(sender_, &LogSender::drained, this, [this] { on_sent(0); });
    connect(sender_, &LogSender::failed, this, &ServiceLog::on_failed);
    thread_->start(QThread::LowPriority);
}

void ServiceLog::stop() {
    pending_timer_->stop();
    if (thread_) {
        // Queued, so LogSender::stop runs on the sender's own thread; wait() then blocks until
        // that thread has ended.
        QMetaObject::invokeMethod(sender_, &LogSender::stop, Qt::QueuedConnection);
        thread_->quit();
        thread_->wait();
        delete thread_;
        thread_ = nullptr;
        // Only the pointer is cleared here; the sender object itself goes through deleteLater on
        // finished.
        sender_ = nullptr;
    }
    queue_.reset();
}

void ServiceLog::finish(int grace_ms) {
    // Waits only when something is queued and the sender is not failing; otherwise it stops at
    // once.
    if (thread_ && queue_ && queue_->waiting() > 0 && error_.isEmpty()) {
        QEventLoop loop;
        // The local loop ends at whichever comes first: the grace time, the queue drained, or a
        // failure.
        QTimer::singleShot(grace_ms, &loop, &QEventLoop::quit);
        connect(sender_, &LogSender::drained, &loop, &QEventLoop::quit);
        connect(sender_, &LogSender::failed, &loop, &QEventLoop::quit);
        QMetaObject::invokeMethod(sender_, &LogSender::wake, Qt::QueuedConnection);
        loop.exec();
    }
    stop();
}

void ServiceLog::record(const tx::StationEvent& event) {
    if (!queue_)
        return;
    // A failed append leaves the event held in memory, and the timer keeps trying to write it.
    if (!queue_->append(event) && !pending_timer_->isActive())
        pending_timer_->start();
    QMetaObject::invokeMethod(sender_, &LogSender::wake, Qt::QueuedConnection);
    update_state();
}

void ServiceLog::retry_pending() {
    if (!queue_)
        return;
    // A queue in error is reopened first; if that still fails, the events stay in memory for the
    // next tick.
    if (!queue_->error().isEmpty() && !queue_->open()) {
        update_state();
        return;
    }
    if (queue_->retry_pending()) {
        pending_timer_->stop();
        QMetaObject::invokeMethod(sender_, &LogSender::wake, Qt::QueuedConnection);
    }
    update_state();
}

void ServiceLog::on_sent(int count) {
    error_.clear();
    retry_in_ms_ = 0;
    if (count > 0)
        state_.last_sent = QDateTime::currentDateTime();
    update_state();
}

void ServiceLog::on_failed(const QString& reason, int retry_in_ms) {
    error_ = reason;
    retry_in_ms_ = retry_in_ms;
    update_state();
}

void ServiceLog::update_state() {
    LogState s;
    s.last_sent = state_.last_sent;
    if (queue_) {
        s.waiting = queue_->waiting();
        s.in_memory = queue_->pending_in_memory();
        const QString queue_error = queue_->error();
        // Queue trouble ranks above the sender's error: events in memory or a queue error first,
        // then a failed sync, then a send failure.
        if (s.in_memory > 0 || !queue_error.isEmpty()) {
            s.status = LogState::Status::error;
            s.reason = !queue_error.isEmpty()
                           ? queue_error
                           : QStringLiteral("Dysk stanowiska odmówił zapisu kolejki dziennika (brak wolnego "
                                            "miejsca?) w folderze ") +
                                 QDir::toNativeSeparators(folder_);
        } else if (queue_->sync_failed()) {
            s.status = LogState::Status::error;
            s.reason = QStringLiteral("Zapis kolejki dziennika na dysk nie powiódł się (folder %1).")
                           .arg(QDir::toNativeSeparators(folder_));
        } else if (!error_.isEmpty()) {
            s.status = LogState::Status::error;
            s.reason = error_;
            s.retry_in_ms = retry_in_ms_;
        } else {
            s.status = s.waiting > 0 ? LogState::Status::waiting : LogState::Status::sent;
        }
    }
    // Emitting only on change keeps repeated wakes from flooding the status panel.
    if (s == state_)
        return;
    state_ = s;
    emit state_changed(state_);
}

} // namespace tx::servicelog
