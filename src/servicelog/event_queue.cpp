#include "servicelog/event_queue.h"

#include "core/data_file.h"
#include "core/text_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>

namespace tx::servicelog {

namespace {

const QString position_name = QStringLiteral("pozycja.txt");
const QString damaged_name = QStringLiteral("odrzucone.txt");
const QString file_prefix = QStringLiteral("kolejka_");
const QString file_suffix = QStringLiteral(".txt");

// Bytes read at a time from a queue file: a batch of events, with room.
constexpr qint64 read_chunk = 1024 * 1024;

std::optional<QueuePosition> parse_position(const QStringList& lines) {
    if (lines.isEmpty())
        return std::nullopt;
    const QString& l = lines.front();
    bool ok1 = false, ok2 = false, ok3 = false;
    QueuePosition p;
    p.file = get_field(l, 0).toInt(&ok1);
    p.offset = get_field(l, 1).toLongLong(&ok2);
    p.seq = get_field(l, 2).toLongLong(&ok3);
    if (!ok1 || !ok2 || !ok3 || p.file < 1 || p.offset < 0 || p.seq < 0)
        return std::nullopt;
    return p;
}

QString position_line(const QueuePosition& p) {
    return QStringLiteral("%1\t%2\t%3").arg(p.file).arg(p.offset).arg(p.seq);
}

} // namespace

EventQueue::EventQueue(QString folder, QString station, Options options)
    : folder_(std::move(folder)), station_(std::move(station)), options_(options) {
    syncer_ = std::thread([this] { sync_loop(); });
}

EventQueue::~EventQueue() {
    {
        std::lock_guard lk(mutex_);
        stopping_ = true;
    }
    sync_wanted_.notify_all();
    syncer_.join();
}

QString EventQueue::file_name(int number) {
    return file_prefix + QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0')) + file_suffix;
}

QString EventQueue::path_of(int number) const {
    return folder_ + u'/' + file_name(number);
}

QList<int> EventQueue::file_numbers() const {
    QList<int> numbers;
    const QStringList names =
        QDir(folder_).entryList({file_prefix + u'*' + file_suffix}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        bool ok = false;
        const int n = QStringView(name).mid(file_prefix.size(), name.size() - file_prefix.size() - file_suffix.size())
                          .toInt(&ok);
        if (ok && n > 0)
            numbers << n;
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// The running number of the newest readable event in the files, newest file first.
qint64 EventQueue::last_seq_on_disk(const QList<int>& numbers) const {
    for (auto it = numbers.crbegin(); it != numbers.crend(); ++it) {
        const auto lines = read_last_nonempty_lines(path_of(*it), 50);
        if (!lines)
            continue;
        for (auto l = lines->crbegin(); l != lines->crend(); ++l)
            if (const auto e = parse_queue_line(*l))
                return e->seq;
    }
    return 0;
}

bool EventQueue::open() {
    std::lock_guard lk(mutex_);
    if (!QDir().mkpath(folder_)) {
        error_ = QStringLiteral("Nie można utworzyć folderu kolejki dziennika: ") + QDir::toNativeSeparators(folder_);
        return false;
    }
    const QList<int> numbers = file_numbers();
    const auto saved = read_lines(folder_ + u'/' + position_name);
    position_ = saved ? parse_position(*saved).value_or(QueuePosition{}) : QueuePosition{};
    if (!saved && !numbers.isEmpty())
        position_.file = numbers.front();
    // Files before the position are sent; a missing file at the position
    // (removed by hand) is passed to the next one there is.
    if (!numbers.contains(position_.file)) {
        auto next = std::find_if(numbers.begin(), numbers.end(), [&](int n) { return n > position_.file; });
        if (next != numbers.end()) {
            position_.file = *next;
            position_.offset = 0;
        }
    }
    // A position past the end of its file (a file cut short by hand) would
    // skip what is appended to it from now on.
    if (const qint64 size = QFileInfo(path_of(position_.file)).size(); position_.offset > size)
        position_.offset = size;
    last_seq_ = std::max(position_.seq, last_seq_on_disk(numbers));
    const int newest = numbers.isEmpty() ? position_.file : std::max(numbers.back(), position_.file);
    if (!open_file(newest)) {
        error_ = QStringLiteral("Nie można zapisać kolejki dziennika: ") + QDir::toNativeSeparators(path_of(newest));
        return false;
    }
    error_.clear();
    return true;
}

QString EventQueue::error() const {
    std::lock_guard lk(mutex_);
    return error_;
}

bool EventQueue::open_file(int number) {
    auto appender = std::make_shared<LineAppender>();
    if (!appender->open(path_of(number)))
        return false;
    if (appender_)
        unsynced_ << appender_;
    appender_ = std::move(appender);
    current_file_ = number;
    return true;
}

bool EventQueue::write_line(const QString& line) {
    if (!appender_)
        return false;
    // A full file hands over to the next before this line, so files end on
    // whole lines and a finished file never grows again.
    if (appender_->size() > 0 && appender_->size() + line.size() + 2 > options_.file_bytes)
        (void)open_file(current_file_ + 1);
    if (!appender_->append(line))
        return false;
    if (!unsynced_.contains(appender_))
        unsynced_ << appender_;
    return true;
}

bool EventQueue::write_pending_locked() {
    while (!pending_.isEmpty()) {
        if (!appender_ && !open_file(current_file_))
            return false;
        if (!write_line(pending_.front()))
            return false;
        pending_.removeFirst();
    }
    return true;
}

bool EventQueue::append(const StationEvent& event) {
    bool written = false;
    {
        std::lock_guard lk(mutex_);
        const QueuedEvent q =
            queued_event(event, station_, ++last_seq_, QUuid::createUuid().toString(QUuid::WithoutBraces));
        pending_ << format_queue_line(q);
        written = write_pending_locked();
    }
    sync_wanted_.notify_one();
    return written;
}

bool EventQueue::retry_pending() {
    bool written = false;
    {
        std::lock_guard lk(mutex_);
        written = write_pending_locked();
    }
    sync_wanted_.notify_one();
    return written;
}

int EventQueue::pending_in_memory() const {
    std::lock_guard lk(mutex_);
    return int(pending_.size());
}

void EventQueue::sync_loop() {
    std::unique_lock lk(mutex_);
    for (;;) {
        sync_wanted_.wait(lk, [this] { return stopping_ || !unsynced_.isEmpty(); });
        if (unsynced_.isEmpty() && stopping_)
            return;
        const QList<std::shared_ptr<LineAppender>> files = std::exchange(unsynced_, {});
        lk.unlock();
        // The appends go on meanwhile; a line that comes during the sync is
        // marked again and synced with the next round.
        bool ok = true;
        for (const auto& f : files)
            ok = f->sync() && ok;
        lk.lock();
        sync_failed_ = !ok;
    }
}

bool EventQueue::sync_failed() const {
    std::lock_guard lk(mutex_);
    return sync_failed_;
}

QueueBatch EventQueue::read_batch(int max_events) {
    QueuePosition from;
    qint64 limit = 0;
    bool finished_file = false;
    {
        std::lock_guard lk(mutex_);
        from = position_;
        // The newest file is read only as far as appends have succeeded; an
        // older one is complete.
        finished_file = from.file < current_file_;
        limit = finished_file ? QFileInfo(path_of(from.file)).size() : (appender_ ? appender_->size() : 0);
    }
    QueueBatch batch;
    batch.end = from;
    const QString path = path_of(from.file);
    QStringList damaged;
    while (batch.events.size() < max_events && batch.end.offset < limit) {
        const auto bytes = read_file_range(path, batch.end.offset, std::min(limit, batch.end.offset + read_chunk));
        if (!bytes)
            break;
        qsizetype start = 0;
        bool whole_line = false;
        while (batch.events.size() < max_events) {
            const qsizetype lf = bytes->indexOf('\n', start);
            if (lf < 0)
                break;
            whole_line = true;
            QByteArray raw = bytes->mid(start, lf - start);
            if (raw.endsWith('\r'))
                raw.chop(1);
            batch.end.offset += lf + 1 - start;
            start = lf + 1;
            if (raw.isEmpty())
                continue;
            const QString line = decode_1250(raw);
            if (auto e = parse_queue_line(line)) {
                batch.end.seq = std::max(batch.end.seq, e->seq);
                batch.events << std::move(*e);
            } else {
                damaged << line;
                ++batch.damaged;
            }
        }
        // A line longer than a chunk is damaged beyond use: skip to its end.
        if (!whole_line) {
            if (bytes->size() < read_chunk)
                break; // the rest is an unfinished line
            const qint64 skip = bytes->size();
            damaged << QStringLiteral("<%1 bajtów bez końca wiersza>").arg(skip);
            ++batch.damaged;
            batch.end.offset += skip;
        }
    }
    // A finished file read to its end hands over to the next one (a torn
    // line at its end was never an event anyone was told was stored).
    if (finished_file && batch.events.size() < max_events) {
        const bool rest_unfinished = batch.end.offset < limit;
        if (rest_unfinished)
            damaged << decode_1250(read_file_range(path, batch.end.offset, limit).value_or(QByteArray()));
        batch.end.file = from.file + 1;
        batch.end.offset = 0;
    }
    if (!damaged.isEmpty())
        set_aside(damaged);
    return batch;
}

void EventQueue::set_aside(const QStringList& lines) {
    (void)append_lines(folder_ + u'/' + damaged_name, lines);
}

bool EventQueue::commit(const QueueBatch& batch) {
    if (!write_lines_atomic(folder_ + u'/' + position_name, {position_line(batch.end)}))
        return false;
    int first_unsent = 0;
    {
        std::lock_guard lk(mutex_);
        position_ = batch.end;
        first_unsent = position_.file;
        // Everything in the files is through (damaged lines carry no number
        // to count them by): only what waits in memory is left.
        if (appender_ && position_.file == current_file_ && position_.offset >= appender_->size())
            position_.seq = std::max(position_.seq, last_seq_ - qint64(pending_.size()));
    }
    for (int n : file_numbers())
        if (n < first_unsent)
            QFile::remove(path_of(n));
    return true;
}

QueuePosition EventQueue::position() const {
    std::lock_guard lk(mutex_);
    return position_;
}

qint64 EventQueue::waiting() const {
    std::lock_guard lk(mutex_);
    return std::max<qint64>(0, last_seq_ - position_.seq);
}

} // namespace tx::servicelog
