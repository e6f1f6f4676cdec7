#include "core/unit_history.h"

#include "core/data_file.h"
#include "core/data_folder.h"
#include "core/text_util.h"

#include <QTimeZone>
#include <algorithm>

namespace tx {

namespace {
// Times are compared as written (wall-clock values), whatever time spec the
// caller's value carries: records keep theirs in UTC, the clock gives local time.
QDateTime wall_clock(const QDateTime& t) {
    return QDateTime(t.date(), t.time(), QTimeZone::utc());
}
} // namespace

double convert_mass(double mass, bool from_mg, bool to_mg) {
    if (from_mg == to_mg)
        return mass;
    return to_mg ? mass / 1000.0 : mass * 1000.0;
}

double convert_unit_price(double price, bool from_mg, bool to_mg) {
    if (from_mg == to_mg)
        return price;
    return to_mg ? price * 1000.0 : price / 1000.0;
}

UnitHistory UnitHistory::from_lines(const QStringList& lines, bool mg_now) {
    UnitHistory h(mg_now);
    for (const QString& line : lines) {
        const auto at = parse_datetime(get_field(line, 0));
        const QString unit = get_field(line, 1).trimmed();
        if (!at || (unit != u"kg" && unit != u"Mg"))
            continue;
        h.switches_.push_back({wall_clock(*at), unit == u"Mg"});
    }
    // Appended in order by one station; stations whose clocks differ may not be.
    std::stable_sort(h.switches_.begin(), h.switches_.end(),
                     [](const Switch& a, const Switch& b) { return a.at < b.at; });
    return h;
}

UnitHistory UnitHistory::read(const DataFolder& data, bool mg_now) {
    return from_lines(read_lines_or_empty(data.file(QString::fromLatin1(unit_switches_file_name))), mg_now);
}

bool UnitHistory::stored_in_mg(const QDateTime& time) const {
    if (switches_.empty() || !time.isValid())
        return mg_now_;
    const QDateTime t = wall_clock(time);
    if (t >= switches_.back().at)
        return mg_now_;
    const auto after = std::upper_bound(switches_.begin(), switches_.end(), t,
                                        [](const QDateTime& v, const Switch& s) { return v < s.at; });
    if (after == switches_.begin())
        return !switches_.front().mg; // before the first switch: the unit it left
    return std::prev(after)->mg;
}

bool record_unit_switch(const DataFolder& data, const QDateTime& at, bool mg) {
    return append_line(data.file(QString::fromLatin1(unit_switches_file_name)),
                       format_datetime(at) + u'\t' + unit_name(mg));
}

} // namespace tx
