#include "core/data_file.h"

#include "core/data_lock.h"
#include "core/text_util.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tx {

namespace {

// Code page 1250 is one byte per character without state, so the codec's
// answer for each of the 256 bytes, asked once, decodes any text the same way
// the codec would, without setting up a converter for every file read (a
// converter costs more than decoding a catalogue of ten thousand lines).
struct Cp1250Table {
    char16_t to_utf16[256] = {};
    // False when the codec does not give exactly one UTF-16 unit per byte, or
    // some byte other than LF and CR decodes to them: the codec is then used
    // as it is.
    bool usable = false;
    bool ascii = false; // bytes below 128 decode to themselves
};

const Cp1250Table& cp1250_table() {
    static const Cp1250Table table = [] {
        Cp1250Table t;
        QByteArray all(256, Qt::Uninitialized);
        for (int b = 0; b < 256; ++b)
            all[b] = char(b);
        QStringDecoder dec("windows-1250");
        const QString text = dec(all);
        if (!dec.isValid() || dec.hasError() || text.size() != 256)
            return t;
        for (int b = 0; b < 256; ++b) {
            const char16_t c = text[b].unicode();
            if ((c == u'\n' || c == u'\r') && b != '\n' && b != '\r')
                return t;
            t.to_utf16[b] = c;
        }
        t.usable = t.to_utf16[int('\n')] == u'\n' && t.to_utf16[int('\r')] == u'\r';
        t.ascii = std::equal(t.to_utf16, t.to_utf16 + 128, all.constData(),
                             [](char16_t c, char b) { return c == char16_t(b); });
        return t;
    }();
    return table;
}

} // namespace

bool decodes_1250_byte_for_byte() {
    return cp1250_table().usable;
}

void decode_1250_into(const char* bytes, qsizetype n, char16_t* out) {
    // Text files are mostly ASCII: sixteen bytes at a time are widened as
    // they are, then the few above 127 are looked up.
    const Cp1250Table& t = cp1250_table();
    const auto* s = reinterpret_cast<const unsigned char*>(bytes);
    qsizetype i = 0;
#if defined(__SSE2__)
    if (t.ascii) {
        const __m128i zero = _mm_setzero_si128();
        for (; i + 16 <= n; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(v, zero));
            for (unsigned high = unsigned(_mm_movemask_epi8(v)); high; high &= high - 1) {
                const int k = std::countr_zero(high);
                out[i + k] = t.to_utf16[s[i + k]];
            }
        }
    }
#endif
    for (; i < n; ++i)
        out[i] = t.to_utf16[s[i]];
}

QString decode_1250(QByteArrayView bytes) {
    if (decodes_1250_byte_for_byte()) {
        QString out(bytes.size(), Qt::Uninitialized);
        decode_1250_into(bytes.constData(), bytes.size(), reinterpret_cast<char16_t*>(out.data()));
        return out;
    }
    QStringDecoder dec("windows-1250");
    return dec(bytes);
}

FileSyncCalls default_file_sync_calls() {
    return {::fsync, ::close};
}

namespace {
FileSyncCalls sync_calls = default_file_sync_calls();
} // namespace

void set_file_sync_calls(const FileSyncCalls& calls) {
    sync_calls = calls;
}

QByteArray encode_1250(const QString& text) {
    QStringEncoder enc("windows-1250");
    return enc(text);
}

std::optional<QStringList> read_lines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = f.readAll();
    QStringList lines;
    if (decodes_1250_byte_for_byte()) {
        // Split the bytes and decode each line straight into its own string:
        // LF and CR are single bytes that no other byte decodes to, so the
        // lines are those of the decoded text.
        const char* d = bytes.constData();
        const qsizetype size = bytes.size();
        lines.reserve(size / 64 + 1);
        qsizetype start = 0;
        while (start < size) {
            const char* nl = static_cast<const char*>(std::memchr(d + start, '\n', size_t(size - start)));
            const qsizetype end = nl ? nl - d : size;
            qsizetype stop = end;
            if (stop > start && d[stop - 1] == '\r')
                --stop;
            QString line(stop - start, Qt::Uninitialized);
            decode_1250_into(d + start, stop - start, reinterpret_cast<char16_t*>(line.data()));
            lines.append(std::move(line));
            if (!nl)
                break;
            start = end + 1;
        }
        return lines;
    }
    const QString text = decode_1250(bytes);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype nl = text.indexOf(u'\n', start);
        qsizetype end = nl < 0 ? text.size() : nl;
        qsizetype stop = end;
        if (stop > start && text[stop - 1] == u'\r')
            --stop;
        lines.append(text.mid(start, stop - start));
        if (nl < 0)
            break;
        start = nl + 1;
    }
    return lines;
}

QStringList read_lines_or_empty(const QString& path) { return read_lines(path).value_or(QStringList{}); }

std::optional<QStringList> read_last_nonempty_lines(const QString& path, int count, ByteSpan* span) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = f.size();
    if (span)
        *span = {size, size};
    if (count <= 0)
        return QStringList{};
    // Find where the count-th non-empty line from the end starts, reading
    // ever larger blocks backwards. `tail` holds the bytes [pos, size). In
    // code page 1250 every byte is one character, so LF and CR are found in
    // the bytes exactly where the decoded text has them.
    QByteArray tail;
    qint64 pos = size;
    qint64 block = 64 * 1024;
    qint64 scan = size;     // the bytes from `scan` on have been looked at
    qint64 line_end = size; // end of the line whose start is sought (before its LF)
    qint64 start = -1;      // start of the first line to return
    int found = 0;
    auto nonempty = [&](qint64 from, qint64 to) {
        if (to > from && tail.at(to - 1 - pos) == '\r')
            --to;
        return to > from;
    };
    while (start < 0) {
        if (scan == pos) {
            if (pos == 0) {
                start = 0; // the file holds no more lines than asked for
                break;
            }
            const qint64 from = std::max<qint64>(0, pos - block);
            if (!f.seek(from))
                return std::nullopt;
            const QByteArray part = f.read(pos - from);
            if (part.size() != pos - from)
                return std::nullopt;
            tail.prepend(part);
            pos = from;
            block = std::min<qint64>(block * 2, qint64(8) << 20);
        }
        const char* d = tail.constData();
        qint64 i = scan;
        while (i > pos && d[i - 1 - pos] != '\n')
            --i;
        if (i == pos) {
            scan = pos; // the line goes on before the bytes read so far
            continue;
        }
        // The byte at i - 1 is the LF before the line [i, line_end).
        if (nonempty(i, line_end) && ++found == count)
            start = i;
        line_end = scan = i - 1;
    }
    // Start 0: fewer lines than asked for, the first line (never counted, no
    // LF before it) is returned with the rest.
    if (span)
        span->start = start;
    const QString text = decode_1250(QByteArray::fromRawData(tail.constData() + (start - pos), size - start));
    QStringList lines;
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype nl = text.indexOf(u'\n', from);
        const qsizetype end = nl < 0 ? text.size() : nl;
        qsizetype stop = end;
        if (stop > from && text[stop - 1] == u'\r')
            --stop;
        if (stop > from)
            lines.append(text.mid(from, stop - from));
        if (nl < 0)
            break;
        from = nl + 1;
    }
    return lines;
}

namespace {

QByteArray join_crlf(const QStringList& lines) {
    QByteArray out;
    for (const QString& l : lines) {
        out += encode_1250(l);
        out += "\r\n";
    }
    return out;
}

bool write_whole(int fd, const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// Adds the bytes, followed by a line end, to the `.torn` file beside `path`.
bool keep_torn_bytes(const QString& path, const QByteArray& bytes) {
    const int fd = ::open(QFile::encodeName(path + QStringLiteral(".torn")).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    const QByteArray record = bytes + "\r\n";
    const bool ok = write_whole(fd, record.constData(), record.size()) && sync_calls.sync(fd) == 0;
    return sync_calls.close(fd) == 0 && ok;
}

// An append killed half-way leaves the file ending inside a line, which the
// next append would glue onto. That unfinished line was never reported as
// stored: it is cut off back to the last line end and kept in the `.torn`
// file beside the data file for an installer to look at. Gives the size of
// the file after the cut, or -1 when it could not be done (nothing changed).
qint64 cut_torn_tail(int fd, const QString& path) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return -1;
    const qint64 size = st.st_size;
    qint64 line_start = size;
    char block[4096];
    while (line_start > 0) {
        const qint64 from = std::max<qint64>(0, line_start - qint64(sizeof block));
        const qint64 length = line_start - from;
        if (::pread(fd, block, size_t(length), from) != length)
            return -1;
        const void* lf = memrchr(block, '\n', size_t(length));
        if (lf) {
            line_start = from + (static_cast<const char*>(lf) - block) + 1;
            break;
        }
        line_start = from;
    }
    if (line_start == size)
        return size;
    QByteArray tail(size - line_start, Qt::Uninitialized);
    if (::pread(fd, tail.data(), size_t(tail.size()), line_start) != tail.size())
        return -1;
    if (!keep_torn_bytes(path, tail) || ::ftruncate(fd, line_start) != 0)
        return -1;
    return line_start;
}

bool append_bytes(const QString& path, const QByteArray& bytes) {
    const DataLock lock = DataLock::for_file(path);
    if (!lock)
        return false;
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    // A station whose lock was taken over while it stood still writes
    // nothing more: the station that took it may have changed the file since.
    const qint64 size_before = lock.still_held() ? cut_torn_tail(fd, path) : -1;
    if (size_before < 0) {
        sync_calls.close(fd);
        return false;
    }
    // The line must survive a power cut once the operator saw it stored; a
    // share may report a lost write only when syncing or closing.
    if (!write_whole(fd, bytes.constData(), bytes.size()) || sync_calls.sync(fd) != 0) {
        // Never leave half a line behind: the next append would glue onto it.
        (void)::ftruncate(fd, size_before);
        sync_calls.close(fd);
        return false;
    }
    if (sync_calls.close(fd) != 0) {
        (void)::truncate(name.constData(), size_before);
        return false;
    }
    return true;
}

} // namespace

bool append_line(const QString& path, const QString& line) { return append_bytes(path, join_crlf({line})); }

bool append_lines(const QString& path, const QStringList& lines) {
    return lines.isEmpty() || append_bytes(path, join_crlf(lines));
}

bool append_line_if_absent(const QString& path, const QString& line) {
    if (line.isEmpty())
        return true;
    const DataLock lock = DataLock::for_file(path);
    if (!lock)
        return false;
    if (read_lines_or_empty(path).contains(line))
        return true;
    return append_line(path, line);
}

LineAppender::~LineAppender() {
    if (fd_ >= 0)
        sync_calls.close(fd_);
}

bool LineAppender::open(const QString& path) {
    if (fd_ >= 0)
        sync_calls.close(fd_);
    path_ = path;
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0)
        return false;
    size_ = cut_torn_tail(fd_, path);
    if (size_ < 0) {
        sync_calls.close(fd_);
        fd_ = -1;
        return false;
    }
    return true;
}

bool LineAppender::append(const QString& line) {
    if (fd_ < 0)
        return false;
    const QByteArray bytes = join_crlf({line});
    if (!write_whole(fd_, bytes.constData(), bytes.size())) {
        (void)::ftruncate(fd_, size_);
        return false;
    }
    size_ += bytes.size();
    return true;
}

bool LineAppender::sync() {
    return fd_ >= 0 && sync_calls.sync(fd_) == 0;
}

std::optional<QByteArray> read_file_range(const QString& path, qint64 from, qint64 to) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QByteArray bytes(std::max<qint64>(0, to - from), Qt::Uninitialized);
    qint64 got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + got, size_t(bytes.size() - got), from + got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    bytes.truncate(got);
    return bytes;
}

namespace {

// After a rename the folder holds the new name only once the folder itself
// is on the disk. Its sync failing cannot be reported: the new file is in
// place already, and a failure would tell the caller the old one stayed.
void sync_folder_of(const QString& path) {
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)sync_calls.sync(fd);
    (void)sync_calls.close(fd);
}

// The copy beside the file, a name of this process alone (a copy left by a
// killed station is never taken for another's).
QByteArray copy_name_for(const QByteArray& name) {
    static std::atomic<unsigned> counter{0};
    return name + ".nowy." + QByteArray::number(qint64(::getpid())) + '.' + QByteArray::number(++counter);
}

AtomicWriteStep write_bytes_atomic_step(const QString& path, const QByteArray& bytes) {
    const DataLock lock = DataLock::for_file(path);
    if (!lock)
        return AtomicWriteStep::Copy;
    const QByteArray name = QFile::encodeName(path);
    const QByteArray copy = copy_name_for(name);
    const int fd = ::open(copy.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return AtomicWriteStep::Copy;
    // The new file keeps the old one's permissions.
    struct stat old_stat {};
    if (::stat(name.constData(), &old_stat) == 0)
        (void)::fchmod(fd, old_stat.st_mode & 07777);
    // Written and synced whole before the rename: a full disk or a lost write
    // keeps the old file instead of putting a truncated copy in its place.
    const bool written = write_whole(fd, bytes.constData(), bytes.size()) && sync_calls.sync(fd) == 0;
    if (sync_calls.close(fd) != 0 || !written) {
        ::unlink(copy.constData());
        return AtomicWriteStep::Copy;
    }
    // Checked last, right before the rename commits: a station whose lock was
    // taken over while it stood still would drop another station's lines.
    if (!lock.still_held()) {
        ::unlink(copy.constData());
        return AtomicWriteStep::Copy;
    }
    if (::rename(copy.constData(), name.constData()) != 0) {
        ::unlink(copy.constData());
        return AtomicWriteStep::Replace;
    }
    sync_folder_of(path);
    return AtomicWriteStep::Done;
}

} // namespace

bool write_bytes_atomic(const QString& path, const QByteArray& bytes) {
    return write_bytes_atomic_step(path, bytes) == AtomicWriteStep::Done;
}

bool write_lines_atomic(const QString& path, const QStringList& lines) {
    return write_bytes_atomic(path, join_crlf(lines));
}

AtomicWriteStep write_lines_atomic_step(const QString& path, const QStringList& lines) {
    return write_bytes_atomic_step(path, join_crlf(lines));
}

QString find_line_by_field(const QString& path, const QString& value, int n) {
    for (const QString& l : read_lines_or_empty(path))
        if (get_field(l, n) == value)
            return l;
    return {};
}

QString find_line_by_two_fields(const QString& path, const QString& a_value, int a_field, int b_field,
                                const QString& b_value) {
    for (const QString& l : read_lines_or_empty(path))
        if (get_field(l, a_field) == a_value && get_field(l, b_field) == b_value)
            return l;
    return {};
}

int count_nonempty_lines(const QString& path) {
    int count = 0;
    for (const QString& l : read_lines_or_empty(path))
        if (!l.isEmpty())
            ++count;
    return count;
}

namespace {

bool rewrite(const QString& path, const std::function<QStringList(const QString&)>& edit,
             bool even_unchanged) {
    const DataLock lock = DataLock::for_file(path);
    if (!lock)
        return false;
    auto lines = read_lines(path);
    if (!lines)
        return false;
    QStringList out;
    out.reserve(lines->size());
    for (const QString& l : *lines)
        out += edit(l);
    if (!even_unchanged && out == *lines)
        return true;
    return write_lines_atomic(path, out);
}

} // namespace

bool rewrite_lines(const QString& path, const std::function<QStringList(const QString&)>& edit) {
    return rewrite(path, edit, true);
}

bool rewrite_changed_lines(const QString& path, const std::function<QStringList(const QString&)>& edit) {
    return rewrite(path, edit, false);
}

bool delete_lines_by_field(const QString& path, const QString& value, int n) {
    if (!QFileInfo::exists(path))
        return true;
    return rewrite_lines(path, [&](const QString& l) {
        return get_field(l, n) == value ? QStringList{} : QStringList{l};
    });
}

bool delete_lines_by_two_fields(const QString& path, const QString& a_value, int a_field, int b_field,
                                const QString& b_value) {
    if (!QFileInfo::exists(path))
        return true;
    return rewrite_lines(path, [&](const QString& l) {
        bool match = get_field(l, a_field) == a_value && get_field(l, b_field) == b_value;
        return match ? QStringList{} : QStringList{l};
    });
}

bool replace_lines_by_two_fields(const QString& path, const QString& a_value, int a_field,
                                 const QString& new_line, int b_field, const QString& b_value) {
    return rewrite_lines(path, [&](const QString& l) {
        bool match = get_field(l, a_field) == a_value && get_field(l, b_field) == b_value;
        return QStringList{match ? new_line : l};
    });
}

bool replace_line_safe(const QString& path, const QString& new_line, int a_field, const QString& a_value,
                       int b_field, const QString& b_value) {
    return !replace_lines_by_two_fields(path, a_value, a_field, new_line, b_field, b_value);
}

bool delete_line_safe(const QString& path, int a_field, const QString& a_value, int b_field,
                      const QString& b_value) {
    return !delete_lines_by_two_fields(path, a_value, a_field, b_field, b_value);
}

QString write_error_text(int step) {
    const QString lock_text = data_lock_failure_text();
    if (!lock_text.isEmpty())
        return lock_text;
    if (step <= 0)
        return QStringLiteral("Błąd zapisu do pliku! Dysk zabezpieczony przed zapisem lub brak wolnego miejsca");
    return QStringLiteral("Błąd zapisu do pliku (%1)! Dysk zabezpieczony przed zapisem lub brak wolnego miejsca")
        .arg(step);
}

} // namespace tx
