/*
 * Turns the weighing document dialog's fields into a w_record and writes it to the data files
 * according to the weighing context's mode. An initial weighing appends an on-site line, final and
 * single weighings append to the month file with their parts and axle lines, an intermediate
 * weighing splits off a part, and the two edits rewrite a line in place. WeighingStore::begin
 * resets the per-dialog state, and store then runs on each OK; once written_ is set, a repeated OK
 * only retries the vehicle catalogue. Every write runs inside under_lock, which holds the data
 * folder's lock, checks again that the document and any captured weight are still there, runs the
 * mode's steps, and then retries bookings that lost the lock and shows deferred errors. Most
 * StoreHooks skip their step when left empty, and a successful write is published as a station
 * event.
 */
#include "weighing/weighing_store.h"
#include "core/server_warning.h"

#include "catalog/material_store.h"
#include "catalog/vehicle_store.h"
#include "core/app_context.h"
#include "core/data_file.h"
#include "core/data_lock.h"
#include "core/text_util.h"
#include "weighing/doc_number.h"
#include "weighing/record_units.h"
#include "weighing/weighing_files.h"

#include <cmath>
#include <utility>

namespace tx {

namespace {

// Shown when the initial weighing's on-site line cannot be appended; vehicles_error and
// tares_error are shown when update_catalogue's vehicle or trailer-pair hook fails.
const QString site_append_error =
    QStringLiteral("Brak połączenia z bazą pojazdów na placu! Proszę spróbować ponownie za chwilę!");
const QString vehicles_error =
    QStringLiteral("Brak połączenia z bazą pojazdów! Proszę spróbować ponownie za chwilę!");
const QString tares_error =
    QStringLiteral("Brak połączenia z bazą tar pojazdów! Proszę spróbować ponownie za chwilę!");
// Material name given to a summary record that stands for several parts (see multi_part_summary).
const QString multi_name = QStringLiteral("<ważenie wielokrotne>");

// True for a text that is empty once its spaces are removed, e.g. "  ".
bool blank(const QString& s) {
    return remove_spaces(s).isEmpty();
}

// Parses after remove_spaces and to_local_decimal; nullopt when the text is not a number.
std::optional<double> number(const QString& s) {
    return to_number(to_local_decimal(remove_spaces(s)));
}

// Money and totals: an empty field (or one that is not a number) is "none".
double money_or_none(const QString& s) {
    // The "none" value is -1, which value_or_zero maps back to 0 when parts are summed, so an
    // unpriced part adds nothing to a total.
    return number(s).value_or(-1);
}

double value_or_zero(double v) {
    return v == -1 ? 0.0 : v;
}

// Drops exactly one line equal to each of `lines` (undoing an append that
// the next step could not complete).
bool drop_lines_once(const QString& path, QStringList lines) {
    // Each file line is kept unless it equals one still in `lines`; removeOne consumes the match,
    // so with two identical lines in the file and one in `lines`, only one of them goes. Returns
    // rewrite_lines' result.
    return rewrite_lines(path, [&](const QString& l) -> QStringList {
        if (lines.removeOne(l))
            return {};
        return {l};
    });
}

bool drop_line_once(const QString& path, const QString& line) {
    return drop_lines_once(path, {line});
}

} // namespace

// Paired with Outcome::gone, which makes the caller reload its lists.
QString document_gone_text() {
    return QStringLiteral("Tego ważenia nie ma już w pliku danych (mogło zostać zakończone lub usunięte na "
                          "innym stanowisku). Listy ważeń zostaną odświeżone.");
}

// capture_time is the capture's key, field 0 of its line in ctx_.data.auto_waga.
QString capture_gone_text(const QString& capture_time) {
    return QStringLiteral("Wybranego ważenia automatycznego z %1 nie ma już na liście (zostało wykorzystane "
                          "lub usunięte na innym stanowisku). Nic nie zapisano; proszę wybrać ważenie "
                          "ponownie albo ważyć masą bieżącą.")
        .arg(capture_time);
}

// Returned when a finished line of the visit is found but parse_w_record cannot read it.
QString document_damaged_text() {
    return QStringLiteral("Zapis tego ważenia w pliku danych jest uszkodzony i nie można go otworzyć. "
                          "Listy ważeń zostaną odświeżone.");
}

// Only final, edit-finished, single and intermediate modes are checked; the first two ("full")
// require codes as well as names, the others only names. Checks run registry, material, client,
// and the first missing field is returned with its message; a result with field none means nothing
// is missing. Example: mode_single with Blad_gdy_brak_klient set and an empty client_name yields
// client_name, while an empty client_code is not checked.
RequiredFieldError check_required_fields(const AppContext& ctx, int mode, const DocumentFields& f) {
    const AppSettings& s = ctx.settings;
    const bool full = mode == mode_final || mode == mode_edit_finished;
    const bool name_only = mode == mode_single || mode == mode_intermediate;
    if (!full && !name_only)
        return {};
    if (s.Blad_gdy_brak_nrrej && f.registry.isEmpty()) {
        // The intermediate weighing's text is not translated.
        const QString text = mode == mode_intermediate
                                 ? QStringLiteral("Numer rejestracyjny nie może być pusty!")
                                 : ctx.msg(u"M_FWEIGHT_REG_NUM_CANT_BE_EMPTY");
        return {DocField::registry, text};
    }
    // A final weighing in table layout takes its materials from the table, so the material fields
    // are not required then.
    if (s.Blad_gdy_brak_material && !(mode == mode_final && f.table_layout)) {
        if (full && f.material_code.isEmpty())
            return {DocField::material_code, ctx.msg(u"M_FWEIGHT_MAT_CODE_CANT_BE_EMPTY")};
        if (f.material_name.isEmpty())
            return {DocField::material_name, ctx.msg(u"M_FWEIGHT_MAT_NAME_CANT_BE_EMPTY")};
    }
    if (s.Blad_gdy_brak_klient) {
        if (full && f.client_code.isEmpty())
            return {DocField::client_code, ctx.msg(u"M_FWEIGHT_CLI_CODE_CANT_BE_EMPTY")};
        if (f.client_name.isEmpty())
            return {DocField::client_name, ctx.msg(u"M_FWEIGHT_CLI_NAME_CANT_BE_EMPTY")};
    }
    return {};
}

// Initial weighings and on-site edits are always kind_on_site; single weighings take their kind
// from the setting and the chosen weight type; all others from the direction text compared with
// the translated unloading and loading labels, Direction::none when it matches neither.
int document_kind(const AppContext& ctx, int mode, const DocumentFields& f, bool single) {
    if (mode == mode_initial || mode == mode_edit_site)
        return kind_on_site;
    if (mode == mode_single)
        return single_weighing_kind(ctx.settings.Rodzaj_wazenia_pojedynczego, f.weight_type_index);
    Direction d = Direction::none;
    if (f.direction == ctx.msg(u"M_FWEIGHT_UNLOADING"))
        d = Direction::receipt;
    else if (f.direction == ctx.msg(u"M_FWEIGHT_LOADING"))
        d = Direction::issue;
    return kind_of_direction(d, single);
}

// A setting value decides when its printout is made: in single mode any value but 3; in final mode
// 0 always, 1 only for receipts, 2 only for issues; in any other mode never. Example: value 1 with
// kind_issue in final mode gives false.
PrintChoice print_choice(const AppSettings& s, int mode, int kind) {
    auto shown = [&](int value) {
        if (mode == mode_single)
            return value != 3;
        if (mode != mode_final)
            return false;
        return value == 0 || (value == 1 && kind == kind_receipt) || (value == 2 && kind == kind_issue);
    };
    return {shown(s.Drukowanie_dok_wazenia), shown(s.Drukowanie_dok_wazenia_norvel)};
}

// Builds the line stored for a weighing made of several parts: the last part's record with the
// first part's entry time and mass, the multi-weighing name instead of a material, prices cleared
// and totals summed over the parts (a none total counts 0). Net is the in/out difference less the
// summed deductions: in 30000, out 12000, deductions 200 and 300 give 17500.
w_record multi_part_summary(const w_record& last_part, const QList<w_record>& parts) {
    w_record s = last_part;
    if (!parts.isEmpty()) {
        s.time_in = parts.front().time_in;
        s.weight_in = parts.front().weight_in;
    }
    s.material_code.clear();
    s.material_name = multi_name;
    s.price_net = 0;
    s.vat = QStringLiteral("0");
    s.price_gross = 0;
    s.total_price_net = s.total_vat = s.total_price_gross = s.weight_dirty = 0;
    for (const w_record& p : parts) {
        s.total_price_net += value_or_zero(p.total_price_net);
        s.total_vat += value_or_zero(p.total_vat);
        s.total_price_gross += value_or_zero(p.total_price_gross);
        s.weight_dirty += value_or_zero(p.weight_dirty);
    }
    s.weight_net = std::abs(s.weight_in - s.weight_out) - s.weight_dirty;
    return s;
}

// One part per table row, each starting where the previous one ended: a receipt subtracts the
// row's mass, any other kind adds it. Example: a receipt entering at 30000 with rows of 10000 and
// 8000 gives parts 30000→20000 and 20000→12000, nets 10000 and 8000. Unpriced rows get -1 unit
// prices.
QList<w_record> material_split_parts(const w_record& rec, const MaterialTable& table) {
    QList<w_record> parts;
    double running = rec.weight_in;
    for (const MaterialRow& row : table.rows()) {
        w_record p = rec;
        p.material_code = row.code;
        p.material_name = row.name;
        p.weight_in = running;
        running += rec.kind == kind_receipt ? -row.mass : row.mass;
        p.weight_out = running;
        p.weight_dirty = 0;
        p.weight_net = std::abs(p.weight_in - p.weight_out);
        p.total_price_net = row.total_net;
        p.total_vat = row.total_vat;
        p.total_price_gross = row.total_gross;
        p.price_net = row.priced ? row.price_net : -1;
        p.vat = row.vat;
        p.price_gross = row.priced ? row.price_gross : -1;
        cut_to_capacity(p);
        parts.append(p);
    }
    return parts;
}

// Binds the hooks to ctx's data files; report_error, print, finished_axles and
// server_warning_shown are left unset here, so store uses the dialogs fallback and skips printing,
// axles and the server check.
StoreHooks default_store_hooks(AppContext& ctx) {
    StoreHooks h;
    h.change_stock = [&ctx](const QString& name, double mass) {
        // A nonzero step of change_stock_in_file becomes its write error text; an empty text means
        // the stock was changed.
        const int step =
            change_stock_in_file(ctx.data.material, name, mass, ctx.settings.Ilosc_miejsc_dziesietnych);
        return step == 0 ? QString() : write_error_text(step);
    };
    h.find_material = [&ctx](const QString& code, const QString& name) {
        return find_material(ctx.data.material, code, name);
    };
    h.remember_vehicle = [&ctx](const vehicle_record& v) { return remember_vehicle(ctx.data.pojazdy, v); };
    h.remember_trailer_pair = [&ctx](const QString& r1, const QString& r2) {
        return remember_trailer_pair(ctx.data.pojazdy_tara, r1, r2);
    };
    // value(0) gives an empty rate when no VAT rates are loaded.
    h.first_vat = [&ctx] { return load_vat_rates(ctx.data.vat).rates.value(0); };
    return h;
}

WeighingStore::WeighingStore(AppContext& ctx, WeighingContext& wctx, StoreHooks hooks)
    : ctx_(ctx), wctx_(wctx), hooks_(std::move(hooks)) {}

// Called before each dialog run: forgets the previous run's state and remembers the document
// number shown now, which numbered compares against. `original` is the record before an edit, used
// only by store_edit_finished to correct the stock.
void WeighingStore::begin(std::optional<w_record> original) {
    original_ = std::move(original);
    required_ = nullptr;
    shown_number_ = ctx_.next_doc_number;
    written_ = false;
    record_ = w_record{};
    parts_.clear();
}

// Only single, final, intermediate and edit-finished modes get an exit time; single copies the
// entry time. A weight_out of "-" means no second weighing, so net is the entry mass. Unparsable
// masses become 0, unparsable money -1. A kind given in the fields wins; otherwise an
// edit-finished record with equal times is treated as a single weighing when the kind is derived.
w_record WeighingStore::assemble(const DocumentFields& f) const {
    const int mode = wctx_.weighing_mode;
    w_record r;
    r.weight_doc = f.weight_doc;
    r.time_in = parse_record_time(f.time_in).value_or(QDateTime());
    if (mode == mode_single)
        r.time_out = r.time_in;
    else if (mode == mode_final || mode == mode_intermediate || mode == mode_edit_finished)
        r.time_out = parse_record_time(f.time_out).value_or(QDateTime());
    r.weight_in = number(f.weight_in).value_or(0);
    if (f.weight_out.trimmed() == QStringLiteral("-")) {
        r.weight_out = 0;
        r.weight_net = r.weight_in;
    } else {
        r.weight_out = number(f.weight_out).value_or(0);
        r.weight_net = number(f.weight_net).value_or(0);
    }
    r.registry = f.registry;
    r.registry2 = f.registry2;
    r.driver = f.driver;
    r.client_code = f.client_code;
    r.client_shortname = f.client_shortname;
    r.client_name = f.client_name;
    r.client_address = f.client_address;
    r.client_nip = f.client_nip;
    r.client_regon = f.client_regon;
    r.material_code = f.material_code;
    r.material_name = f.material_name;
    r.transport_name = f.transport_name;
    r.transport_address = f.transport_address;
    r.transport_nip = f.transport_nip;
    r.transport_regon = f.transport_regon;
    r.info = f.info;
    r.city = f.city;
    r.box_name = f.box_name;
    r.operator_name = f.operator_name;
    r.vat = f.vat;
    r.update_info = f.update_info;
    r.price_net = money_or_none(f.price_net);
    r.price_gross = money_or_none(f.price_gross);
    r.total_price_net = money_or_none(f.total_price_net);
    r.total_vat = money_or_none(f.total_vat);
    r.total_price_gross = money_or_none(f.total_price_gross);
    r.weight_dirty = blank(f.weight_dirty) ? 0 : number(f.weight_dirty).value_or(0);
    const bool single = mode == mode_single || (mode == mode_edit_finished && r.time_in == r.time_out);
    r.kind = f.kind.value_or(document_kind(ctx_, mode, f, single));
    cut_to_capacity(r);
    return r;
}

// Errors go to the report_error hook when set, otherwise to the application's error dialog.
void WeighingStore::show_error(const QString& text) {
    if (hooks_.report_error)
        hooks_.report_error(text);
    else
        ctx_.dialogs->error(text);
}

// The returned focus tells the dialog which field to put the cursor in.
WeighingStore::Result WeighingStore::refuse(const QString& text, DocField focus) {
    show_error(text);
    return {Outcome::refused, focus};
}

// Renames the axle lines from old_doc to new_doc before the write; if the write fails the rename
// is reversed (its own failure ignored), so the axles keep the number the line still has. Empty on
// success, else the write error text.
QString WeighingStore::with_axles_renamed(const QString& axle_path, const QString& old_doc,
                                          const QString& time_in_text, const QString& new_doc,
                                          const std::function<bool()>& write) {
    if (!rename_axles(axle_path, old_doc, time_in_text, new_doc))
        return write_error_text();
    if (write())
        return {};
    (void)rename_axles(axle_path, new_doc, time_in_text, old_doc);
    return write_error_text();
}

QString WeighingStore::with_axle_lines(const QString& axle_path, const w_record& weighing,
                                      const QStringList& lines, const std::function<QString()>& store) {
    // The axles go before the weighing, so no weighing is ever stored without
    // them. A take-back that fails, or a station stopped between the two
    // writes, leaves lines keyed by a weighing that is not stored: never read,
    // and dropped here when that weighing is stored after all, so what is read
    // then is always the sets of the attempt that stored it.
    if (!forget_axles(axle_path, weighing.weight_doc, format_record_time(weighing.time_in)))
        return write_error_text();
    // An empty `lines` appends nothing, but earlier lines of this weighing were still cleared
    // above.
    if (!lines.isEmpty() && !append_lines(axle_path, lines))
        return write_error_text();
    // store returns an error text, empty on success; on failure each appended line is taken back
    // once.
    const QString failed = store();
    if (!failed.isEmpty() && !lines.isEmpty())
        (void)drop_lines_once(axle_path, lines);
    return failed;
}

std::optional<AxleSet> WeighingStore::finished_axles() const {
    return hooks_.finished_axles ? hooks_.finished_axles() : std::nullopt;
}

// Adds mass to the named material's stock; a blank name, zero mass or an unset hook books nothing.
// A failure that lost the lock is queued for book_after_lost_lock; any other failure is kept in
// late_errors_ and shown after the lock is released.
void WeighingStore::book(const QString& material_name, double mass) {
    if (blank(material_name) || mass == 0 || !hooks_.change_stock)
        return;
    if (const QString error = hooks_.change_stock(material_name, mass); !error.isEmpty()) {
        if (data_lock_last_failure() == DataLockFailure::lost)
            unbooked_.append({material_name, mass});
        else
            late_errors_ << error;
    }
}

// The weighing is stored; only its booking lost the lock. A booking is a
// change applied to the stock as it is in the file then, so one made under a
// later hold books exactly the same.
void WeighingStore::book_after_lost_lock() {
    // At most three holds of the lock; each empties the queue and books it again, and a booking
    // that loses the lock once more refills it for the next attempt. Whatever remains after three
    // attempts or a lock not taken is reported once and dropped.
    for (int attempt = 0; attempt < 3 && !unbooked_.isEmpty(); ++attempt) {
        const DataLock lock(ctx_.data.folder);
        if (!lock)
            break;
        for (const auto& [material, mass] : std::exchange(unbooked_, {}))
            book(material, mass);
    }
    if (!unbooked_.isEmpty())
        late_errors_ << write_error_text();
    unbooked_.clear();
}

// Runs on each OK. A shown server warning refuses everything; after a successful write, a repeated
// OK (for example after a catalogue failure) only retries the catalogue, so the weighing is never
// stored twice.
WeighingStore::Result WeighingStore::store(const DocumentFields& f, const MaterialTable& table) {
    if (hooks_.server_warning_shown && hooks_.server_warning_shown())
        return refuse(server_unreachable_text());
    if (written_)
        return update_catalogue(f);
    // Finished or deleted at another station while this dialog was open:
    // finishing it again would store it twice and book its stock twice.
    if (!document_present(f)) {
        show_error(document_gone_text());
        return {Outcome::gone, DocField::none};
    }
    // A document number the operator may edit may also be emptied; the lists,
    // the parts and the printouts find a weighing by it.
    if (ctx_.settings.Mozliwosc_edycji_numeru_dokumentu_wagowego && f.weight_doc.trimmed().isEmpty())
        return refuse(QStringLiteral("Numer dokumentu nie może być pusty!"), DocField::weight_doc);
    // written_ was false on entry, so an event is published only when this call wrote the
    // weighing, even if the catalogue step then failed.
    const Result result = store_by_mode(f, table);
    if (written_)
        publish_stored();
    return result;
}

// An unknown mode is refused without a message.
WeighingStore::Result WeighingStore::store_by_mode(const DocumentFields& f, const MaterialTable& table) {
    switch (wctx_.weighing_mode) {
    case mode_initial:
        return store_initial(f);
    case mode_final:
        return store_final(f, table);
    case mode_edit_site:
        return store_edit_site(f);
    case mode_single:
        return store_single(f);
    case mode_intermediate:
        return store_intermediate(f);
    case mode_edit_finished:
        return store_edit_finished(f);
    default:
        return {Outcome::refused, DocField::none};
    }
}

void WeighingStore::publish_stored() {
    if (!ctx_.events)
        return;
    const int mode = wctx_.weighing_mode;
    const bool edit = mode == mode_edit_site || mode == mode_edit_finished;
    StationEvent e;
    e.kind = edit ? StationEvent::Kind::weighing_edited : StationEvent::Kind::weighing_stored;
    e.at = ctx_.clock->now().toUTC();
    e.operator_name = ctx_.operator_name;
    e.document = record_.weight_doc;
    e.vehicle = record_.registry;
    // A record with no exit time is an on-site line, so its entry mass is sent; otherwise the net
    // mass.
    e.mass = record_.time_out.isNull() ? record_.weight_in : record_.weight_net;
    e.mode = mode;
    e.record = format_w_record(record_, ctx_.settings.Ilosc_miejsc_dziesietnych);
    for (const w_record& part : parts_)
        e.parts << format_w_record(part, ctx_.settings.Ilosc_miejsc_dziesietnych);
    // For edits, the number the line had before; previous_document holds it only when the edit
    // changed the number, and is empty for every other store.
    const QString before = mode == mode_edit_finished ? wctx_.sel_w_record.weight_doc
                           : mode == mode_edit_site   ? wctx_.site_row.weight_doc
                                                      : QString();
    if (before != record_.weight_doc)
        e.previous_document = before;
    ctx_.events->publish(e);
}

// Finds the line by the number in field 1 and the entry time in field 7: in the on-site file for
// final, on-site edit and intermediate modes, in the month file of the selected exit time for a
// finished edit. A final weighing looks up the site row's entry time, the other site modes the
// time in the fields. Initial and single weighings have no earlier line, so they always count as
// present.
bool WeighingStore::document_present(const DocumentFields& f) const {
    const SiteRow& site = wctx_.site_row;
    switch (wctx_.weighing_mode) {
    case mode_final:
        return !find_line_by_two_fields(ctx_.data.plac, site.weight_doc, 1, 7, site.time_in).isEmpty();
    case mode_edit_site:
    case mode_intermediate:
        return !find_line_by_two_fields(ctx_.data.plac, site.weight_doc, 1, 7, f.time_in).isEmpty();
    case mode_edit_finished: {
        const SelWRecord& sel = wctx_.sel_w_record;
        return !find_line_by_two_fields(month_file_of_time_text(ctx_.data, sel.time_out), sel.weight_doc, 1,
                                        7, sel.time_in)
                    .isEmpty();
    }
    default:
        return true;
    }
}

// Under one hold of the data lock it checks, in order, the lock, the document, the captured weight
// and the required_ check when one is set, and only then runs steps. Steps return an error text,
// empty on success, and the capture is taken only after they succeed. Returns nullopt on success,
// a gone result when the document or capture vanished, a refusal otherwise.
std::optional<WeighingStore::Result> WeighingStore::under_lock(const DocumentFields& f,
                                                               const std::function<QString()>& steps) {
    QString gone;
    QString error;
    {
        const DataLock lock(ctx_.data.folder);
        if (!lock)
            error = write_error_text();
        else if (!document_present(f))
            gone = document_gone_text();
        else if (!capture_still_there())
            gone = capture_gone_text(wctx_.captured_time);
        else if (required_)
            error = required_();
        if (lock && gone.isEmpty() && error.isEmpty()) {
            error = steps();
            if (error.isEmpty())
                take_capture();
        }
    }
    // Runs after the hold above has ended, since book_after_lost_lock takes holds of its own;
    // deferred errors are shown only then too.
    book_after_lost_lock();
    for (const QString& text : std::exchange(late_errors_, {}))
        show_error(text);
    if (!gone.isEmpty()) {
        show_error(gone);
        return Result{Outcome::gone, DocField::none};
    }
    if (!error.isEmpty())
        return refuse(error);
    return std::nullopt;
}

// A captured weight counts only in the four weighing modes; the edits never check or take it.
bool WeighingStore::uses_capture() const {
    const int mode = wctx_.weighing_mode;
    return wctx_.captured_weight_in_use &&
           (mode == mode_initial || mode == mode_final || mode == mode_single || mode == mode_intermediate);
}

bool WeighingStore::capture_still_there() const {
    if (!uses_capture())
        return true;
    // The capture's line is found by its time in field 0.
    return !find_line_by_field(ctx_.data.auto_waga, wctx_.captured_time, 0).isEmpty();
}

// Takes the used capture off its list so it cannot weigh twice; a failure is shown later but the
// weighing stays stored.
void WeighingStore::take_capture() {
    if (uses_capture() && !delete_lines_by_field(ctx_.data.auto_waga, wctx_.captured_time, 0))
        late_errors_ << write_error_text();
}

// Returns rec with the taken number in place of the shown one. rec is kept when the taken number
// equals the shown one, or when the operator changed the text, detected by it differing from the
// shown number formatted with the weighing time. Example: 41 was shown, another station took it,
// so 42 was taken; an unchanged document text is reformatted with 42.
w_record WeighingStore::numbered(const w_record& rec, int number) const {
    // A text the operator typed in place of the number stays as typed.
    const QDateTime shown_time = parse_record_time(wctx_.weighing_time).value_or(QDateTime());
    w_record shown = rec;
    shown.weight_doc = format_doc_number(ctx_.settings.Format_dokumentu_wagowego, shown_number_, shown_time);
    cut_to_capacity(shown);
    if (number == shown_number_ || shown.weight_doc != rec.weight_doc)
        return rec;
    w_record out = rec;
    out.weight_doc = format_doc_number(ctx_.settings.Format_dokumentu_wagowego, number, shown_time);
    cut_to_capacity(out);
    return out;
}

WeighingStore::Result WeighingStore::store_initial(const DocumentFields& f) {
    // The number, the on-site line and the advanced counter go together under
    // one hold of the lock: another station cannot take the same number.
    const w_record rec = assemble(f);
    const int decimals = ctx_.settings.Ilosc_miejsc_dziesietnych;
    const std::optional<AxleSet> axles = finished_axles();
    const QString axle_path = site_axle_file(ctx_.data);
    std::optional<TakenDocNumber> taken;
    const auto failed = under_lock(f, [&]() -> QString {
        taken = take_doc_number(ctx_);
        if (!taken)
            return write_error_text();
        record_ = numbered(rec, taken->number);
        QStringList axle_lines;
        if (axles)
            axle_lines << format_axle_line(record_.weight_doc, format_record_time(record_.time_in),
                                           AxleStep::first, *axles, decimals);
        const QString error = with_axle_lines(axle_path, record_, axle_lines, [&]() -> QString {
            return append_w_record(record_, ctx_.data.plac, decimals) ? QString() : site_append_error;
        });
        // The number is given back when nothing was appended, so the counter does not skip it.
        if (!error.isEmpty())
            return_doc_number(ctx_, taken->number);
        return error;
    });
    if (failed)
        return *failed;
    written_ = true;
    // When taken->saved is false the weighing stays stored and only the write error is shown.
    if (!taken->saved)
        show_error(write_error_text());
    return update_catalogue(f);
}

// In table layout no deduction may be entered and the net must equal the table's summed mass at
// the configured decimals (net 18000 with rows 10000 + 8000 passes); then the required fields are
// checked.
WeighingStore::Result WeighingStore::store_final(const DocumentFields& f, const MaterialTable& table) {
    const int decimals = ctx_.settings.Ilosc_miejsc_dziesietnych;
    if (f.table_layout) {
        if (deduction_value(f.weight_dirty).value_or(0) != 0)
            return refuse(QStringLiteral(
                "Przy wyborze wielu materiałów nie można wprowadzać masy opakowania/zanieczyszczeń!"));
        if (mass_text(number(f.weight_net).value_or(0), decimals) != mass_text(table.sum_mass(), decimals))
            return refuse(QStringLiteral("Brakująca masa jest różna od zera! Popraw tabelę materiałów"));
    }
    if (const auto missing = check_required_fields(ctx_, mode_final, f); missing.field != DocField::none)
        return refuse(missing.text, missing.field);

    const w_record rec = assemble(f);
    QList<w_record> earlier;
    // earlier receives the parts stored by intermediate weighings of this document and registry.
    read_parts(ctx_.data.plac, rec.weight_doc, rec.registry, &earlier, nullptr);

    // This weighing's own share: the last leg, or its material split.
    QList<w_record> own = f.table_layout ? material_split_parts(rec, table) : QList<w_record>{rec};
    w_record to_store = rec;
    QList<w_record> parts;
    // A summary line with part lines is stored when there are earlier parts or a split; otherwise
    // the record alone.
    if (!earlier.isEmpty() || f.table_layout) {
        parts = earlier + own;
        to_store = multi_part_summary(rec, parts);
    }

    // The first weighing's axles were kept when the vehicle came on site; the
    // finished weighing keeps both steps beside its month file.
    const QString time_in_text = format_record_time(to_store.time_in);
    const QString site_axles = site_axle_file(ctx_.data);
    const std::optional<AxleSet> first_axles =
        find_axles(site_axles, wctx_.site_row.weight_doc, time_in_text, AxleStep::first);
    const std::optional<AxleSet> final_axles = finished_axles();
    AxleData axles;
    QStringList axle_lines;
    if (first_axles) {
        axles.set_first(*first_axles);
        axle_lines << format_axle_line(to_store.weight_doc, time_in_text, AxleStep::first, *first_axles,
                                       decimals);
    }
    if (final_axles) {
        axles.set_final(*final_axles);
        axle_lines << format_axle_line(to_store.weight_doc, time_in_text, AxleStep::final, *final_axles,
                                       decimals);
    }

    const PrintChoice choice = print_choice(ctx_.settings, mode_final, to_store.kind);
    // Printing happens before the lock; a print hook returning false stops the store with nothing
    // written.
    if (hooks_.print && (choice.a4 || choice.ticket) && !hooks_.print(to_store, parts, choice, axles))
        return {Outcome::refused, DocField::none};

    // Finishing, and taking the vehicle off the on-site list, under one hold
    // of the lock: a second station finishing the same vehicle meanwhile
    // finds it gone instead of storing it twice.
    const QString month = month_file_name(ctx_.data, to_store.time_out.date());
    const QString month_axles = month_axle_file(month);
    std::optional<w_record> finished_before;
    const auto failed = under_lock(f, [&]() -> QString {
        const SiteRow& row = wctx_.site_row;
        // A finished line already stored for this visit means an earlier OK wrote it but did not
        // finish; complete_finished does the rest instead of appending it again.
        if (const QString line = finished_visit_line(ctx_.data, row.weight_doc, row.time_in,
                                                     to_store.time_in.date(), to_store.time_out.date());
            !line.isEmpty()) {
            finished_before = parse_w_record(line);
            if (!finished_before)
                return document_damaged_text();
            return complete_finished(*finished_before, earlier.size());
        }
        const QString error = with_axle_lines(month_axles, to_store, axle_lines, [&]() -> QString {
            if (!append_w_record(to_store, month, decimals))
                return write_error_text();
            if (parts.isEmpty())
                return {};
            QStringList lines;
            for (const w_record& p : parts)
                lines << format_w_record(p, decimals);
            if (append_lines(part_file_name(month), lines))
                return {};
            // Without its parts the summary would be a weighing nobody can
            // take apart; take it back so the vehicle stays on site intact.
            (void)drop_line_once(month, format_w_record(to_store, decimals));
            return write_error_text();
        });
        if (!error.isEmpty())
            return error;
        // The finished line is in its month file; if the on-site line cannot
        // go, the vehicle stays listed on site and nothing is lost or booked:
        // the next OK on it, here or at another station, finds the finished
        // line and completes the removal and the booking. Its axle line on
        // site goes with it.
        if (remove_site_weighing(ctx_.data, row.weight_doc, row.time_in, row.registry) != SiteRemoval::ok)
            return write_error_text();
        // Earlier parts were booked at their intermediate weighings.
        for (const w_record& p : own)
            book(p.material_name, booked_stock_delta(p));
        return {};
    });
    if (failed)
        return *failed;
    written_ = true;
    record_ = to_store;
    parts_ = parts;
    // After a completion, the record and parts are the ones read from the file, so the event and
    // the caller see what is stored rather than this dialog's fields.
    if (finished_before) {
        record_ = *finished_before;
        read_parts(month_file_name(ctx_.data, record_.time_out.date()), record_.weight_doc, record_.registry,
                   &parts_, nullptr);
    }
    return update_catalogue(f);
}

// The visit's finished line is stored already (by this or another station
// stopped right after writing it): only what that store did not get to is
// done now — the vehicle leaves the site and its own share is booked — so
// that it is never stored or booked twice.
QString WeighingStore::complete_finished(const w_record& stored, qsizetype earlier_parts) {
    const SiteRow& row = wctx_.site_row;
    if (remove_site_weighing(ctx_.data, row.weight_doc, row.time_in, row.registry) != SiteRemoval::ok)
        return write_error_text();
    QList<w_record> own;
    // The parts after earlier_parts are this weighing's own share; the earlier ones were booked at
    // their intermediate weighings. With no part lines the whole stored record is booked. Example:
    // 2 earlier parts and 5 stored parts book the last 3.
    if (read_parts(month_file_name(ctx_.data, stored.time_out.date()), stored.weight_doc, stored.registry, &own,
                   nullptr) > 0)
        own = own.mid(earlier_parts);
    else
        own = {stored};
    for (const w_record& p : own)
        book(p.material_name, booked_stock_delta(p));
    return {};
}

// Rewrites the on-site line found by the old number and the entry time, renaming its axle lines to
// the new number; nothing is booked.
WeighingStore::Result WeighingStore::store_edit_site(const DocumentFields& f) {
    record_ = assemble(f);
    const QString old_doc = wctx_.site_row.weight_doc;
    if (const auto failed = under_lock(f, [&]() -> QString {
            return with_axles_renamed(site_axle_file(ctx_.data), old_doc, format_record_time(record_.time_in),
                                      record_.weight_doc, [&] {
                                          return replace_lines_by_two_fields(
                                              ctx_.data.plac, old_doc, 1,
                                              format_w_record(record_, ctx_.settings), 7, f.time_in);
                                      });
        }))
        return *failed;
    written_ = true;
    return update_catalogue(f);
}

WeighingStore::Result WeighingStore::store_single(const DocumentFields& f) {
    if (const auto missing = check_required_fields(ctx_, mode_single, f); missing.field != DocField::none)
        return refuse(missing.text, missing.field);
    // The number is taken before printing, so the printed document has the
    // number stored; it is given back when nothing is stored after all.
    const auto taken = take_doc_number(ctx_);
    if (!taken)
        return refuse(write_error_text());
    const w_record rec = numbered(assemble(f), taken->number);
    const int decimals = ctx_.settings.Ilosc_miejsc_dziesietnych;
    const std::optional<AxleSet> final_axles = finished_axles();
    AxleData axles;
    QStringList axle_lines;
    if (final_axles) {
        axles.set_final(*final_axles);
        axle_lines << format_axle_line(rec.weight_doc, format_record_time(rec.time_in), AxleStep::final,
                                     *final_axles, decimals);
    }
    const PrintChoice choice = print_choice(ctx_.settings, mode_single, rec.kind);
    // A print hook returning false gives the number back and stores nothing.
    if (hooks_.print && (choice.a4 || choice.ticket) && !hooks_.print(rec, {}, choice, axles)) {
        return_doc_number(ctx_, taken->number);
        return {Outcome::refused, DocField::none};
    }
    const QString month = month_file_name(ctx_.data, rec.time_out.date());
    const QString month_axles = month_axle_file(month);
    if (const auto failed = under_lock(f, [&]() -> QString {
            const QString error = with_axle_lines(month_axles, rec, axle_lines, [&]() -> QString {
                return append_w_record(rec, month, decimals) ? QString() : write_error_text();
            });
            if (!error.isEmpty())
                return error;
            book(rec.material_name, booked_stock_delta(rec));
            return {};
        })) {
        // Any failure under the lock gives the number back as well.
        return_doc_number(ctx_, taken->number);
        return *failed;
    }
    if (!taken->saved)
        show_error(write_error_text());
    written_ = true;
    record_ = rec;
    return update_catalogue(f);
}

// The weighed part goes to the parts file, and the on-site line becomes a new leg starting at the
// part's exit: entry mass equal to the part's exit mass, no material, no prices, the first VAT
// rate. Example: a part entering at 30000 and leaving at 20000 leaves an on-site line entering at
// 20000 with net 20000.
WeighingStore::Result WeighingStore::store_intermediate(const DocumentFields& f) {
    if (const auto missing = check_required_fields(ctx_, mode_intermediate, f);
        missing.field != DocField::none)
        return refuse(missing.text, missing.field);
    const w_record part = assemble(f);
    const QString part_line = format_w_record(part, ctx_.settings);

    w_record restart = part;
    restart.time_in = part.time_out;
    restart.time_out = QDateTime();
    restart.weight_in = part.weight_out;
    restart.weight_out = 0;
    restart.weight_net = part.weight_out;
    restart.material_code.clear();
    restart.material_name.clear();
    restart.price_net = -1;
    restart.vat = hooks_.first_vat ? hooks_.first_vat() : QString();
    restart.price_gross = -1;
    restart.total_price_net = restart.total_vat = restart.total_price_gross = 0;
    restart.weight_dirty = 0;
    if (const auto failed = under_lock(f, [&]() -> QString {
            // The part is appended first so that a failed rewrite can take it back.
            if (!append_line(ctx_.data.plac_p, part_line))
                return write_error_text();
            if (replace_lines_by_two_fields(ctx_.data.plac, wctx_.site_row.weight_doc, 1,
                                            format_w_record(restart, ctx_.settings), 7, f.time_in)) {
                book(part.material_name, booked_stock_delta(part));
                return {};
            }
            // The on-site line still holds the whole visit: the part must go,
            // or the final weighing would count it twice.
            const QString error = write_error_text();
            (void)drop_line_once(ctx_.data.plac_p, part_line);
            return error;
        }))
        return *failed;
    written_ = true;
    record_ = restart;
    parts_ = {part};
    return update_catalogue(f);
}

// Rewrites the line in the month file of the selected record's exit time, found by its old number
// and entry time, renaming its axle lines.
WeighingStore::Result WeighingStore::store_edit_finished(const DocumentFields& f) {
    if (const auto missing = check_required_fields(ctx_, mode_edit_finished, f);
        missing.field != DocField::none)
        return refuse(missing.text, missing.field);
    const w_record rec = assemble(f);
    const SelWRecord& sel = wctx_.sel_w_record;
    const QString month = month_file_of_time_text(ctx_.data, sel.time_out);
    if (const auto failed = under_lock(f, [&]() -> QString {
            if (const QString error = with_axles_renamed(
                    month_axle_file(month), sel.weight_doc, sel.time_in, rec.weight_doc,
                    [&] {
                        return replace_lines_by_two_fields(
                            month, sel.weight_doc, 1, format_w_record(rec, ctx_.settings), 7, sel.time_in);
                    });
                !error.isEmpty())
                return error;
            // Correct the stock by the difference between what the old and the
            // new record book, so deleting the weighing later reverses it exactly.
            // The stock is kept in today's unit; the record in the one it was stored in.
            const UnitHistory units = UnitHistory::read(ctx_.data, ctx_.settings.Masa_w_Mg);
            const double now_booked = stock_delta_now(rec, units);
            // With no original record no correction is booked. Example: original 10 of sand, new
            // 12 of sand books +2; if the new record is 12 of gravel, sand gets -10 and gravel
            // +12.
            if (original_) {
                const double was_booked = stock_delta_now(*original_, units);
                if (original_->material_name == rec.material_name) {
                    book(rec.material_name, now_booked - was_booked);
                } else {
                    book(original_->material_name, -was_booked);
                    book(rec.material_name, now_booked);
                }
            }
            return {};
        }))
        return *failed;
    written_ = true;
    record_ = rec;
    // A finished edit returns stored without touching the vehicle catalogue.
    return {Outcome::stored, DocField::none};
}

// Remembers the vehicle when a registry and at least one of driver, client name or address are
// given, then the trailer pair when both registries are given. A failing hook shows its connection
// error and returns catalogue_failed; the weighing stays stored, and a repeated OK retries only
// this step.
WeighingStore::Result WeighingStore::update_catalogue(const DocumentFields& f) {
    if (!f.registry.isEmpty() &&
        (!f.driver.isEmpty() || !f.client_name.isEmpty() || !f.client_address.isEmpty())) {
        vehicle_record v;
        v.registry = f.registry;
        v.driver = f.driver;
        v.client_name = f.client_name;
        v.client_address = f.client_address;
        v.client_code = f.client_code;
        v.client_nip = f.client_nip;
        v.client_shortname = f.client_shortname;
        v.client_regon = f.client_regon;
        if (hooks_.remember_vehicle && !hooks_.remember_vehicle(v)) {
            show_error(vehicles_error);
            return {Outcome::catalogue_failed, DocField::none};
        }
    }
    if (!f.registry.isEmpty() && !f.registry2.isEmpty() && hooks_.remember_trailer_pair &&
        !hooks_.remember_trailer_pair(f.registry, f.registry2)) {
        show_error(tares_error);
        return {Outcome::catalogue_failed, DocField::none};
    }
    return {Outcome::stored, DocField::none};
}

} // namespace tx
