/*
 * Keeps an in-memory list of timestamped traffic lines and signals each added line and each
 * clearing so that views can mirror it; it also formats the file log and the saved traffic text.
 */
#include "scale/traffic_log.h"

#include "core/data_file.h"
#include "core/data_folder.h"

#include <QFileInfo>

namespace tx {

QString TrafficLog::time_text(const QDateTime& now) {
    return now.toString(QStringLiteral("HH-mm-ss.zzz"));
}

void TrafficLog::add(const QDateTime& now, const QString& mark, const QString& text) {
    add(time_text(now), mark, text);
}

void TrafficLog::add(const QString& time_text, const QString& mark, const QString& text) {
    // The check runs before appending, so the list grows to 2001 lines and the next add clears it
    // before its own line goes in.
    if (lines_.size() > max_lines)
        clear();
    QString line;
    line.reserve(time_text.size() + mark.size() + text.size());
    line.append(time_text).append(mark).append(text);
    lines_.append(line);
    emit line_added(line);
}

void TrafficLog::clear() {
    lines_.clear();
    emit cleared();
}

void log_to_file(const DataFolder& data, const QDateTime& now, int number, const QString& text) {
    QStringList lines;
    // The header is written only while the file is absent, so it heads the file once.
    if (!QFileInfo::exists(data.log))
        lines << QStringLiteral("hh:mm;ss,sss;gprotocol;strdisp");
    lines << now.toString(QStringLiteral("yyyy-MM-dd HH:mm")) + QString::number(number) + u'\t' + text;
    (void)append_lines(data.log, lines);
}

QStringList saved_traffic_lines(const QStringList& scale_lines, const QStringList& card_lines) {
    QStringList out;
    out.reserve(scale_lines.size() + card_lines.size() + 2);
    out << QStringLiteral("------ Waga ------ ") << scale_lines << QStringLiteral("------ Czytnik ------ ")
        << card_lines;
    return out;
}

} // namespace tx
