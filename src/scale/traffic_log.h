#pragma once
// The serial traffic shown in the technical panel (scale and card reader) and
// the optional file log `log.txt`.

#include <QDateTime>
#include <QObject>
#include <QStringList>

namespace tx {

struct DataFolder;

// Marks of a traffic line.
inline const QString mark_received = QStringLiteral(" << ");
inline const QString mark_sent = QStringLiteral(" >> ");
inline const QString mark_fault = QStringLiteral(" !! ");

// One memo's worth of lines. It is cleared once it holds more than 2000 lines,
// so a long run cannot fill the memory.
class TrafficLog : public QObject {
    Q_OBJECT
public:
    static constexpr int max_lines = 2000;
    using QObject::QObject;

    // Adds "07-04-09.005" + mark + text.
    void add(const QDateTime& now, const QString& mark, const QString& text);
    // The same with the time already formatted by time_text: the frames of
    // one read share it, so the clock is read and formatted once per read.
    void add(const QString& time_text, const QString& mark, const QString& text);
    static QString time_text(const QDateTime& now);
    const QStringList& lines() const { return lines_; }
    void clear();

signals:
    void cleared();
    void line_added(const QString& line);

private:
    QStringList lines_;
};

// Appends "2024-03-05 07:04" + number + TAB + text to `log.txt` of the data
// folder, creating it with its header line. Write errors are ignored: the file
// log is a diagnostic aid and must never stop the weighing.
void log_to_file(const DataFolder& data, const QDateTime& now, int number, const QString& text);

// The lines of the saved traffic file: the scale log and the card reader log
// under their headings.
QStringList saved_traffic_lines(const QStringList& scale_lines, const QStringList& card_lines);

} // namespace tx
