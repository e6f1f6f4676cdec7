#include "servicelog/log_sender.h"

#include "servicelog/event_queue.h"
#include "servicelog/log_state.h"

#include <QAtomicInteger>
#include <QTimer>

namespace tx::servicelog {

namespace {
QString connection_name() {
    static QAtomicInteger<int> count{0};
    return QStringLiteral("servicelog_sender_%1").arg(count.fetchAndAddRelaxed(1));
}
} // namespace

LogSender::LogSender(EventQueue& queue, LogConfig config, int batch_size)
    : queue_(queue), config_(config), batch_size_(batch_size), db_(connection_name(), config),
      random_(std::random_device{}()) {
    retry_timer_ = new QTimer(this);
    retry_timer_->setSingleShot(true);
    connect(retry_timer_, &QTimer::timeout, this, &LogSender::send_next);
}

LogSender::~LogSender() = default;

void LogSender::start() {
    stopped_ = false;
    send_next();
}

void LogSender::wake() {
    if (stopped_ || retry_timer_->isActive())
        return;
    schedule_next();
}

void LogSender::stop() {
    stopped_ = true;
    retry_timer_->stop();
    db_.close();
}

// One batch per turn of the thread's event loop, so that stop() and wake()
// are heard between batches.
void LogSender::schedule_next() {
    if (scheduled_)
        return;
    scheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        scheduled_ = false;
        send_next();
    });
}

void LogSender::send_next() {
    if (stopped_)
        return;
    // Connected before anything else, so that "drained" also means "the
    // database answers" and an idle station shows a wrong password too.
    if (!db_.is_open() && !db_.open()) {
        retry_later(db_.error());
        return;
    }
    const QueuePosition before = queue_.position();
    const QueueBatch batch = queue_.read_batch(batch_size_);
    const bool moves = batch.end.file != before.file || batch.end.offset != before.offset;
    if (batch.empty() && !moves) {
        failures_ = 0;
        emit drained();
        return;
    }
    if (!batch.events.isEmpty() && !db_.write(batch.events)) {
        // A connection that stood idle may have been cut (the server
        // restarted): one fresh try before waiting.
        const bool was_open = failures_ == 0 && db_.is_open();
        db_.close();
        if (!was_open || !db_.write(batch.events)) {
            db_.close();
            retry_later(db_.error());
            return;
        }
    }
    if (!queue_.commit(batch)) {
        retry_later(QStringLiteral("Nie można zapisać pozycji kolejki dziennika w folderze ") + queue_.folder());
        return;
    }
    failures_ = 0;
    if (!batch.events.isEmpty())
        emit sent(int(batch.events.size()));
    schedule_next();
}

void LogSender::retry_later(const QString& reason) {
    ++failures_;
    const int delay = retry_delay_ms(failures_, std::uniform_real_distribution<double>(0, 1)(random_));
    retry_timer_->start(delay);
    emit failed(reason, delay);
}

} // namespace tx::servicelog
