// Cutting pictures out of MJPEG streams as cameras really send them: good
// multipart, odd boundaries, pictures with thumbnails inside, pieces of any
// size, and the faults that must not cost memory.

#include "camera/mjpeg_splitter.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace tx;

namespace {

QByteArray jpeg(QColor color, QSize size = {48, 32}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 80);
    return bytes;
}

// A picture carrying a whole smaller picture in an APP1 segment, as cameras
// put a thumbnail into their EXIF data: its end marker is not the picture's.
QByteArray jpeg_with_thumbnail() {
    const QByteArray main = jpeg(Qt::darkGreen, {64, 48});
    const QByteArray thumb = jpeg(Qt::red, {8, 8});
    const QByteArray payload = QByteArray("Exif\0\0", 6) + thumb;
    QByteArray app1("\xFF\xE1", 2);
    app1 += char((payload.size() + 2) >> 8);
    app1 += char((payload.size() + 2) & 0xFF);
    return main.left(2) + app1 + payload + main.mid(2);
}

QList<QByteArray> split(const QByteArray& stream, const QByteArray& boundary, int piece) {
    MjpegSplitter splitter(boundary);
    QList<QByteArray> pictures;
    for (qsizetype i = 0; i < stream.size(); i += piece) {
        splitter.append(QByteArrayView(stream).sliced(i, std::min<qsizetype>(piece, stream.size() - i)));
        for (QByteArray p = splitter.next(); !p.isEmpty(); p = splitter.next())
            pictures << p;
    }
    return pictures;
}

struct Layout {
    const char* name;
    QByteArray (*stream)(const QList<QByteArray>& pictures);
};

QByteArray standard(const QList<QByteArray>& pictures) {
    QByteArray s;
    for (const QByteArray& p : pictures)
        s += "--frame\r\nContent-Type: image/jpeg\r\nContent-Length: " + QByteArray::number(p.size()) + "\r\n\r\n" +
             p + "\r\n";
    return s;
}
QByteArray glued(const QList<QByteArray>& pictures) {
    QByteArray s;
    for (const QByteArray& p : pictures)
        s += "--frame" + p;
    return s;
}
QByteArray wrong_lengths(const QList<QByteArray>& pictures) {
    QByteArray s;
    for (const QByteArray& p : pictures)
        s += "\r\n--frame\nContent-type: image/jpeg\nContent-Length: 12\n\n" + p;
    return s;
}
QByteArray noise_between(const QList<QByteArray>& pictures) {
    QByteArray s;
    for (const QByteArray& p : pictures)
        s += "--frame\r\n\r\n" + QByteArray(333, 'z') + QByteArray("\xFF\x00\xFF", 3) + p + QByteArray(50, '\0');
    return s;
}

} // namespace

TEST(MjpegSplitter, FindsEveryPictureWhateverTheLayoutAndThePieces) {
    const QList<QByteArray> pictures = {jpeg(Qt::blue), jpeg_with_thumbnail(), jpeg(Qt::yellow, {640, 480})};
    const Layout layouts[] = {
        {"standard multipart", standard},
        {"boundary glued to the pictures", glued},
        {"wrong part lengths, LF only", wrong_lengths},
        {"noise between the parts", noise_between},
    };
    for (const Layout& layout : layouts) {
        const QByteArray stream = layout.stream(pictures);
        for (int piece : {1, 7, 700, int(stream.size())}) {
            SCOPED_TRACE(std::string(layout.name) + ", pieces of " + std::to_string(piece));
            const QList<QByteArray> found = split(stream, "frame", piece);
            ASSERT_EQ(found.size(), pictures.size());
            for (int i = 0; i < pictures.size(); ++i)
                EXPECT_EQ(found[i], pictures[i]) << "picture " << i;
        }
    }
}

TEST(MjpegSplitter, APictureCutShortIsDroppedAndTheNextOneKept) {
    const QByteArray whole = jpeg(Qt::cyan);
    const QByteArray picture = jpeg(Qt::magenta, {320, 240});
    // Cut in its tables or in its coded data, followed by the next part's
    // boundary or straight by the next picture.
    for (const qsizetype cut_at : {qsizetype(200), picture.size() / 2})
    for (const QByteArray& between : {QByteArray("\r\n--frame\r\n\r\n"), QByteArray()}) {
        SCOPED_TRACE(std::to_string(cut_at) + (between.isEmpty() ? ", next picture right after" : ", boundary after"));
        MjpegSplitter splitter("frame");
        splitter.append(picture.left(cut_at) + between + whole);
        EXPECT_EQ(splitter.next(), whole);
        EXPECT_EQ(splitter.dropped(), 1);
        EXPECT_EQ(splitter.last_dropped(), NextJpeg::Status::cut_short);
    }
}

TEST(MjpegSplitter, AnEndlessPictureOrEndlessNoiseKeepsMemoryBounded) {
    constexpr qsizetype chunk = 64 * 1024;
    struct Case {
        const char* name;
        QByteArray head;
        char filler;
    } cases[] = {
        // A scan header, then coded data that never ends.
        {"picture without an end", QByteArray("\xFF\xD8\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 12), '\x11'},
        {"no picture at all", QByteArray(), 'g'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MjpegSplitter splitter("frame");
        splitter.append(c.head);
        const QByteArray filler(chunk, c.filler);
        qsizetype most = 0;
        for (int i = 0; i < 3 * int(max_camera_frame_bytes / chunk); ++i) {
            splitter.append(filler);
            EXPECT_TRUE(splitter.next().isEmpty());
            most = std::max(most, splitter.buffered());
        }
        EXPECT_LE(most, max_camera_frame_bytes + chunk);
        // The stream recovers with the next good picture.
        const QByteArray good = jpeg(Qt::gray);
        splitter.append("\xFF\xD9--frame\r\n\r\n" + good);
        EXPECT_EQ(splitter.next(), good);
    }
}

TEST(MjpegSplitter, TheBoundaryIsTakenFromTheContentType) {
    const std::pair<const char*, const char*> cases[] = {
        {"multipart/x-mixed-replace; boundary=frame", "frame"},
        {"multipart/x-mixed-replace;boundary=--myboundary", "myboundary"},
        {"multipart/x-mixed-replace; boundary=\"--BoundaryString\"; charset=x", "BoundaryString"},
        {"Multipart/X-Mixed-Replace; BOUNDARY= ipcamera ", "ipcamera"},
        {"multipart/x-mixed-replace", ""},
        {"", ""},
    };
    for (const auto& [header, boundary] : cases)
        EXPECT_EQ(multipart_boundary(header), QByteArray(boundary)) << header;
}

TEST(MjpegSplitter, RandomBytesNeverCrashOrGiveAPictureThatIsNoJpeg) {
    auto* random = QRandomGenerator::global();
    const QByteArray good = jpeg(Qt::white);
    for (int round = 0; round < 50; ++round) {
        QByteArray noise(int(random->bounded(1, 5000)), '\0');
        for (char& b : noise)
            b = char(random->bounded(256));
        // Markers in the noise make it look like pictures begin and end.
        for (int i = 0; i + 1 < noise.size(); i += int(random->bounded(1, 200)))
            noise[i] = '\xFF';
        MjpegSplitter splitter("frame");
        splitter.append(noise + good);
        for (QByteArray p = splitter.next(); !p.isEmpty(); p = splitter.next()) {
            EXPECT_TRUE(p.startsWith("\xFF\xD8\xFF"));
            EXPECT_TRUE(p.endsWith("\xFF\xD9"));
        }
    }
}
