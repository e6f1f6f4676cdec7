#pragma once
// The weighings as the weight service hands them out: JSON (UTF-8) with every
// field of the record under its own name. Reads the data files only; runs on
// a worker thread (a lost network share may block a file call for long).

#include <QByteArray>
#include <QDate>
#include <QMap>
#include <QString>
#include <optional>

namespace tx {

struct DataFolder;
struct w_record;

namespace network {

// The longest range one request may ask for: it bounds the memory and the
// time one answer takes (about four month files).
inline constexpr int max_range_days = 92;

struct DateRange {
    QDate from;
    QDate to;
};

struct RangeReading {
    std::optional<DateRange> range;
    QString error; // when there is no range: why, for the 400 answer
};

// `from` and `to` (YYYY-MM-DD, both days counted) of the query.
RangeReading read_range(const QMap<QString, QString>& query);

// Appends the record as a JSON object.
void append_record_json(QByteArray& out, const w_record& r);

// The finished weighings whose final weighing lies in the range, from the
// month files, in file order: {"station","from","to","count","damaged","weighings":[...]}.
// Nothing when a month file exists but cannot be read.
std::optional<QByteArray> finished_weighings_json(const DataFolder& data, const QString& station,
                                                  const DateRange& range);

// The vehicles on site (plac.txt): {"station","count","damaged","weighings":[...]}.
std::optional<QByteArray> site_json(const DataFolder& data, const QString& station);

} // namespace network
} // namespace tx
