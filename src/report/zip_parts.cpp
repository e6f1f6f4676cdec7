/*
 * Reads a zip package into memory part by part, and writes a list of parts back out as zip bytes.
 * read_zip checks the file size, opens the archive, then inflates each named entry through
 * read_part, counting the bytes actually read against the per-part limit and the running total.
 * Any fault empties the list, so a caller gets either every part or none. write_zip builds the
 * archive in an in-memory buffer source and copies its bytes out after zip_close. megabytes turns
 * a limit into the text of the operator messages.
 */
#include "report/zip_parts.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <unordered_set>
#include <zip.h>

namespace tx::report {

namespace {

// A result with no parts and the given fault; the detail stays empty unless a limit message is
// passed.
ZipRead refused(PackageFault fault, QString detail = {}) {
    ZipRead r;
    r.fault = fault;
    r.detail = std::move(detail);
    return r;
}

// Maps the libzip open error to a fault: not a zip, or not readable from disk or memory; every
// other code counts as a damaged package.
PackageFault open_fault(int error) {
    switch (error) {
    case ZIP_ER_NOZIP:
        return PackageFault::not_a_package;
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
    case ZIP_ER_NOENT:
    case ZIP_ER_MEMORY:
        return PackageFault::unreadable;
    default:
        return PackageFault::damaged;
    }
}

// One part inflated in steps, so that only what is really there (and never
// more than the limit) is held; a declared size is only a hint.
std::optional<PackageFault> read_part(zip_file_t* f, qint64 declared, qint64 limit, QByteArray& data) {
    constexpr qint64 step = 256 * 1024;
    // The declared size only sets the reservation, clamped to 0..limit, so a false declaration
    // cannot cause a large allocation.
    data.reserve(qsizetype(std::clamp<qint64>(declared, 0, limit)));
    for (;;) {
        const qint64 at = data.size();
        // Asks for at most one byte past the limit, so a part of exactly `limit` bytes reads fine
        // while one byte more shows up as too_large; e.g. once limit bytes are held, room is 1.
        const qint64 room = std::min<qint64>(step, limit + 1 - at);
        data.resize(qsizetype(at + room));
        const zip_int64_t n = zip_fread(f, data.data() + at, zip_uint64_t(room));
        if (n < 0)
            return PackageFault::damaged;
        // Shrinks back to what was actually read, dropping the unfilled end of the step.
        data.resize(qsizetype(at + n));
        if (data.size() > limit)
            return PackageFault::too_large;
        if (n == 0)
            return std::nullopt;
    }
}

} // namespace

// Rounds up to whole mebibytes: 16<<20 gives "16 MB", and one byte more gives "17 MB".
QString megabytes(qint64 bytes) {
    return QString::number((bytes + (1 << 20) - 1) >> 20) + QStringLiteral(" MB");
}

ZipRead read_zip(const QString& path, const ZipLimits& limits) {
    const QFileInfo info(path);
    if (!info.isFile())
        return refused(PackageFault::unreadable);
    // Checked from the file system before opening, so an oversized file is never parsed.
    if (info.size() > limits.package_bytes)
        return refused(PackageFault::too_large, QStringLiteral("plik ma ponad ") + megabytes(limits.package_bytes));
    int err = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!zip)
        return refused(open_fault(err));
    ZipRead read;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    // Too many entries sets the fault before the loop, which then reads nothing.
    if (count > limits.parts)
        read = refused(PackageFault::too_large, QStringLiteral("ponad %1 części").arg(limits.parts));
    qint64 total = 0;
    std::unordered_set<std::string> names;
    for (zip_int64_t i = 0; i < count && !read.fault; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip, zip_uint64_t(i), 0, &st) != 0 || !st.name) {
            read.fault = PackageFault::damaged;
            break;
        }
        std::string name = st.name;
        // Directory entries hold no data; they are skipped and not counted among the names.
        if (!name.empty() && name.back() == '/')
            continue;
        // A part without a name, or two of one name (which one counts is
        // anybody's guess).
        if (name.empty() || !names.insert(name).second) {
            read.fault = PackageFault::damaged;
            break;
        }
        // An absent or over-limit declared size becomes 0, a zero reservation; the real size is
        // found while inflating.
        const qint64 declared = (st.valid & ZIP_STAT_SIZE) && st.size <= zip_uint64_t(limits.part_bytes)
                                    ? qint64(st.size)
                                    : 0;
        zip_file_t* f = zip_fopen_index(zip, zip_uint64_t(i), 0);
        if (!f) {
            read.fault = PackageFault::damaged;
            break;
        }
        QByteArray data;
        // The smaller of one part's bound and what the total has left. E.g. with a 64 MiB total
        // and 60 MiB already read, the limit is 4 MiB, so a too_large fault then blames the total
        // rather than this part.
        const qint64 limit = std::min(limits.part_bytes, limits.total_bytes - total);
        read.fault = read_part(f, declared, limit, data);
        zip_fclose(f);
        data.squeeze(); // a part smaller than it declared keeps no spare room
        if (read.fault == PackageFault::too_large)
            read.detail = limit < limits.part_bytes
                              ? QStringLiteral("części mają razem po rozpakowaniu ponad ") +
                                    megabytes(limits.total_bytes)
                              : QStringLiteral("część ") + QString::fromStdString(name) +
                                    QStringLiteral(" ma po rozpakowaniu ponad ") + megabytes(limits.part_bytes);
        // A part read with a fault is still appended; the list is cleared below before returning.
        total += data.size();
        read.parts.push_back({std::move(name), std::move(data)});
    }
    // Closes the read-only archive without writing anything back.
    zip_discard(zip);
    if (read.fault)
        read.parts.clear();
    return read;
}

std::optional<QByteArray> write_zip(const ZipParts& parts) {
    zip_error_t error;
    zip_error_init(&error);
    // An empty buffer source. zip_source_keep adds a reference so it outlives zip_close, and the
    // finished archive can then be read back out of it.
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer)
        return std::nullopt;
    zip_source_keep(buffer);
    zip_t* zip = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!zip) {
        zip_source_free(buffer);
        return std::nullopt;
    }
    bool ok = true;
    for (const ZipPart& p : parts) {
        // The parts outlive zip_close, so libzip may read them in place.
        zip_source_t* s = zip_source_buffer(zip, p.data.constData(), zip_uint64_t(p.data.size()), 0);
        // A null source gives index -1, which ends the loop as a failure.
        const zip_int64_t index = s ? zip_file_add(zip, p.name.c_str(), s, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            zip_source_free(s);
            ok = false;
            break;
        }
        // The fastest deflate level: sheet XML compresses well at any level,
        // and a large report should not wait on the compressor.
        zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
    }
    // zip_close compresses the parts and writes them into the buffer; on any failure the archive
    // is discarded and the buffer released.
    if (!ok || zip_close(zip) != 0) {
        zip_discard(zip);
        zip_source_free(buffer);
        return std::nullopt;
    }
    QByteArray out;
    zip_stat_t st;
    // After closing, the buffer holds the whole archive: its size comes from stat and it is read
    // in one call, and a short read counts as failure.
    if (zip_source_stat(buffer, &st) == 0 && zip_source_open(buffer) == 0) {
        out.resize(qsizetype(st.size));
        ok = zip_source_read(buffer, out.data(), st.size) == zip_int64_t(st.size);
        zip_source_close(buffer);
    } else {
        ok = false;
    }
    zip_source_free(buffer);
    if (!ok)
        return std::nullopt;
    return out;
}

} // namespace tx::report
