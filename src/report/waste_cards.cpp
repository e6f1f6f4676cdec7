/*
 * Builds waste record cards and waste transfer cards and writes them through a spreadsheet engine
 * onto copies of a form file. Weighings are read per month file, with part rows replacing their
 * weighing, and summed into received and issued Flow totals; record_card and transfer_card turn
 * them into a CardContent, a list of rows to insert and cell values, which fill_form applies to
 * the opened form and saves under a path built by safe_path_part and checked by lies_inside.
 * Transfer cards also read and extend a per-year numbering file, reusing the number stored for the
 * same month, client and material. Each generate function asks the engine to hold .xls saves,
 * fills every ticked row, then writes the held files in one step, collecting paths and messages in
 * a CardRun that report_card_run shows.
 */
#include "report/waste_cards.h"

#include "core/data_file.h"
#include "core/data_folder.h"
#include "core/text_util.h"
#include "report/cell_ref.h"
#include "report/report_rules.h"
#include "core/dialogs.h"
#include "ui/spreadsheet.h"
#include "weighing/record_units.h"
#include "weighing/weighing_files.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>

namespace tx::report {

namespace {

// Written beside each non-zero monthly quantity of a record card, in J or R.
const QString by_attachment = QStringLiteral("wg. załącznika");

// Only issues and receipts enter flows, client lists and transfer cards; weighings of any other
// kind are ignored everywhere in this file.
bool counted(const w_record& r) {
    return r.kind == kind_issue || r.kind == kind_receipt;
}

// Takes the field through a pointer to member, so one loop serves address, identifier, carrier and
// material name; the first weighing with a non-empty value wins, and an empty string comes back
// when none has one.
QString first_non_empty(const std::vector<const w_record*>& records, QString w_record::*field) {
    for (const w_record* r : records)
        if (!(r->*field).isEmpty())
            return r->*field;
    return {};
}

// QStringList::value gives an empty string past the end, so a holder with fewer than three lines
// leaves the missing cells empty instead of failing.
QString holder_line(const QStringList& holder, int i) {
    return holder.value(i);
}

} // namespace

// A linear search that returns the first cell with that reference, so if a reference were pushed
// twice, the earlier value is the one reported.
QVariant CardContent::at(const QString& ref) const {
    for (const CardCell& c : cells)
        if (c.ref == ref)
            return c.value;
    return {};
}

// All rows are inserted before any cell is written, because the cell references already count the
// inserted rows. A failed insert returns false with nothing written; a reference that does not
// parse is skipped silently.
bool write_card(ui::Spreadsheet& sheet, const CardContent& card) {
    for (int row : card.inserted_rows)
        if (!sheet.insert_row(row))
            return false;
    for (const CardCell& c : card.cells) {
        const auto pos = parse_cell_name(c.ref);
        if (!pos)
            continue;
        // Only a double becomes a number cell, which is why the card builders wrap years and card
        // numbers in double(); any other type is written as text.
        if (c.value.typeId() == QMetaType::Double)
            sheet.set_number(pos->row, pos->column, c.value.toDouble());
        else
            sheet.set_text(pos->row, pos->column, c.value.toString());
    }
    return true;
}

// With masses in kilograms the value is divided by 1000, e.g. 2500 kg shows as 2.5; masses already
// in tonnes pass through unchanged.
double card_quantity(double mass, bool masses_in_tonnes) {
    return masses_in_tonnes ? mass : mass / 1000.0;
}

QString replace_path_chars(const QString& text) {
    static const QString forbidden = QStringLiteral("!/\\?><,':\"");
    QString out = text;
    for (QChar& c : out)
        if (forbidden.contains(c))
            c = u'@';
    return out;
}

// For example "  .con.txt " loses its leading and trailing blanks and dots to become "con.txt";
// the part before the first dot, upper-cased, is "CON", so the result is "_con.txt".
QString safe_path_part(const QString& text, const QString& fallback) {
    QString out = replace_path_chars(text);
    for (QChar& c : out)
        if (c.unicode() < 0x20 || c == u'*' || c == u'|' || c.unicode() == 0x7f)
            c = u'@';
    // Stripping works on indices and cuts once at the end, so a name made only of dots and blanks
    // ends empty and yields the fallback.
    int begin = 0, end = int(out.size());
    auto strip = [](QChar c) { return c == u'.' || c.isSpace(); };
    while (begin < end && strip(out[begin]))
        ++begin;
    while (end > begin && strip(out[end - 1]))
        --end;
    out = out.mid(begin, end - begin);
    if (out.isEmpty())
        return fallback;
    // Windows keeps these names for devices, with any extension.
    static const QSet<QString> reserved = [] {
        QSet<QString> s{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                        QStringLiteral("NUL")};
        for (int i = 1; i <= 9; ++i)
            s << QStringLiteral("COM%1").arg(i) << QStringLiteral("LPT%1").arg(i);
        return s;
    }();
    if (reserved.contains(out.section(u'.', 0, 0).trimmed().toUpper()))
        out.prepend(u'_');
    return out;
}

// Both sides are made absolute and cleaned, so ".." steps are resolved before comparing: with
// folder "/a/b", the path "../c" becomes "/a/c" and is rejected. A relative path is taken against
// the folder; the folder itself fails the length test.
bool lies_inside(const QString& folder, const QString& path) {
    const QString base = QDir::cleanPath(QDir(folder).absolutePath());
    const QString target = QDir::cleanPath(QDir(folder).absoluteFilePath(path));
    return target.startsWith(base + u'/') && target.size() > base.size() + 1;
}

// The .xlsx name is built by cutting the last four characters, ".xls", from the form name and
// adding ".xlsx".
QString form_file(const QString& xls_form, bool legacy_xls) {
    if (legacy_xls)
        return xls_form;
    return xls_form.left(xls_form.size() - 4) + QStringLiteral(".xlsx");
}

QString record_card_file_name(int year, const QString& material_code, const QString& extension) {
    return safe_path_part(QStringLiteral("KEO_%1_").arg(year) + material_code + u'.' + extension,
                          QStringLiteral("KEO"));
}

QString transfer_card_file_name(bool aggregated, int year, int month, const QString& client_code,
                                const QString& material_code, const QString& extension) {
    const QString stem = aggregated ? QStringLiteral("KPOz_") : QStringLiteral("KPO_");
    return safe_path_part(stem + QStringLiteral("%1-%2_").arg(year).arg(month) + client_code + u'_' +
                              material_code + u'.' + extension,
                          QStringLiteral("KPO"));
}

// A missing month file gives an empty list rather than nullopt, so a year with months not yet
// recorded still sums as zero for them. The limit is checked before each line and again before
// each part row, so a weighing split into parts can be cut off midway.
std::optional<std::vector<w_record>> load_month_weighings(const DataFolder& data, int year, int month,
                                                          int limit, const UnitHistory& units) {
    std::vector<w_record> out;
    const QString file = month_file_name(data, QDate(year, month, 1));
    if (!QFileInfo::exists(file))
        return out;
    const auto lines = read_lines(file);
    if (!lines)
        return std::nullopt;
    const MonthParts parts(file);
    for (const QString& line : *lines) {
        if (int(out.size()) >= limit)
            break;
        // Empty lines and lines that do not parse as weighings are skipped without error.
        const auto rec = line.isEmpty() ? std::nullopt : parse_w_record(line);
        if (!rec)
            continue;
        // A weighing that has part rows is replaced by those parts; parts that fail to parse are
        // dropped, and the weighing itself is never added in that case.
        const QStringList* part_lines = parts.of(*rec);
        if (!part_lines) {
            out.push_back(shown_now(*rec, units));
            continue;
        }
        for (const QString& p : *part_lines)
            if (const auto part = parse_w_record(p); part && int(out.size()) < limit)
                out.push_back(shown_now(*part, units));
    }
    return out;
}

// The absolute net mass is added, so a negative net counts the same as a positive one.
void Flow::add(const w_record& r) {
    if (r.kind == kind_issue)
        issued += std::abs(r.weight_net);
    else if (r.kind == kind_receipt)
        received += std::abs(r.weight_net);
}

// Reads all twelve months without a limit; the first unreadable month stops the whole year, and
// its file name is reported through `unreadable` when the caller passed one.
std::optional<QHash<QString, MonthFlows>> year_flows(const DataFolder& data, int year, QString* unreadable,
                                                     const UnitHistory& units) {
    QHash<QString, MonthFlows> flows;
    for (int m = 1; m <= 12; ++m) {
        const auto month = load_month_weighings(data, year, m, std::numeric_limits<int>::max(), units);
        if (!month) {
            if (unreadable)
                *unreadable = month_file_name(data, QDate(year, m, 1));
            return std::nullopt;
        }
        for (const w_record& r : *month)
            if (counted(r))
                flows[r.material_name][size_t(m - 1)].add(r);
    }
    return flows;
}

// A material with no weighings gets the zero flows from the caller and so a card with only the
// header cells.
CardContent record_card(const RecordCardInput& in, const MonthFlows& flows) {
    CardContent card;
    auto& c = card.cells;
    c.push_back({QStringLiteral("U3"), double(in.year)});
    c.push_back({QStringLiteral("P3"), in.material_code + u'/' + QString::number(in.year)});
    c.push_back({QStringLiteral("I6"), in.material_code});
    c.push_back({QStringLiteral("I7"), in.material_name});
    c.push_back({QStringLiteral("G9"), in.holder.join(u'\n')});
    for (int m = 1; m <= 12; ++m) {
        // Month m fills row 21 + m, so January is row 22 and December row 33.
        const QString row = QString::number(21 + m);
        const Flow& f = flows[size_t(m - 1)];
        // Exact comparison with zero: a month is left blank only when nothing was received.
        if (f.received != 0) {
            c.push_back({u'H' + row, card_quantity(f.received, in.masses_in_tonnes)});
            c.push_back({u'J' + row, by_attachment});
        }
        if (f.issued != 0) {
            c.push_back({u'P' + row, card_quantity(f.issued, in.masses_in_tonnes)});
            c.push_back({u'R' + row, by_attachment});
        }
        if (f.received != 0 || f.issued != 0)
            c.push_back({u'T' + row, in.operator_name});
    }
    return card;
}

// A search of one or two characters is ignored and every client is listed.
std::vector<ClientRow> month_clients(const std::vector<w_record>& month, const QString& upper_search) {
    const bool searching = upper_search.size() > 2;
    std::vector<ClientRow> rows;
    QSet<QString> seen;
    for (const w_record& r : month) {
        // A client code is kept from its first weighing that passes the search; later weighings of
        // the same code are skipped even if their names differ.
        if (!counted(r) || seen.contains(r.client_code))
            continue;
        if (searching && !upper_pl(r.client_code).contains(upper_search) &&
            !upper_pl(r.client_shortname).contains(upper_search) &&
            !upper_pl(r.client_name).contains(upper_search))
            continue;
        seen.insert(r.client_code);
        rows.push_back({r.client_code, r.client_shortname, r.client_name});
    }
    // The stable sort keeps clients with equal names, ignoring case, in their order of first
    // appearance in the month.
    std::stable_sort(rows.begin(), rows.end(), [](const ClientRow& a, const ClientRow& b) {
        return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
    });
    return rows;
}

QStringList client_materials(const std::vector<w_record>& month, const QString& client_code) {
    QStringList codes;
    for (const w_record& r : month)
        if (counted(r) && r.client_code == client_code && !codes.contains(r.material_code))
            codes << r.material_code;
    return codes;
}

// Collects pointers into `month`, so the vector must outlive this call; the card sums only the
// issues and receipts of this client and material.
CardContent transfer_card(const std::vector<w_record>& month, const TransferCardInput& in) {
    std::vector<const w_record*> mine;
    for (const w_record& r : month)
        if (counted(r) && r.client_code == in.client.code && r.material_code == in.material_code)
            mine.push_back(&r);

    CardContent card;
    auto& c = card.cells;
    auto quantity = [&](const Flow& f) {
        // The larger side; a tie counts as received.
        return card_quantity(f.issued > f.received ? f.issued : f.received, in.masses_in_tonnes);
    };
    // The total decides the aggregated quantity and which side of the card the holder takes.
    Flow total;
    for (const w_record* r : mine)
        total.add(*r);

    if (in.aggregated) {
        c.push_back({QStringLiteral("L18"), quantity(total)});
        c.push_back(
            {QStringLiteral("D18"), QStringLiteral("%1-%2").arg(in.year).arg(in.month, 2, 10, QChar(u'0'))});
        c.push_back({QStringLiteral("Q18"), QStringLiteral("<różne>")});
    } else {
        // Vehicles are the distinct registries in order of first appearance; each gets its own
        // row.
        QStringList vehicles;
        for (const w_record* r : mine)
            if (!vehicles.contains(r->registry))
                vehicles << r->registry;
        for (int i = 0; i < vehicles.size(); ++i) {
            const QString row = QString::number(18 + i);
            // The first vehicle uses the form's row 18; each further one inserts a row at 18 + i
            // first, so three vehicles insert rows 19 and 20 and fill rows 18 to 20.
            if (i > 0)
                card.inserted_rows.push_back(18 + i);
            Flow f;
            int count = 0;
            const w_record* last = nullptr;
            for (const w_record* r : mine) {
                if (r->registry != vehicles[i])
                    continue;
                f.add(*r);
                ++count;
                last = r;
            }
            c.push_back({u'L' + row, quantity(f)});
            // A vehicle with a single weighing shows that weighing's exit date; with several it
            // shows year and month without padding, e.g. "-3" for March.
            c.push_back({u'D' + row, count == 1 ? last->time_out.toString(QStringLiteral("yyyy-MM-dd"))
                                                : QStringLiteral("%1-%2").arg(in.year).arg(in.month)});
            c.push_back({u'Q' + row, vehicles[i]});
        }
    }

    const QString client_address = first_non_empty(mine, &w_record::client_address);
    const QString client_regon = first_non_empty(mine, &w_record::client_regon);
    // The holder lines are name, address and identifier, matching the client's name, address and
    // identifier below, so the two triples can swap sides.
    const std::array<QString, 3> holder{holder_line(in.holder, 0), holder_line(in.holder, 1),
                                        holder_line(in.holder, 2)};
    const std::array<QString, 3> client{in.client.name, client_address, client_regon};
    // When more was issued than received the holder is the sender on the left; on a tie, or when
    // only receipts exist, the client takes the left side.
    const bool holder_sends = total.issued > total.received;
    const auto& left = holder_sends ? holder : client;
    const auto& right = holder_sends ? client : holder;
    c.push_back({QStringLiteral("A7"), left[0]});
    c.push_back({QStringLiteral("A9"), left[1]});
    c.push_back({QStringLiteral("F11"), left[2]});
    c.push_back({QStringLiteral("P7"), right[0]});
    c.push_back({QStringLiteral("P9"), right[1]});
    c.push_back({QStringLiteral("T11"), right[2]});
    c.push_back({QStringLiteral("I7"), first_non_empty(mine, &w_record::transport_name)});
    c.push_back({QStringLiteral("I9"), first_non_empty(mine, &w_record::transport_address)});
    c.push_back({QStringLiteral("M11"), first_non_empty(mine, &w_record::transport_regon)});
    c.push_back({QStringLiteral("D16"), in.material_code});
    c.push_back({QStringLiteral("L16"), first_non_empty(mine, &w_record::material_name)});
    c.push_back({QStringLiteral("P3"), double(in.number)});
    c.push_back({QStringLiteral("U3"), double(in.year)});
    return card;
}

QString numbering_file(const DataFolder& data, int year) {
    return data.file(QString::number(year) + QStringLiteral("_kpo_num.txt"));
}

// Takes the largest number of the client across every month and material in the file, so numbers
// run on per client through the year. A number field that does not parse counts as 0, and a
// missing file gives 1.
int next_card_number(const QString& numbering_path, const QString& client_code) {
    int largest = 0;
    for (const QString& line : read_lines_or_empty(numbering_path))
        if (get_field(line, 1) == client_code)
            largest = std::max(largest, get_field(line, 3).toInt());
    return largest + 1;
}

// Only a line whose number parses is matched, so a damaged line is passed over and a later line
// for the same key can still be found.
std::optional<int> stored_card_number(const QString& numbering_path, int month, const QString& client_code,
                                      const QString& material_code) {
    for (const QString& line : read_lines_or_empty(numbering_path)) {
        bool ok = false;
        const int number = get_field(line, 3).toInt(&ok);
        if (ok && get_field(line, 0).toInt() == month && get_field(line, 1) == client_code &&
            get_field(line, 2) == material_code)
            return number;
    }
    return std::nullopt;
}

// All surviving lines are kept in order and the new line is appended, so the file is rewritten in
// full each time. An existing file that cannot be read returns 30 and writes nothing; empty lines
// are dropped on the way.
int write_card_number(const QString& numbering_path, int month, const QString& client_code,
                      const QString& third, int number, NumberingMode mode) {
    QStringList lines;
    if (QFileInfo::exists(numbering_path)) {
        const auto old = read_lines(numbering_path);
        if (!old)
            return 30;
        for (const QString& line : *old) {
            if (line.isEmpty())
                continue;
            const int m = get_field(line, 0).toInt();
            const bool same_client = get_field(line, 1) == client_code;
            // Replace drops only the exact month, client and third-field line; renumber drops the
            // client's lines of this month and every later month, e.g. month 5 drops months 5 to
            // 12.
            const bool dropped = mode == NumberingMode::replace
                                     ? same_client && m == month && get_field(line, 2) == third
                                     : same_client && m >= month;
            if (!dropped)
                lines << line;
        }
    }
    // Fields are joined by tabs in the order month, client, third field, number, the order
    // get_field reads them back in.
    lines << QStringList{QString::number(month), client_code, third, QString::number(number)}.join(u'\t');
    switch (write_lines_atomic_step(numbering_path, lines)) {
    case AtomicWriteStep::Done:
        return 0;
    case AtomicWriteStep::Copy:
        return 30;
    case AtomicWriteStep::Replace:
        return 31;
    }
    // Reached only if the step takes a value outside the three cases; treated as a failed copy.
    return 30;
}

namespace {

// Opens the form, fills it and saves it under `path`; the engine writes the
// whole file beside it before it replaces an existing card. `form_failed`:
// the form cannot be read or filled (the engine's error() says why).
enum class CardWrite { done, form_failed, save_failed };
CardWrite fill_form(ui::Spreadsheet& book, const QString& form, const QString& path,
                    const CardContent& card) {
    // A failure to open the form and a failure to insert rows both count as form_failed, whose
    // reason comes from the engine.
    if (!book.open(form) || !write_card(book, card))
        return CardWrite::form_failed;
    return book.save_as(path) ? CardWrite::done : CardWrite::save_failed;
}

QString write_error(const QString& path) {
    return QStringLiteral("Błąd zapisu do pliku: ") + QDir::toNativeSeparators(path);
}
QString create_error(const QString& path) {
    return QStringLiteral("Błąd podczas tworzenia pliku: ") + QDir::toNativeSeparators(path);
}

// Reports one less than the share of rows already passed and never below zero, e.g. row 2 of 4
// gives 49; no rows gives 0.
int percent(size_t index, size_t count) {
    return count == 0 ? 0 : std::max(0, int(index * 100 / count) - 1);
}

// A run of .xls cards is filled first (a fifth of the bar) and then
// converted in one go, the bar moving with each file converted.
constexpr int fill_share_of_xls = 20;

// For xlsx the caller's callback passes through; for xls the fill phase is squeezed into the first
// fifth, so 50 becomes 10.
std::function<void(int)> fill_progress(const std::function<void(int)>& progress, const QString& extension) {
    if (!progress || extension != u"xls")
        return progress;
    return [progress](int percent) { progress(percent * fill_share_of_xls / 100); };
}

// The held .xls cards written in one conversion; a card that could not be
// is no longer among those written, and the run counts as stopped.
void write_held_cards(ui::Spreadsheet& book, CardRun& run, const std::function<void(int)>& progress) {
    // The conversion phase fills the rest up to 99, e.g. one file done of two gives 20 + 79 / 2 =
    // 59 in integer arithmetic.
    const auto failed = book.write_held_saves([&](int done, int total) {
        if (progress)
            progress(fill_share_of_xls + (99 - fill_share_of_xls) * done / total);
    });
    for (const auto& f : failed) {
        // The engine's reason, when given, follows the path on a new line.
        run.errors << write_error(f.path) + (f.error.isEmpty() ? QString() : u'\r' + f.error);
        run.written.removeAll(f.path);
        run.stopped = true;
    }
}

// An unreadable month stops before any card is made. A path outside the chosen folder is reported
// and skipped without stopping, but a form or save failure ends the run, since every following
// card would use the same form or folder.
CardRun fill_record_cards(const DataFolder& data, const RecordCardJob& job, ui::Spreadsheet& book,
                          const std::function<void(int)>& progress) {
    CardRun run;
    QString unreadable;
    const auto flows = year_flows(data, job.year, &unreadable, job.units);
    if (!flows) {
        run.errors << QStringLiteral("Błąd odczytu pliku: ") + QDir::toNativeSeparators(unreadable);
        run.stopped = true;
        return run;
    }
    const MonthFlows none{};
    for (size_t i = 0; i < job.materials.size(); ++i) {
        // Progress is reported for every list row, ticked or not, so the bar moves evenly over the
        // whole list.
        if (progress)
            progress(percent(i, job.materials.size()));
        const auto& m = job.materials[i];
        if (!m.ticked)
            continue;
        const QString path =
            QDir(job.folder).filePath(record_card_file_name(job.year, m.code, job.extension));
        if (!lies_inside(job.folder, path)) {
            run.errors << create_error(path);
            continue;
        }
        RecordCardInput in{job.year, m.code, m.name, job.holder, job.operator_name, job.masses_in_tonnes};
        const CardContent card = record_card(in, flows->value(m.name, none));
        switch (fill_form(book, job.form, path, card)) {
        case CardWrite::form_failed:
            // Every card comes from the same form: the engine's reason names it.
            run.errors << book.error();
            run.stopped = true;
            return run;
        case CardWrite::save_failed:
            run.errors << write_error(path);
            run.stopped = true;
            return run;
        case CardWrite::done:
            break;
        }
        run.written << path;
    }
    return run;
}

CardRun fill_transfer_cards(const std::vector<w_record>& month, const TransferCardJob& job,
                            ui::Spreadsheet& book, const std::function<void(int)>& progress) {
    CardRun run;
    for (size_t i = 0; i < job.clients.size(); ++i) {
        if (progress)
            progress(percent(i, job.clients.size()));
        const auto& client = job.clients[i];
        if (!client.ticked)
            continue;
        // The client folder is named after the client's name, falling back to the cleaned code and
        // then to "klient" when both clean to nothing.
        const QString folder =
            QDir(job.folder)
                .filePath(safe_path_part(client.row.name,
                                         safe_path_part(client.row.code, QStringLiteral("klient"))));
        for (const QString& material : client_materials(month, client.row.code)) {
            const QString path = QDir(folder).filePath(transfer_card_file_name(
                job.aggregated, job.year, job.month, client.row.code, material, job.extension));
            // The folder is created only after the path has been checked, so a name that would
            // leave the chosen folder creates nothing.
            if (!lies_inside(job.folder, path) || !QDir().mkpath(folder)) {
                run.errors << create_error(path);
                continue;
            }
            // A card already numbered for this month, client and material keeps its number;
            // otherwise the client's next number is used.
            const auto stored = stored_card_number(job.numbering_path, job.month, client.row.code, material);
            const int number = stored ? *stored : next_card_number(job.numbering_path, client.row.code);
            TransferCardInput in{job.year,       job.month,  client.row, material,
                                 job.aggregated, job.holder, number,     job.masses_in_tonnes};
            switch (fill_form(book, job.form, path, transfer_card(month, in))) {
            case CardWrite::form_failed:
                run.errors << book.error();
                run.stopped = true;
                return run;
            case CardWrite::save_failed:
                run.errors << write_error(path);
                run.stopped = true;
                return run;
            case CardWrite::done:
                break;
            }
            run.written << path;
            // A reused number is already in the file, so nothing is written for it.
            if (stored)
                continue;
            // A new number is recorded only after its card was saved; if the numbering file fails
            // the run stops, but the saved card stays in `written`.
            if (const int step = write_card_number(job.numbering_path, job.month, client.row.code, material,
                                                   number, NumberingMode::replace)) {
                run.errors << write_error_text(step);
                run.stopped = true;
                return run;
            }
        }
    }
    return run;
}

} // namespace

CardRun generate_record_cards(const DataFolder& data, const RecordCardJob& job, ui::Spreadsheet& book,
                              const std::function<void(int)>& progress) {
    // Saves of .xls cards are held during filling; write_held_cards runs even after a stopped
    // fill, so cards filled before the stop are still written.
    book.hold_legacy_saves();
    CardRun run = fill_record_cards(data, job, book, fill_progress(progress, job.extension));
    write_held_cards(book, run, progress);
    return run;
}

CardRun generate_transfer_cards(const std::vector<w_record>& month, const TransferCardJob& job,
                                ui::Spreadsheet& book, const std::function<void(int)>& progress) {
    book.hold_legacy_saves();
    CardRun run = fill_transfer_cards(month, job, book, fill_progress(progress, job.extension));
    write_held_cards(book, run, progress);
    return run;
}

// Every error is shown first. A finished run shows `done_text`; a stopped one lists the cards
// written before the stop, or nothing more when none were written.
void report_card_run(Dialogs& dialogs, const CardRun& run, const QString& done_text) {
    for (const QString& e : run.errors)
        dialogs.error(e);
    if (!run.stopped) {
        dialogs.information(done_text);
        return;
    }
    if (!run.written.isEmpty())
        dialogs.information(QStringLiteral("Zapisane karty:\r") + QDir::toNativeSeparators(run.written.join(u'\r')));
}

} // namespace tx::report
