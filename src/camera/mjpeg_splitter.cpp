#include "camera/mjpeg_splitter.h"

#include <cstring>

namespace tx {

namespace {

constexpr uchar marker_prefix = 0xFF;
constexpr uchar start_of_image = 0xD8;
constexpr uchar end_of_image = 0xD9;
constexpr uchar start_of_scan = 0xDA;

// A boundary shorter than this could turn up by chance inside a picture's
// bytes; it is then not used to tell a cut picture.
constexpr qsizetype min_boundary_marker = 8;

bool is_restart_marker(uchar m) {
    return m >= 0xD0 && m <= 0xD7;
}

// Markers without a length after them.
bool stands_alone(uchar m) {
    return m == 0x01 || is_restart_marker(m);
}

qsizetype find(QByteArrayView buffer, QByteArrayView what, qsizetype from) {
    return from >= buffer.size() ? -1 : buffer.indexOf(what, from);
}

// The scan starts afresh at `at`, looking for the next picture.
void restart(JpegScan& scan, qsizetype at) {
    scan = JpegScan{};
    scan.pos = at;
    scan.boundary_searched = at;
}

NextJpeg result(NextJpeg::Status status, qsizetype consumed, qsizetype begin = 0, qsizetype end = 0) {
    return {status, begin, end, consumed};
}

// Scans the coded data of a picture up to the next marker (a 0xFF followed by
// something other than a stuffed zero, a restart marker or another 0xFF);
// false when the buffer ends first.
bool skip_coded_data(const uchar* b, qsizetype n, JpegScan& scan) {
    while (scan.pos < n) {
        const void* hit = std::memchr(b + scan.pos, marker_prefix, size_t(n - scan.pos));
        if (!hit)
            break;
        const qsizetype i = static_cast<const uchar*>(hit) - b;
        if (i + 1 >= n) {
            scan.pos = i;
            return false;
        }
        const uchar m = b[i + 1];
        if (m == 0x00 || is_restart_marker(m)) {
            scan.pos = i + 2;
        } else if (m == marker_prefix) {
            scan.pos = i + 1; // a fill byte before a marker
        } else {
            scan.pos = i;
            scan.coded_data = false;
            return true;
        }
    }
    scan.pos = n;
    return false;
}

// Whether the part ended before the picture did: the boundary turned up
// after the picture's start. Searches only what it has not searched before.
qsizetype cut_at(QByteArrayView buffer, QByteArrayView boundary_marker, JpegScan& scan) {
    if (boundary_marker.size() < min_boundary_marker)
        return -1;
    const qsizetype from = std::max(scan.start + 2, scan.boundary_searched - boundary_marker.size() + 1);
    const qsizetype at = find(buffer, boundary_marker, from);
    scan.boundary_searched = buffer.size();
    return at;
}

} // namespace

QByteArray multipart_boundary(QByteArrayView content_type) {
    const QByteArray header = content_type.toByteArray();
    const qsizetype key = header.toLower().indexOf("boundary=");
    if (key < 0)
        return {};
    QByteArray value = header.mid(key + 9);
    if (const qsizetype end = value.indexOf(';'); end >= 0)
        value.truncate(end);
    value = value.trimmed();
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
        value = value.mid(1, value.size() - 2);
    while (value.startsWith('-'))
        value.remove(0, 1);
    return value;
}

NextJpeg next_jpeg(QByteArrayView buffer, QByteArrayView boundary, JpegScan& scan) {
    const auto* b = reinterpret_cast<const uchar*>(buffer.data());
    const qsizetype n = buffer.size();
    const QByteArray boundary_marker = boundary.isEmpty() ? QByteArray() : "--" + boundary.toByteArray();
    for (;;) {
        if (scan.start < 0) {
            const qsizetype at = find(buffer, "\xFF\xD8\xFF", scan.pos);
            if (at < 0) {
                // Nothing but the last two bytes can still begin a picture.
                const qsizetype keep_from = std::max(scan.pos, n - 2);
                restart(scan, keep_from);
                return result(NextJpeg::Status::need_more, keep_from);
            }
            scan.start = at;
            scan.pos = at + 2;
            scan.coded_data = false;
            scan.boundary_searched = at + 2;
        }
        bool need_more = false;
        bool damaged = false;
        while (!need_more && !damaged) {
            if (scan.coded_data) {
                need_more = !skip_coded_data(b, n, scan);
                continue;
            }
            if (scan.pos + 2 > n) {
                need_more = true;
                continue;
            }
            if (b[scan.pos] != marker_prefix) {
                damaged = true;
                continue;
            }
            const uchar m = b[scan.pos + 1];
            if (m == marker_prefix) {
                ++scan.pos;
            } else if (m == end_of_image) {
                const qsizetype begin = scan.start;
                const qsizetype end = scan.pos + 2;
                restart(scan, end);
                return result(NextJpeg::Status::picture, end, begin, end);
            } else if (m == start_of_image) {
                // The next picture begins before this one ended.
                const qsizetype next = scan.pos;
                restart(scan, next);
                return result(NextJpeg::Status::cut_short, next);
            } else if (stands_alone(m)) {
                scan.pos += 2;
            } else if (scan.pos + 4 > n) {
                need_more = true;
            } else {
                const int length = (b[scan.pos + 2] << 8) | b[scan.pos + 3];
                if (length < 2) {
                    damaged = true;
                    continue;
                }
                scan.pos += 2 + length;
                scan.coded_data = m == start_of_scan;
                if (scan.coded_data && scan.pos > n)
                    need_more = true;
            }
        }
        if (damaged) {
            // Broken inside its segments (cut short before its coded data,
            // or no picture at all): the search goes on after its start.
            const qsizetype next = scan.start + 1;
            restart(scan, next);
            return result(NextJpeg::Status::cut_short, next);
        }
        if (const qsizetype cut = cut_at(buffer, boundary_marker, scan); cut >= 0) {
            restart(scan, cut);
            return result(NextJpeg::Status::cut_short, cut);
        }
        if (n - scan.start > max_camera_frame_bytes) {
            restart(scan, n);
            return result(NextJpeg::Status::too_large, n);
        }
        return result(NextJpeg::Status::need_more, scan.start);
    }
}

void rebase_scan(JpegScan& scan, qsizetype consumed) {
    if (scan.start >= 0)
        scan.start -= consumed;
    scan.pos -= consumed;
    scan.boundary_searched = std::max<qsizetype>(0, scan.boundary_searched - consumed);
}

QByteArray MjpegSplitter::next() {
    for (;;) {
        const NextJpeg r = next_jpeg(buffer_, boundary_, scan_);
        QByteArray picture;
        if (r.status == NextJpeg::Status::picture)
            picture = buffer_.mid(r.begin, r.end - r.begin);
        else if (r.status != NextJpeg::Status::need_more) {
            ++dropped_;
            last_dropped_ = r.status;
        }
        if (r.consumed > 0) {
            buffer_.remove(0, r.consumed);
            rebase_scan(scan_, r.consumed);
        }
        if (r.status == NextJpeg::Status::picture)
            return picture;
        if (r.status == NextJpeg::Status::need_more)
            return {};
    }
}

} // namespace tx
