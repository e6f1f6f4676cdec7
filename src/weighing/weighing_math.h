#pragma once
// The arithmetic of a weighing document: net mass with its deduction, prices
// and totals, direction and kind, the stock a stored weighing books, and the
// material split table. QtCore only, so every rule is testable without windows.

#include "weighing/w_record.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace tx {

struct m_record;

// ---- typed values -----------------------------------------------------------

// Masses, deductions and prices are shown, stored and printed with at most 8
// significant digits and no exponent: a larger value would turn into "1E+23".
inline constexpr double typed_value_limit = 1e8;
// A typed mass, deduction or price: blanks removed, "," or "."; nullopt when
// it is not a number or its size reaches typed_value_limit.
std::optional<double> typed_value(const QString& text);

// ---- net mass ---------------------------------------------------------------

// The deduction field (packaging mass): empty = 0, otherwise a typed_value.
std::optional<double> deduction_value(const QString& text);
// The dirt percentage field: blanks removed, empty = 0, a whole number.
std::optional<long long> percent_value(const QString& text);

struct NetMass {
    double net = 0;       // |mass - reference| - deduction
    double deduction = 0; // the deduction in mass units actually applied
};
// Deduction mode 0 subtracts `deduction`; mode 1 subtracts `percent` % of the
// weighed difference (and reports it as the deduction).
NetMass net_mass(double reference, double mass, int deduction_mode, double deduction, long long percent);
// The net mass as the dialog shows it: 7 significant digits.
QString net_mass_text(double net, int decimals);
// A mass as the files and lists show it: 8 significant digits.
QString mass_text(double mass, int decimals);

// ---- prices -----------------------------------------------------------------

// The VAT percentage of a rate text: the integer when the text begins with a
// digit ("23"), otherwise 0 ("zw.", empty, "5a").
long long vat_rate_of(const QString& vat_text);

// Money with 2 decimals, halves away from zero on the decimal value, so a
// product such as 1.845 that binary arithmetic holds as 1.8449999 shows 1.85.
QString money_text(double value);

struct PriceTexts {
    QString price_gross; // empty when there is no price
    QString total_net = QStringLiteral("0.00");
    QString total_vat = QStringLiteral("0.00");
    QString total_gross = QStringLiteral("0.00");
};
// Prices of a document: `price` nullopt is an empty price field; `net`
// nullopt is a net mass shown as "-". Values are absolute, as the dialog
// shows them.
PriceTexts price_texts(std::optional<double> price, long long vat_rate, std::optional<double> net);

// ---- direction and kind -----------------------------------------------------

enum class Direction { none, issue, receipt };
// Heavier at this weighing than at the first is an issue (loading).
Direction direction_of(double current_weight, double weight_in);
// The kind stored for a two-step document; for an edited single weighing
// (time_in == time_out) the single kinds.
int kind_of_direction(Direction d, bool single);
// Kind of a new single weighing from Rodzaj_wazenia_pojedynczego and the
// direction box (item 0 receipt, item 1 issue).
int single_weighing_kind(int setting, int weight_type_index);
Direction direction_of_kind(int kind);

// ---- stock ------------------------------------------------------------------

// The stock change that storing books for a finished record or part: a
// two-step receipt adds the unloaded mass less the deduction, an issue removes
// the loaded mass less the deduction; a single issue removes the net, a single
// receipt adds it, a single weighing without direction books nothing.
double booked_stock_delta(const w_record& r);

// ---- material split table ---------------------------------------------------

struct MaterialRow {
    QString code;
    QString name;
    double mass = 0; // always the value of its shown mass text
    double total_net = 0;
    double total_vat = 0;
    double total_gross = 0;
    double price_net = 0;
    QString vat;
    double price_gross = 0;
    bool priced = false; // false: the material is no longer in the catalogue
};

class MaterialTable {
public:
    using PriceLookup = std::function<std::optional<m_record>(const QString& code, const QString& name)>;

    // The net mass to split, the mass decimals and where prices come from.
    void set_context(double net, int decimals, PriceLookup lookup);

    enum class MassInput { ok, cancelled, not_a_number };
    // A cancelled mass input adds nothing; a text that is not a typed_value
    // adds the row with mass 0 (the caller shows why).
    MassInput add(const QString& code, const QString& name, const std::optional<QString>& mass_input);
    // A text that is not a typed_value leaves the mass.
    MassInput change_mass(int row, const std::optional<QString>& mass_input);
    bool remove(int row);
    // The row takes over the whole remaining mass.
    bool fill_missing(int row);
    void clear();

    int size() const { return int(rows_.size()); }
    bool empty() const { return rows_.isEmpty(); }
    const MaterialRow& row(int i) const { return rows_[i]; }
    const QList<MaterialRow>& rows() const { return rows_; }

    double sum_mass() const { return sum_mass_; }
    double sum_net() const { return sum_net_; }
    double sum_vat() const { return sum_vat_; }
    double sum_gross() const { return sum_gross_; }
    double remaining() const { return net_ - sum_mass_; }
    QString mass_text_of(double m) const { return mass_text(m, decimals_); }
    QString sum_mass_text() const { return mass_text(sum_mass_, decimals_); }
    // The remaining mass as shown; zero is judged on this text, so 0.1 + 0.2
    // splitting 0.3 is complete.
    QString remaining_text() const;
    bool remaining_is_zero() const;

    enum class OkCheck { ok, remaining_not_zero, too_few_rows };
    OkCheck check_ok() const;

    void recompute();

private:
    double rounded(double m) const;

    QList<MaterialRow> rows_;
    double net_ = 0;
    int decimals_ = 0;
    PriceLookup lookup_;
    double sum_mass_ = 0, sum_net_ = 0, sum_vat_ = 0, sum_gross_ = 0;
};

} // namespace tx
