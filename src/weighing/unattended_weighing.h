#pragma once
// The weighings a driver makes at the scale with the vehicle card and the
// material keypad while nobody is at the desk. Each builds the document the
// operator would have confirmed in the weighing dialog and stores it through
// WeighingStore, as the dialog's OK does: the same record, numbering, order of
// writes, rollback and stock booking. Messages go to the caller, never into a
// box. QtCore only.

#include "weighing/weighing_context.h"
#include "weighing/weighing_store.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tx {

struct AppContext;

// The material.txt line of a keypad number, as its texts stand.
struct KeypadMaterial {
    QString code;      // field 7
    QString name;      // field 0
    QString price_net; // field 4, may be empty
    QString vat;       // field 5, may be empty
};
// The first line whose field 8 equals `key` exactly.
std::optional<KeypadMaterial> material_by_keypad(const QString& material_path, const QString& key);

// The dialog's texts of an initial weighing of `registry` with `material`:
// the vehicle's last driver and its client from the vehicle catalogue, the
// material's price and VAT rate (the default rate when it has none), kind 3.
// The document number is the counter's next one as `ctx` holds it.
DocumentFields initial_document(const AppContext& ctx, const QString& registry,
                                const KeypadMaterial& material, double mass, const QDateTime& now);
// The dialog's texts of the final weighing of the on-site record `site`:
// everything of the record, the mass and time of now, the direction, net and
// values following them as in the dialog.
DocumentFields final_document(const AppContext& ctx, const w_record& site, double mass, const QDateTime& now);

// The driver's message when the vehicle was weighed in elsewhere meanwhile.
QString already_on_site_text();

class UnattendedWeighing {
public:
    UnattendedWeighing(AppContext& ctx, StoreHooks hooks);
    UnattendedWeighing(const UnattendedWeighing&) = delete;
    UnattendedWeighing& operator=(const UnattendedWeighing&) = delete;

    struct Result {
        bool stored = false;  // the weighing is in its file
        bool gone = false;    // the on-site line is no longer there (or is damaged)
        QStringList messages; // what went wrong, in order (also after a store)
    };
    Result weigh_in(const QString& registry, const KeypadMaterial& material, double mass);
    // The on-site line of `row` (document number and initial time as listed).
    Result weigh_out(const SiteRow& row, double mass);

private:
    Result store(const DocumentFields& f, std::function<QString()> required = nullptr);

    // Now to the second, as the record keeps it.
    QDateTime now() const;

    AppContext& ctx_;
    WeighingContext wctx_;
    WeighingStore store_;
    QStringList messages_;
};

} // namespace tx
