#pragma once
// Reading and writing the program's data files: code page 1250, CR LF, one
// record per line. Every change of an existing file is an atomic rewrite (the
// complete new copy replaces the file in one rename); every append is flushed
// before it reports success. Reading never changes a file.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tx {

QString decode_1250(QByteArrayView bytes);
// Whether code page 1250 decodes here to one UTF-16 unit per byte, only the
// bytes of LF and CR giving LF and CR: a decoded text's lines then lie where
// the bytes say.
bool decodes_1250_byte_for_byte();
// Decodes `n` bytes onto `out`, which has room for `n` units, as decode_1250
// does; only when decodes_1250_byte_for_byte().
void decode_1250_into(const char* bytes, qsizetype n, char16_t* out);
QByteArray encode_1250(const QString& text);

// The lines of a file without their line ends (CR LF, LF or a missing final
// line end are all accepted). A missing or unreadable file gives nullopt.
std::optional<QStringList> read_lines(const QString& path);
// As read_lines, with an empty list for a missing or unreadable file.
QStringList read_lines_or_empty(const QString& path);
// The last `count` non-empty lines of a file, in file order, split as
// read_lines splits them. Reads backwards from the end of the file only as far
// as those lines reach, so the newest lines of a long file cost no more than
// the lines taken. A missing or unreadable file gives nullopt.
// With `span`, where the lines lie: from the first returned line's first byte
// to the file's size as read.
struct ByteSpan {
    qint64 start = 0;
    qint64 end = 0;
};
std::optional<QStringList> read_last_nonempty_lines(const QString& path, int count, ByteSpan* span = nullptr);

// Appends one line with CR LF and syncs it, creating the file when missing.
// An unfinished last line (left by an append that was killed) is first cut
// off into `<file>.torn`. A failed write, sync or close is a failed append
// and leaves the file as it was.
[[nodiscard]] bool append_line(const QString& path, const QString& line);
[[nodiscard]] bool append_lines(const QString& path, const QStringList& lines);
// Nothing for an empty line; otherwise appends it unless an equal line exists.
[[nodiscard]] bool append_line_if_absent(const QString& path, const QString& line);

// Appends lines to one file held open, for a log written many times a second
// (the station's queue of remote-log events). Each line goes out in one write
// with its line end, so a crash of the program never leaves half a line; the
// append does not wait for the disk, sync() does (a sync takes milliseconds,
// a line microseconds), and may run on another thread meanwhile. Takes no
// data-folder lock: for a station's own files, never for shared data files.
class LineAppender {
public:
    LineAppender() = default;
    ~LineAppender();
    LineAppender(const LineAppender&) = delete;
    LineAppender& operator=(const LineAppender&) = delete;

    // Opens the file, creating it when missing. An unfinished last line (left
    // by a power cut) is first cut off into `<file>.torn`, as append_line does.
    [[nodiscard]] bool open(const QString& path);
    bool is_open() const { return fd_ >= 0; }
    const QString& path() const { return path_; }
    // The file's size after the last successful append.
    qint64 size() const { return size_; }
    // Writes the line and CR LF; a failed or short write (a full disk) is cut
    // off again and leaves the file as it was.
    [[nodiscard]] bool append(const QString& line);
    // Makes everything appended so far durable.
    [[nodiscard]] bool sync();

private:
    QString path_;
    int fd_ = -1;
    qint64 size_ = 0;
};

// The bytes of a file from `from` up to `to` (or its end, when shorter);
// nullopt when it cannot be read.
std::optional<QByteArray> read_file_range(const QString& path, qint64 from, qint64 to);

// Writes the complete file through a synced copy beside it and one atomic
// rename, then syncs the folder; on any failure the old file stays exactly as
// it was.
[[nodiscard]] bool write_lines_atomic(const QString& path, const QStringList& lines);
[[nodiscard]] bool write_bytes_atomic(const QString& path, const QByteArray& bytes);
// As write_lines_atomic, telling which step failed: writing the complete copy
// beside the file, or putting it in place of the file. Either way the old file
// stays exactly as it was.
enum class AtomicWriteStep { Done, Copy, Replace };
[[nodiscard]] AtomicWriteStep write_lines_atomic_step(const QString& path, const QStringList& lines);

QString find_line_by_field(const QString& path, const QString& value, int n);
QString find_line_by_two_fields(const QString& path, const QString& a_value, int a_field, int b_field,
                                const QString& b_value);
int count_nonempty_lines(const QString& path);

// Rewrites of the lines matching a field test. Each returns false when the
// file could not be read or the new copy could not replace it (the file is
// then unchanged). A missing file is left missing and counts as success for
// the deletions; the replacement needs the file.
[[nodiscard]] bool delete_lines_by_field(const QString& path, const QString& value, int n);
[[nodiscard]] bool delete_lines_by_two_fields(const QString& path, const QString& a_value, int a_field,
                                              int b_field, const QString& b_value);
[[nodiscard]] bool replace_lines_by_two_fields(const QString& path, const QString& a_value, int a_field,
                                               const QString& new_line, int b_field, const QString& b_value);

// The flagged forms: return true when the change FAILED (the file unchanged).
bool replace_line_safe(const QString& path, const QString& new_line, int a_field, const QString& a_value,
                       int b_field, const QString& b_value);
bool delete_line_safe(const QString& path, int a_field, const QString& a_value, int b_field,
                      const QString& b_value);

// General rewrite: every line passes through `edit`, which returns the lines to
// write in its place (none to drop it). Returns false on any failure.
[[nodiscard]] bool rewrite_lines(const QString& path,
                                 const std::function<QStringList(const QString&)>& edit);
// The same, but a file the edit leaves as it was is not written again (no
// copy, sync and rename for nothing).
[[nodiscard]] bool rewrite_changed_lines(const QString& path,
                                         const std::function<QStringList(const QString&)>& edit);

// Every change above holds the data-folder lock (core/data_lock.h) of the
// file's folder while it reads and writes.

// The calls that make a write durable, replaceable so that tests can make them
// fail as a failing disk or a share that lost a write does.
struct FileSyncCalls {
    int (*sync)(int fd);
    int (*close)(int fd);
};
FileSyncCalls default_file_sync_calls();
void set_file_sync_calls(const FileSyncCalls& calls);

// The write-error texts shown when a rewrite fails; `step` 0 gives the
// unnumbered text. When the failure was the data-folder lock (busy, stuck, or
// taken over while this station stood still), the text says so instead.
QString write_error_text(int step = 0);

} // namespace tx
