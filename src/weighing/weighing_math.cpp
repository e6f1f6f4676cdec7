/*
 * Parses typed numbers and computes net mass, price texts, direction, kind and the stock change a
 * stored weighing books, and keeps the material split table's sums current. Floating results pass
 * through decimal_clean, which prints a value with 12 significant digits and reads it back, so
 * later rounding to cents or to mass decimals works on the decimal value and not on binary noise.
 * MaterialTable holds its rows together with the net mass, decimals and price lookup given by
 * set_context. Every method that changes rows, and set_context itself, ends with recompute, which
 * re-prices each row through the lookup and rebuilds the four sums, so remaining() and check_ok()
 * always read sums that match the rows.
 */
#include "weighing/weighing_math.h"

#include "core/text_util.h"
#include "catalog/material_store.h"

#include <cmath>

namespace tx {

namespace {

// Drops the binary noise of a product (1.8449999999999998 becomes 1.845) so
// that rounding to cents works on the decimal value a calculator would show.
double decimal_clean(double v) {
    // NaN and infinities become 0, so no later text shows them.
    if (!std::isfinite(v))
        return 0;
    // Twelve digits cut off the last few of a double's roughly seventeen, where the noise sits.
    return QString::number(v, 'g', 12).toDouble();
}

} // namespace

std::optional<double> typed_value(const QString& text) {
    const auto v = to_number(to_local_decimal(remove_spaces(text)));
    // The limit is checked on the absolute value, so -1e8 is refused just as 1e8 is, while
    // 99999999.9 passes.
    if (!v || std::abs(*v) >= typed_value_limit)
        return std::nullopt;
    return v;
}

std::optional<double> deduction_value(const QString& text) {
    // Only an all-blank field means 0; any other text must be a typed_value, so "abc" gives
    // nullopt and not 0.
    if (remove_spaces(text).isEmpty())
        return 0.0;
    return typed_value(text);
}

std::optional<long long> percent_value(const QString& text) {
    const QString t = remove_spaces(text);
    // A blank field means no dirt percentage; anything else is left to to_integer.
    if (t.isEmpty())
        return 0;
    return to_integer(t);
}

NetMass net_mass(double reference, double mass, int deduction_mode, double deduction, long long percent) {
    // The absolute difference makes the order of the two weighings irrelevant. Example: reference
    // 12000, mass 15000, mode 1, percent 3 gives diff 3000, deduction 90 and net 2910. Any mode
    // other than 1 subtracts `deduction` as given.
    const double diff = std::abs(mass - reference);
    NetMass r;
    r.deduction = deduction_mode == 1 ? decimal_clean(double(percent) * diff / 100.0) : deduction;
    r.net = decimal_clean(diff - r.deduction);
    return r;
}

QString net_mass_text(double net, int decimals) {
    return format_fixed(net, decimals, 7);
}
QString mass_text(double mass, int decimals) {
    return format_fixed(mass, decimals, 8);
}

long long vat_rate_of(const QString& vat_text) {
    // A leading non-digit such as "zw." gives 0 without parsing; otherwise to_integer decides, and
    // a text it rejects also gives 0.
    if (vat_text.isEmpty() || !vat_text.front().isDigit())
        return 0;
    return to_integer(vat_text).value_or(0);
}

QString money_text(double value) {
    // Cleaning comes before formatting, so that the rounding to 2 decimals sees 1.845 and not
    // 1.8449999.
    return format_fixed(decimal_clean(value), 2, 8);
}

PriceTexts price_texts(std::optional<double> price, long long vat_rate, std::optional<double> net) {
    PriceTexts t;
    if (!price)
        return t;
    const double p = *price;
    // Example: price 10 and rate 23 give a factor of 1.23 and a gross price of 12.30. With net 2.5
    // the totals are 25.00 net, 5.75 VAT and 30.75 gross. Each total is rounded separately from
    // its own product.
    const double factor = double(vat_rate) / 100.0 + 1.0;
    t.price_gross = money_text(std::abs(p * factor));
    if (!net)
        return t;
    const double n = *net;
    t.total_net = money_text(std::abs(n * p));
    t.total_vat = money_text(std::abs(n * p * double(vat_rate) / 100.0));
    t.total_gross = money_text(std::abs(n * (p * factor)));
    return t;
}

Direction direction_of(double current_weight, double weight_in) {
    const double d = current_weight - weight_in;
    if (d > 0)
        return Direction::issue;
    if (d < 0)
        return Direction::receipt;
    // Equal masses give no direction.
    return Direction::none;
}

int kind_of_direction(Direction d, bool single) {
    switch (d) {
    case Direction::receipt:
        return single ? kind_single_receipt : kind_receipt;
    case Direction::issue:
        return single ? kind_single_issue : kind_issue;
    case Direction::none:
        break;
    }
    // Without a direction the result is kind_single or kind_on_site.
    return single ? kind_single : kind_on_site;
}

int single_weighing_kind(int setting, int weight_type_index) {
    switch (setting) {
    case 1:
        return weight_type_index == 1 ? kind_single_issue : kind_single_receipt;
    case 2:
        return kind_single_receipt;
    case 3:
        return kind_single_issue;
    // Settings 2 and 3 fix the direction whatever the box shows; any value other than 1 to 3 gives
    // kind_single.
    default:
        return kind_single;
    }
}

Direction direction_of_kind(int kind) {
    if (kind == kind_issue || kind == kind_single_issue)
        return Direction::issue;
    if (kind == kind_receipt || kind == kind_single_receipt)
        return Direction::receipt;
    return Direction::none;
}

double booked_stock_delta(const w_record& r) {
    // A weight_dirty of -1 counts as no deduction.
    const double dirty = r.weight_dirty == -1 ? 0.0 : r.weight_dirty;
    switch (r.kind) {
    case kind_single:
        return 0;
    case kind_single_issue:
        return -r.weight_net;
    case kind_single_receipt:
        return r.weight_net;
    case kind_receipt:
        return decimal_clean((r.weight_in - r.weight_out) - dirty);
    default:
        // kind_issue and every kind not listed above end here. Example: in 12000, out 15000, dirt
        // 100 gives -3000 + 100 = -2900. The receipt branch with in 15000, out 12000, dirt 100
        // gives 2900.
        return decimal_clean((r.weight_in - r.weight_out) + dirty);
    }
}

// ---- material table ---------------------------------------------------------

void MaterialTable::set_context(double net, int decimals, PriceLookup lookup) {
    net_ = net;
    decimals_ = decimals;
    lookup_ = std::move(lookup);
    // Rows that already exist are re-priced straight away with the new lookup.
    recompute();
}

double MaterialTable::rounded(double m) const {
    // Round-tripping through the shown text keeps row.mass equal to what the table displays; a
    // text that does not parse gives 0.
    return to_number(mass_text(m, decimals_)).value_or(0);
}

MaterialTable::MassInput MaterialTable::add(const QString& code, const QString& name,
                                            const std::optional<QString>& mass_input) {
    if (!mass_input)
        return MassInput::cancelled;
    MaterialRow row;
    row.code = code;
    row.name = name;
    const auto m = typed_value(*mass_input);
    // A text that is not a number still appends the row, with mass 0, and reports not_a_number.
    row.mass = m ? rounded(*m) : 0.0;
    rows_.append(row);
    recompute();
    return m ? MassInput::ok : MassInput::not_a_number;
}

MaterialTable::MassInput MaterialTable::change_mass(int i, const std::optional<QString>& mass_input) {
    // A bad index is reported the same way as a cancelled input.
    if (i < 0 || i >= rows_.size() || !mass_input)
        return MassInput::cancelled;
    const auto m = typed_value(*mass_input);
    if (!m)
        return MassInput::not_a_number;
    rows_[i].mass = rounded(*m);
    recompute();
    return MassInput::ok;
}

bool MaterialTable::remove(int i) {
    if (i < 0 || i >= rows_.size())
        return false;
    rows_.removeAt(i);
    recompute();
    return true;
}

bool MaterialTable::fill_missing(int i) {
    if (i < 0 || i >= rows_.size())
        return false;
    // Example: net 1000 with the rows summing to 700 and this row at 200 makes this row 500,
    // leaving 0. A negative remaining shrinks the row.
    rows_[i].mass = rounded(rows_[i].mass + remaining());
    recompute();
    return true;
}

void MaterialTable::clear() {
    rows_.clear();
    recompute();
}

void MaterialTable::recompute() {
    sum_mass_ = sum_net_ = sum_vat_ = sum_gross_ = 0;
    for (MaterialRow& row : rows_) {
        std::optional<m_record> m;
        // With no lookup set, every row stays unpriced with zero prices.
        if (lookup_)
            m = lookup_(row.code, row.name);
        row.priced = m.has_value();
        row.price_net = m ? m->price_net : 0;
        row.vat = m ? m->vat : QString();
        row.price_gross = m ? m->price_gross : 0;
        const double p = row.price_net;
        const double rate = double(vat_rate_of(row.vat));
        row.total_net = decimal_clean(row.mass * p);
        row.total_vat = decimal_clean(row.mass * p * rate / 100.0);
        row.total_gross = decimal_clean(row.mass * (p * (rate / 100.0 + 1.0)));
        sum_mass_ += row.mass;
        sum_net_ += row.total_net;
        sum_vat_ += row.total_vat;
        sum_gross_ += row.total_gross;
    }
    // The sums add up the already-cleaned row totals and are cleaned once more.
    sum_mass_ = decimal_clean(sum_mass_);
    sum_net_ = decimal_clean(sum_net_);
    sum_vat_ = decimal_clean(sum_vat_);
    sum_gross_ = decimal_clean(sum_gross_);
}

QString MaterialTable::remaining_text() const {
    return mass_text(remaining(), decimals_);
}

bool MaterialTable::remaining_is_zero() const {
    // value_or(1) makes a text that does not parse count as not zero.
    return to_number(remaining_text()).value_or(1) == 0;
}

MaterialTable::OkCheck MaterialTable::check_ok() const {
    // The remaining mass is checked first, so an unfinished split with one row reports
    // remaining_not_zero; a single row covering the whole net is refused as too_few_rows.
    if (!remaining_is_zero())
        return OkCheck::remaining_not_zero;
    if (rows_.size() < 2)
        return OkCheck::too_few_rows;
    return OkCheck::ok;
}

} // namespace tx
