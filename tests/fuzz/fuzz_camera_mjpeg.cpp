// An MJPEG stream as a camera (or anything answering at its address) sends it.
// Invariant: whatever arrives, in whatever pieces, the splitter keeps at most
// one capped picture and one piece buffered, every picture it hands on starts
// with the JPEG start marker, ends with the end marker and is within the cap,
// and the scan's offsets stay inside the buffer.

#include "camera/mjpeg_splitter.h"
#include "fuzz_support.h"

using namespace tx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    // The first byte chooses the piece size, the second the boundary the
    // header named (none, a short one, a usual one).
    const size_t piece = 1 + data[0] % 97 * 13;
    const char* boundaries[] = {"", "ab", "frame", "--myboundary"};
    MjpegSplitter splitter(boundaries[data[1] % 4]);
    const QByteArray input = fuzz::bytes(data + 2, size - 2);
    for (qsizetype at = 0; at < input.size(); at += qsizetype(piece)) {
        const qsizetype n = std::min<qsizetype>(qsizetype(piece), input.size() - at);
        splitter.append(QByteArrayView(input).sliced(at, n));
        for (QByteArray picture = splitter.next(); !picture.isEmpty(); picture = splitter.next()) {
            FUZZ_CHECK(picture.startsWith("\xFF\xD8\xFF"));
            FUZZ_CHECK(picture.endsWith("\xFF\xD9"));
            FUZZ_CHECK(picture.size() <= max_camera_frame_bytes);
        }
        FUZZ_CHECK(splitter.buffered() <= max_camera_frame_bytes + n);
    }
    // The pure function on the whole input at once: offsets stay inside.
    JpegScan scan;
    QByteArray buffer = input;
    for (int round = 0; round < 10000; ++round) {
        const NextJpeg r = next_jpeg(buffer, "frame", scan);
        FUZZ_CHECK(r.consumed >= 0 && r.consumed <= buffer.size());
        if (r.status == NextJpeg::Status::picture)
            FUZZ_CHECK(r.begin >= 0 && r.begin < r.end && r.end <= r.consumed);
        buffer.remove(0, r.consumed);
        rebase_scan(scan, r.consumed);
        FUZZ_CHECK(scan.pos >= 0 && scan.start <= scan.pos);
        if (r.status == NextJpeg::Status::need_more)
            break;
    }
    return 0;
}
