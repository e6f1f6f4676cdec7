#include "archive/zip_archive.h"

#include "core/data_lock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <memory>
#include <thread>
#include <vector>
#include <zip.h>
#include <zlib.h>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace tx {

namespace {

// Share of the progress that writing takes; reading back takes the rest.
constexpr double write_share = 0.9;

quint32 crc_of(const char* data, qint64 size, quint32 crc = 0) {
    // zlib's crc32 takes an unsigned int length: feed large buffers in parts.
    while (size > 0) {
        const auto part = uInt(std::min<qint64>(size, 1 << 30));
        crc = quint32(crc32(crc, reinterpret_cast<const Bytef*>(data), part));
        data += part;
        size -= part;
    }
    return crc;
}

QString zip_error_text(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    QString text = QString::fromLocal8Bit(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

bool cancelled(const std::atomic<bool>* cancel) {
    return cancel && cancel->load(std::memory_order_relaxed);
}

// Progress of the writing by the bytes the library has taken from the files,
// against their sizes when the archive started; told only when it moves.
class PackProgress {
public:
    PackProgress(qint64 total, const std::function<void(double)>& report) : total_(total), report_(report) {}
    void add(qint64 bytes) {
        if (!report_ || total_ <= 0)
            return;
        done_ += bytes;
        const int permille = int(std::min<qint64>(1000, done_ * 1000 / total_));
        if (permille != last_) {
            last_ = permille;
            report_(permille / 1000.0 * write_share);
        }
    }

private:
    qint64 total_;
    qint64 done_ = 0;
    int last_ = -1;
    const std::function<void(double)>& report_;
};

// One data file as it stood when the snapshot of the folder was taken: the
// file opened and its length noted under the lock. Appends made since lie
// past that length and rewrites replace the file by a new one under its name,
// so reading the open file up to the noted length gives that state.
struct SnapshotFile {
    std::unique_ptr<QFile> file;
    qint64 size = 0;
    time_t mtime = 0;
};

void raise_open_file_limit(qsizetype wanted) {
#ifndef Q_OS_WIN
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= rlim_t(wanted))
        return;
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, rlim_t(wanted));
    setrlimit(RLIMIT_NOFILE, &limit);
#else
    Q_UNUSED(wanted);
#endif
}

// Lists and opens every file of the folder under one hold of the lock, so that the
// archive holds one state of the whole folder: a weighing finished while the
// archive is read is either still on site or already in its month, never
// missing from both. A folder in which no lock can be made (read-only, full)
// cannot be written either: it is read without it. The cause of a failure, or
// an empty text.
QString open_snapshot(const QDir& dir, QStringList& names, std::vector<SnapshotFile>& files) {
    const DataLock lock(dir.path());
    if (lock.state() == DataLock::State::busy)
        return data_lock_busy_text();
    // Listed under the lock too: a month's first finished weighing makes its file.
    names = archive_source_names(dir.path());
    if (names.isEmpty())
        return QStringLiteral("brak plików *.txt w folderze %1").arg(dir.path());
    raise_open_file_limit(names.size() + 64);
    for (const QString& name : names) {
        SnapshotFile f;
        f.file = std::make_unique<QFile>(dir.filePath(name));
        if (!f.file->open(QIODevice::ReadOnly))
            return name + QStringLiteral(": ") + f.file->errorString();
        f.size = f.file->size();
        f.mtime = time_t(f.file->fileTime(QFileDevice::FileModificationTime).toSecsSinceEpoch());
        files.push_back(std::move(f));
    }
    return {};
}

// One file of the snapshot as a ZIP member: its length, checksum and deflated
// bytes, or why it could not be read.
struct DeflatedFile {
    QByteArray deflated;
    qint64 size = 0;
    quint32 crc = 0;
    QString failure;
    bool ready = false;
};

// Reads a snapshot file and deflates it at deflate's usual level 6 (the
// library's default takes the maximum, half as fast again for under a
// percent of size on these texts), as raw deflate data, which is what a ZIP
// member holds. Stops between blocks when cancelled.
DeflatedFile deflate_file(const QString& name, SnapshotFile& snapshot, const std::atomic<bool>* cancel) {
    DeflatedFile out;
    out.size = snapshot.size;
    if (cancelled(cancel))
        return out;
    QFile* file = snapshot.file.get();
    const QByteArray bytes = file->read(snapshot.size);
    const bool read_error = file->error() != QFileDevice::NoError;
    const QString error_text = file->errorString();
    snapshot.file.reset();
    if (read_error || bytes.size() != snapshot.size) {
        // Only a change in place, which no station makes, shortens an open file.
        out.failure = name + QStringLiteral(": ") +
                      (read_error ? error_text : QStringLiteral("plik skrócony w trakcie odczytu"));
        return out;
    }
    out.crc = crc_of(bytes.constData(), bytes.size());
    z_stream z{};
    if (deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        out.failure = name + QStringLiteral(": ") + zip_error_text(ZIP_ER_MEMORY);
        return out;
    }
    out.deflated.resize(qsizetype(deflateBound(&z, uLong(bytes.size()))));
    z.next_out = reinterpret_cast<Bytef*>(out.deflated.data());
    constexpr qint64 block = 4 << 20;
    int status = Z_OK;
    for (qint64 at = 0; status == Z_OK; at += block) {
        if (cancelled(cancel))
            break;
        const qint64 n = std::min(block, qint64(bytes.size()) - at);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData() + at));
        z.avail_in = uInt(std::max<qint64>(n, 0));
        z.avail_out = uInt(std::min<qint64>(out.deflated.size() - qint64(z.total_out), 1 << 30));
        status = deflate(&z, at + block >= bytes.size() ? Z_FINISH : Z_NO_FLUSH);
    }
    const bool done = status == Z_STREAM_END;
    out.deflated.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    if (!done && !cancelled(cancel))
        out.failure = name + QStringLiteral(": ") + zip_error_text(ZIP_ER_INTERNAL);
    return out;
}

// The files of the snapshot deflated ahead of the library, in file order, on
// every core: the library then copies each file's deflated bytes as they
// are, instead of deflating the files one after another on one core. Only a
// few files wait deflated beyond the one the library writes, so memory holds
// a handful of files at a time.
class Deflater {
public:
    Deflater(const QStringList& names, std::vector<SnapshotFile>& snapshot, const std::atomic<bool>* cancel)
        : names_(names), snapshot_(snapshot), cancel_(cancel), files_(snapshot.size()) {
        const int threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
        ahead_ = threads + 1;
        for (int t = 0; t < threads; ++t)
            workers_.emplace_back([this] { work(); });
    }
    ~Deflater() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        more_.notify_all();
        for (std::thread& t : workers_)
            t.join();
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // File i once it is deflated.
    const DeflatedFile& wait(int i) {
        std::unique_lock lock(mutex_);
        if (i > wanted_) {
            wanted_ = i;
            more_.notify_all();
        }
        ready_.wait(lock, [&] { return files_[size_t(i)].ready; });
        return files_[size_t(i)];
    }
    // The reason of the first file that could not be read; empty when none.
    QString failure() {
        std::lock_guard lock(mutex_);
        for (const DeflatedFile& f : files_)
            if (f.ready && !f.failure.isEmpty())
                return f.failure;
        return {};
    }
    // The library has written file i: its memory goes, and a further file may start.
    void release(int i) {
        std::lock_guard lock(mutex_);
        files_[size_t(i)].deflated = QByteArray();
        ++released_;
        more_.notify_all();
    }

private:
    void work() {
        std::unique_lock lock(mutex_);
        const int count = int(files_.size());
        while (true) {
            more_.wait(lock, [&] {
                return stop_ || next_ >= count || next_ < released_ + ahead_ || next_ <= wanted_;
            });
            if (stop_ || next_ >= count)
                return;
            const int i = next_++;
            lock.unlock();
            DeflatedFile f = deflate_file(names_[i], snapshot_[size_t(i)], cancel_);
            lock.lock();
            f.ready = true;
            files_[size_t(i)] = std::move(f);
            ready_.notify_all();
        }
    }

    const QStringList& names_;
    std::vector<SnapshotFile>& snapshot_;
    const std::atomic<bool>* cancel_;
    std::mutex mutex_;
    std::condition_variable more_, ready_;
    std::vector<DeflatedFile> files_;
    int next_ = 0, released_ = 0, wanted_ = -1, ahead_ = 1;
    bool stop_ = false;
    std::vector<std::thread> workers_; // last: they start once the rest is built
};

// One file of the snapshot as a ZIP source that is deflated already: the
// library takes its bytes as they are.
class FileSource {
public:
    FileSource(int index, time_t mtime, Deflater& deflater, const std::atomic<bool>* cancel, PackProgress& progress)
        : index_(index), mtime_(mtime), deflater_(deflater), cancel_(cancel), progress_(progress) {
        zip_error_init(&error_);
    }
    ~FileSource() { zip_error_fini(&error_); }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    static zip_int64_t callback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
        return static_cast<FileSource*>(state)->handle(data, len, cmd);
    }

private:
    zip_int64_t handle(void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
        switch (cmd) {
        case ZIP_SOURCE_OPEN:
            if (!deflated())
                return -1;
            if (dropped_) // the library wants the file a second time: its bytes are gone
                return fail(ZIP_ER_INTERNAL, 0);
            pos_ = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            if (cancelled(cancel_))
                return fail(ZIP_ER_CANCELLED, 0);
            const QByteArray& bytes = file_->deflated;
            const auto n = qint64(std::min<zip_uint64_t>(len, zip_uint64_t(bytes.size() - pos_)));
            memcpy(data, bytes.constData() + pos_, size_t(n));
            pos_ += n;
            return n;
        }
        case ZIP_SOURCE_CLOSE:
            progress_.add(file_->size);
            deflater_.release(index_);
            dropped_ = true;
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &error_);
            if (!st || !deflated())
                return -1;
            zip_stat_init(st);
            st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD;
            st->size = zip_uint64_t(file_->size);
            st->mtime = mtime_;
            st->crc = file_->crc;
            st->comp_method = ZIP_CM_DEFLATE;
            // Asked once more after the library took the bytes, which are gone by then.
            if (!dropped_) {
                st->valid |= ZIP_STAT_COMP_SIZE;
                st->comp_size = zip_uint64_t(file_->deflated.size());
            }
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&error_, data, len);
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                  ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            return fail(ZIP_ER_OPNOTSUPP, 0);
        }
    }

    // Waits for the file's deflated bytes; false (the error set) when it failed.
    bool deflated() {
        if (!file_)
            file_ = &deflater_.wait(index_);
        int error = ZIP_ER_OK;
        if (cancelled(cancel_))
            error = ZIP_ER_CANCELLED;
        else if (!file_->failure.isEmpty())
            error = ZIP_ER_READ;
        if (error != ZIP_ER_OK)
            fail(error, 0);
        return error == ZIP_ER_OK;
    }

    zip_int64_t fail(int code, int system_code) {
        zip_error_set(&error_, code, system_code);
        return -1;
    }

    int index_;
    time_t mtime_;
    Deflater& deflater_;
    const std::atomic<bool>* cancel_;
    PackProgress& progress_;
    zip_error_t error_;
    const DeflatedFile* file_ = nullptr;
    qint64 pos_ = 0;
    bool dropped_ = false;
};

struct CancelFlag {
    const std::atomic<bool>* flag;
};

int on_cancel(zip_t*, void* state) {
    return cancelled(static_cast<CancelFlag*>(state)->flag) ? 1 : 0;
}

// Forces the written archive onto the disk before it gets its final name.
QString flush_to_disk(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return file.errorString();
#ifdef Q_OS_WIN
    const bool flushed = _commit(file.handle()) == 0;
#else
    const bool flushed = ::fsync(file.handle()) == 0;
#endif
    return flushed ? QString() : QString::fromLocal8Bit(strerror(errno));
}

ArchiveResult finished(ArchiveResult::Status status, QString cause = {}) {
    ArchiveResult r;
    r.status = status;
    r.cause = std::move(cause);
    return r;
}

} // namespace

QStringList archive_source_names(const QString& data_folder) {
    return QDir(data_folder).entryList({QStringLiteral("*.txt")}, QDir::Files | QDir::Hidden, QDir::Name);
}

ArchiveResult write_archive(const QString& data_folder, const QString& archive_path,
                            const std::atomic<bool>* cancel, const std::function<void(double)>& progress) {
    using Status = ArchiveResult::Status;

    const QDir dir(data_folder);
    QStringList names;
    std::vector<SnapshotFile> snapshot;
    if (const QString cause = open_snapshot(dir, names, snapshot); !cause.isEmpty())
        return finished(Status::Failed, cause);

    const QString part = archive_path + QStringLiteral(".part");
    int open_error = 0;
    zip_t* za = zip_open(QFile::encodeName(part).constData(), ZIP_CREATE | ZIP_TRUNCATE, &open_error);
    if (!za)
        return finished(Status::Failed, zip_error_text(open_error));

    qint64 total = 0;
    for (const SnapshotFile& f : snapshot)
        total += f.size;
    PackProgress pack_progress(total, progress);
    Deflater deflater(names, snapshot, cancel);
    std::vector<std::unique_ptr<FileSource>> sources;
    for (int i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        auto source = std::make_unique<FileSource>(i, snapshot[size_t(i)].mtime, deflater, cancel, pack_progress);
        zip_source_t* zs = zip_source_function(za, &FileSource::callback, source.get());
        const zip_int64_t index = zs ? zip_file_add(za, name.toUtf8().constData(), zs, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            const QString cause = QString::fromLocal8Bit(zip_strerror(za));
            if (zs)
                zip_source_free(zs);
            zip_discard(za);
            return finished(Status::Failed, cause);
        }
        sources.push_back(std::move(source));
    }

    CancelFlag cancel_flag{cancel};
    zip_register_cancel_callback_with_state(za, on_cancel, nullptr, &cancel_flag);
    if (zip_close(za) < 0) {
        QString cause = deflater.failure();
        if (cause.isEmpty())
            cause = QString::fromLocal8Bit(zip_strerror(za));
        zip_discard(za);
        QFile::remove(part);
        return finished(cancelled(cancel) ? Status::Cancelled : Status::Failed, cause);
    }

    ArchiveResult result;
    for (int i = 0; i < names.size(); ++i)
        result.entries.push_back({names[i], deflater.wait(i).size, deflater.wait(i).crc});

    const auto verify_progress = [&](double done) {
        if (progress)
            progress(write_share + done * (1 - write_share));
    };
    QString cause = cancelled(cancel) ? QString() : verify_archive(part, result.entries, verify_progress);
    if (cause.isEmpty() && !cancelled(cancel))
        cause = flush_to_disk(part);
    if (cause.isEmpty() && !cancelled(cancel)) {
        std::error_code ec;
        std::filesystem::rename(QFile::encodeName(part).toStdString(),
                                QFile::encodeName(archive_path).toStdString(), ec);
        if (ec)
            cause = QString::fromLocal8Bit(ec.message().c_str());
    }
    if (cancelled(cancel) || !cause.isEmpty()) {
        QFile::remove(part);
        result.status = cause.isEmpty() ? Status::Cancelled : Status::Failed;
        result.cause = cause;
        return result;
    }
    result.status = Status::Done;
    if (progress)
        progress(1.0);
    return result;
}

QString verify_archive(const QString& archive_path, const QList<ArchiveEntry>& entries,
                       const std::function<void(double)>& progress) {
    int open_error = 0;
    zip_t* za =
        zip_open(QFile::encodeName(archive_path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &open_error);
    if (!za)
        return zip_error_text(open_error);
    const std::unique_ptr<zip_t, decltype(&zip_discard)> guard(za, &zip_discard);

    if (zip_get_num_entries(za, 0) != entries.size())
        return QStringLiteral("archiwum po zapisie ma %1 plików zamiast %2")
            .arg(zip_get_num_entries(za, 0))
            .arg(entries.size());
    std::vector<char> buffer(1 << 18);
    for (int i = 0; i < entries.size(); ++i) {
        const ArchiveEntry& e = entries[i];
        const QString mismatch = QStringLiteral("plik %1 w archiwum różni się od danych").arg(e.name);
        zip_stat_t st;
        if (zip_stat_index(za, zip_uint64_t(i), 0, &st) < 0)
            return QString::fromLocal8Bit(zip_strerror(za));
        if (QString::fromUtf8(st.name) != e.name || st.size != zip_uint64_t(e.size) || st.crc != e.crc)
            return mismatch;
        zip_file_t* zf = zip_fopen_index(za, zip_uint64_t(i), 0);
        if (!zf)
            return QString::fromLocal8Bit(zip_strerror(za));
        const std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file_guard(zf, &zip_fclose);
        quint32 crc = 0;
        qint64 size = 0;
        for (;;) {
            const zip_int64_t n = zip_fread(zf, buffer.data(), buffer.size());
            if (n < 0)
                return e.name + QStringLiteral(": ") + QString::fromLocal8Bit(zip_file_strerror(zf));
            if (n == 0)
                break;
            crc = crc_of(buffer.data(), n, crc);
            size += n;
        }
        if (size != e.size || crc != e.crc)
            return mismatch;
        if (progress)
            progress(double(i + 1) / double(entries.size()));
    }
    return {};
}

} // namespace tx
