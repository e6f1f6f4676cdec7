#include "archive/zip_archive.h"

#include "core/data_lock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <memory>
#include <vector>
#include <zip.h>
#include <zlib.h>

#ifdef Q_OS_WIN
#include <io.h>
#else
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

// One data file as a ZIP source. The library asks for the file while it
// writes the archive, one file after another; the file is read whole on the
// first request and dropped when the library has taken it, so memory holds one
// file at a time and the bytes packed are one consistent state of the file.
class FileSource {
public:
    FileSource(QString path, const std::atomic<bool>* cancel, PackProgress& progress)
        : path_(std::move(path)), cancel_(cancel), progress_(progress) {
        zip_error_init(&error_);
    }
    ~FileSource() { zip_error_fini(&error_); }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    static zip_int64_t callback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
        return static_cast<FileSource*>(state)->handle(data, len, cmd);
    }

    qint64 size() const { return size_; }
    quint32 crc() const { return crc_; }
    const QString& failure() const { return failure_; }

private:
    zip_int64_t handle(void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
        switch (cmd) {
        case ZIP_SOURCE_OPEN:
            if (!load())
                return -1;
            if (dropped_) // the library wants the file a second time: never read it again
                return fail(ZIP_ER_INTERNAL, 0);
            pos_ = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            if (cancelled(cancel_))
                return fail(ZIP_ER_CANCELLED, 0);
            const auto n = qint64(std::min<zip_uint64_t>(len, zip_uint64_t(bytes_.size() - pos_)));
            memcpy(data, bytes_.constData() + pos_, size_t(n));
            pos_ += n;
            progress_.add(n);
            return n;
        }
        case ZIP_SOURCE_CLOSE:
            bytes_ = QByteArray();
            dropped_ = true;
            return 0;
        case ZIP_SOURCE_STAT: {
            if (!load())
                return -1;
            auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &error_);
            if (!st)
                return -1;
            zip_stat_init(st);
            st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
            st->size = zip_uint64_t(size_);
            st->mtime = mtime_;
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

    bool load() {
        if (loaded_)
            return true;
        // Held while the file is read, so an append or a rewrite by this or
        // another station is wholly in the archive or not at all. A folder in
        // which no lock can be made (read-only, full) cannot be written either:
        // the file is read without it.
        const DataLock lock = DataLock::for_file(path_);
        if (lock.state() == DataLock::State::busy) {
            failure_ = QFileInfo(path_).fileName() + QStringLiteral(": ") + data_lock_busy_text();
            fail(ZIP_ER_READ, 0);
            return false;
        }
        QFile file(path_);
        if (!file.open(QIODevice::ReadOnly)) {
            failure_ = QFileInfo(path_).fileName() + QStringLiteral(": ") + file.errorString();
            fail(ZIP_ER_OPEN, 0);
            return false;
        }
        bytes_ = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            failure_ = QFileInfo(path_).fileName() + QStringLiteral(": ") + file.errorString();
            bytes_ = QByteArray();
            fail(ZIP_ER_READ, 0);
            return false;
        }
        size_ = bytes_.size();
        crc_ = crc_of(bytes_.constData(), size_);
        mtime_ = time_t(QFileInfo(file).lastModified().toSecsSinceEpoch());
        loaded_ = true;
        return true;
    }

    zip_int64_t fail(int code, int system_code) {
        zip_error_set(&error_, code, system_code);
        return -1;
    }

    QString path_;
    const std::atomic<bool>* cancel_;
    PackProgress& progress_;
    zip_error_t error_;
    QByteArray bytes_;
    qint64 pos_ = 0;
    qint64 size_ = 0;
    quint32 crc_ = 0;
    time_t mtime_ = 0;
    bool loaded_ = false;
    bool dropped_ = false;
    QString failure_;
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
    const QStringList names = archive_source_names(data_folder);
    if (names.isEmpty())
        return finished(Status::Failed, QStringLiteral("brak plików *.txt w folderze %1").arg(data_folder));

    const QString part = archive_path + QStringLiteral(".part");
    int open_error = 0;
    zip_t* za = zip_open(QFile::encodeName(part).constData(), ZIP_CREATE | ZIP_TRUNCATE, &open_error);
    if (!za)
        return finished(Status::Failed, zip_error_text(open_error));

    const QDir dir(data_folder);
    qint64 total = 0;
    for (const QString& name : names)
        total += QFileInfo(dir.filePath(name)).size();
    PackProgress pack_progress(total, progress);
    std::vector<std::unique_ptr<FileSource>> sources;
    for (const QString& name : names) {
        auto source = std::make_unique<FileSource>(dir.filePath(name), cancel, pack_progress);
        zip_source_t* zs = zip_source_function(za, &FileSource::callback, source.get());
        if (!zs || zip_file_add(za, name.toUtf8().constData(), zs, ZIP_FL_ENC_UTF_8) < 0) {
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
        QString cause = QString::fromLocal8Bit(zip_strerror(za));
        for (const auto& s : sources)
            if (!s->failure().isEmpty())
                cause = s->failure();
        zip_discard(za);
        QFile::remove(part);
        return finished(cancelled(cancel) ? Status::Cancelled : Status::Failed, cause);
    }

    ArchiveResult result;
    for (int i = 0; i < names.size(); ++i)
        result.entries.push_back({names[i], sources[size_t(i)]->size(), sources[size_t(i)]->crc()});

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
