#pragma once
// The photos of the weighings under the data folder:
// zdjecia/<yyyyMM>/<document>_<mode>_<camera>.jpg, the document number made
// safe for a file name, the month and mode those of the weighing step. A
// photo is written once and never replaced: a second photo of the same step
// (another intermediate weighing of the visit) gets "_2", "_3", ... before
// ".jpg".

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

namespace tx {

inline constexpr const char16_t* photo_folder_name = u"zdjecia";

// The document number with every character that is not a letter or a digit
// turned into "-", at most 80 characters ("dw-12/2024" gives "dw-12-2024").
QString file_safe_document(const QString& document);

// <data folder>zdjecia/<yyyyMM> of the day.
QString photo_month_folder(const QString& data_folder, QDate day);

// What the photos of an automatic capture are filed under (mode 0): the
// capture's wall-clock time, "auto-20240305-070409". A weighing that takes the
// captured mass later gets copies of them, as the truck stood on the scale then.
QString capture_photo_document(const QDateTime& wall_time);

// <document>_<mode>_<camera>, without the extension.
QString photo_base_name(const QString& document, int mode, int camera);

struct StoredPhoto {
    QString path;
    int mode = 0;
    int camera = 0;
    int copy = 1; // 1 for the first photo of the step, 2 for "_2", ...
};

// The photos of a document number in the month folders from `first` to
// `last` (both taken whole), in the order of the weighing steps (initial,
// intermediate, final or single), then by camera.
QList<StoredPhoto> photos_of(const QString& data_folder, const QString& document, QDate first, QDate last);

// "Ważenie początkowe, kamera 1" and the like.
QString photo_caption(const StoredPhoto& photo);
// A photo decoded to fit `box` (for a list, a page); null when unreadable.
QImage read_photo(const QString& path, QSize box);

struct WrittenPhoto {
    QString path;  // the file written, empty on failure
    QString error; // why it could not be written
};

// Writes `jpeg` as a new photo in `folder` (created when missing) under the
// first free name of `base`: the bytes go to a temporary file, are flushed
// to the disk and only then get their name, so a photo is whole or absent.
// A full disk leaves no file behind.
WrittenPhoto write_new_photo(const QString& folder, const QString& base, const QByteArray& jpeg);

// Removes the month folders of photos more than `months` whole months before
// the month of `today` (with 1, March's photos go in May); 0 keeps them all.
// Returns the number of folders removed.
int remove_old_photos(const QString& data_folder, QDate today, int months);

} // namespace tx
