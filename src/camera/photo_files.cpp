/*
 * Keeps the weighing photos under the data folder, one subfolder per month named yyyyMM. Each file
 * is named document_mode_camera, with an optional _copy before .jpg. photo_base_name writes that
 * name and photos_of parses it back, so the two must change together. A photo is written to a
 * temporary file, flushed and then renamed, so it appears under its final name only once complete.
 */
#include "camera/photo_files.h"

#include "camera/camera_source.h"
#include "camera/mjpeg_splitter.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace tx {

namespace {

constexpr int max_document_chars = 80;
// More photos of one step than this is no camera's doing.
constexpr int max_copies = 99;

QString photo_root(const QString& data_folder) {
    return data_folder + QString::fromUtf16(photo_folder_name);
}

// Consecutive months differ by one across a year's end, so m / 12 and m % 12 + 1 give back the
// year and month.
int month_index(QDate day) {
    return day.year() * 12 + day.month() - 1;
}

// The place of a mode among the steps of a visit.
int step_order(int mode) {
    switch (mode) {
    case 1:
        return 0; // initial
    case 10:
        return 1; // intermediate
    default:
        return 2; // final, single
    }
}

bool flush_to_disk(QFile& file) {
    if (!file.flush())
        return false;
#ifdef Q_OS_UNIX
    // fsync gets the bytes to disk before the rename; elsewhere only Qt's flush is done.
    return ::fsync(file.handle()) == 0;
#else
    return true;
#endif
}

} // namespace

QString file_safe_document(const QString& document) {
    QString safe;
    safe.reserve(std::min<qsizetype>(document.size(), max_document_chars));
    // Any character other than a letter or digit becomes '-', so "WZ/12 A" becomes "WZ-12-A".
    // Underscores are replaced too, so the document part never holds the field separator.
    for (const QChar c : document.left(max_document_chars))
        safe += c.isLetterOrNumber() ? c : u'-';
    return safe.isEmpty() ? QStringLiteral("-") : safe;
}

QString photo_month_folder(const QString& data_folder, QDate day) {
    return photo_root(data_folder) + u'/' + day.toString(QStringLiteral("yyyyMM"));
}

QString capture_photo_document(const QDateTime& wall_time) {
    return QStringLiteral("auto-") + wall_time.toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

QString photo_base_name(const QString& document, int mode, int camera) {
    return QStringLiteral("%1_%2_%3").arg(file_safe_document(document)).arg(mode).arg(camera);
}

QList<StoredPhoto> photos_of(const QString& data_folder, const QString& document, QDate first, QDate last) {
    QList<StoredPhoto> photos;
    if (!first.isValid() || !last.isValid())
        return photos;
    const QString prefix = file_safe_document(document) + u'_';
    // After the document prefix come the mode, a single-digit camera and an optional copy number,
    // which counts as 1 when missing.
    static const QRegularExpression rest(QStringLiteral("^(\\d+)_(\\d)(?:_(\\d+))?\\.jpg$"));
    for (int m = month_index(first); m <= month_index(last); ++m) {
        const QDir dir(photo_month_folder(data_folder, QDate(m / 12, m % 12 + 1, 1)));
        for (const QString& name : dir.entryList({prefix + QStringLiteral("*.jpg")}, QDir::Files, QDir::Name)) {
            const auto match = rest.match(QStringView(name).mid(prefix.size()));
            if (!match.hasMatch())
                continue;
            photos << StoredPhoto{dir.filePath(name), match.captured(1).toInt(), match.captured(2).toInt(),
                                  match.hasCaptured(3) ? match.captured(3).toInt() : 1};
        }
    }
    // The sort is stable, so entries with the same step, copy and camera keep QDir's name order.
    // Modes other than 1 and 10 all sort last.
    std::ranges::stable_sort(photos, [](const StoredPhoto& a, const StoredPhoto& b) {
        return std::tuple(step_order(a.mode), a.copy, a.camera) < std::tuple(step_order(b.mode), b.copy, b.camera);
    });
    return photos;
}

QString photo_caption(const StoredPhoto& photo) {
    QString step;
    switch (photo.mode) {
    case 0:
        step = QStringLiteral("Autozapis");
        break;
    case 1:
        step = QStringLiteral("Ważenie początkowe");
        break;
    case 2:
        step = QStringLiteral("Ważenie końcowe");
        break;
    case 4:
        step = QStringLiteral("Ważenie pojedyncze");
        break;
    case 10:
        step = QStringLiteral("Ważenie pośrednie");
        break;
    default:
        step = QStringLiteral("Ważenie");
    }
    QString caption = step + QStringLiteral(", kamera %1").arg(photo.camera);
    if (photo.copy > 1)
        caption += QStringLiteral(" (%1)").arg(photo.copy);
    return caption;
}

QImage read_photo(const QString& path, QSize box) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > max_camera_frame_bytes)
        return {};
    return decode_fitted(file.readAll(), box);
}

WrittenPhoto write_new_photo(const QString& folder, const QString& base, const QByteArray& jpeg) {
    if (!QDir().mkpath(folder))
        return {{}, QStringLiteral("nie można utworzyć folderu %1").arg(folder)};
    QFile temp(folder + u'/' + base + QStringLiteral(".jpg.tmp"));
    // Another station may be writing the same step's photo: the temporary
    // name must be its own.
    for (int n = 2; temp.exists() && n < 1000; ++n)
        temp.setFileName(folder + u'/' + base + QStringLiteral(".%1.jpg.tmp").arg(n));
    // NewOnly makes the open fail rather than share a file that another writer created after the
    // check.
    if (!temp.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return {{}, temp.errorString()};
    if (temp.write(jpeg) != jpeg.size() || !flush_to_disk(temp)) {
        const QString error = temp.errorString();
        temp.close();
        temp.remove();
        return {{}, error.isEmpty() ? QStringLiteral("zapis przerwany") : error};
    }
    temp.close();
    // A rename that never replaces: the first free name wins.
    for (int copy = 1; copy <= max_copies; ++copy) {
        const QString name = folder + u'/' + base + (copy == 1 ? QString() : QStringLiteral("_%1").arg(copy)) +
                             QStringLiteral(".jpg");
        if (!QFile::exists(name) && temp.rename(name))
            return {name, {}};
    }
    // After 99 taken names the temporary file is removed and nothing is stored.
    temp.remove();
    return {{}, QStringLiteral("zbyt wiele zdjęć %1").arg(base)};
}

int remove_old_photos(const QString& data_folder, QDate today, int months) {
    if (months <= 0)
        return 0;
    static const QRegularExpression month_name(QStringLiteral("^(\\d{4})(\\d{2})$"));
    QDir root(photo_root(data_folder));
    int removed = 0;
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const auto match = month_name.match(name);
        const QDate month(match.captured(1).toInt(), match.captured(2).toInt(), 1);
        if (!match.hasMatch() || !month.isValid())
            continue; // not a folder the program made
        // Example with months 3: a folder four months before today's month is removed, while one
        // three months before is kept. Only folders removed entirely are counted.
        if (month_index(today) - month_index(month) > months && QDir(root.filePath(name)).removeRecursively())
            ++removed;
    }
    return removed;
}

} // namespace tx
