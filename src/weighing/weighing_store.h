#pragma once
// Storing a weighing document: the OK of the weighing document dialog. The
// dialog hands over its texts (a weighing by card hands over the texts the
// dialog would have shown); this class checks the required fields, decides
// the kind, writes the on-site, part and month files, books the material stock
// and remembers the vehicle. QtCore only.

#include "weighing/axle_file.h"
#include "weighing/w_record.h"
#include "weighing/weighing_context.h"
#include "weighing/weighing_math.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tx {

struct AppContext;
struct AppSettings;
struct m_record;
struct vehicle_record;

// The dialog's texts, exactly as shown.
struct DocumentFields {
    QString weight_doc;
    QString time_in, time_out;                 // Ltimein, Ltimeout
    QString weight_in, weight_out, weight_net; // Lmasain2, Lmasaout2 ("-" when none), Lmasanetto2
    QString registry, registry2, driver;
    QString client_code, client_shortname, client_name, client_address, client_nip, client_regon;
    QString material_code, material_name;
    QString transport_name, transport_address, transport_nip, transport_regon;
    QString info, city, box_name, operator_name, vat, update_info;
    QString price_net, price_gross, total_price_net, total_vat, total_price_gross;
    QString weight_dirty;
    QString direction;         // Lweight_type
    int weight_type_index = 0; // CBweight_type (mode 4)
    bool table_layout = false; // the material split replaces the single material
    // The kind decided by the caller instead of the mode's rule (a driver's
    // initial weighing by card is stored with kind 3).
    std::optional<int> kind;
};

// The messages for a document to continue or edit that is no longer in its
// file (finished or deleted at another station) or whose line is damaged.
QString document_gone_text();
QString document_damaged_text();
// The message for a picked captured mass that another station has used or
// deleted since it was picked.
QString capture_gone_text(const QString& capture_time);

// The field a refusal puts the focus into.
enum class DocField {
    none,
    weight_doc,
    registry,
    material_code,
    material_name,
    client_code,
    client_name,
    weight_dirty
};

struct RequiredFieldError {
    DocField field = DocField::none;
    QString text;
};
// The first empty required field of the mode, with its message; field none
// when everything needed is there.
RequiredFieldError check_required_fields(const AppContext& ctx, int mode, const DocumentFields& f);

// Kind of the document from the direction label (modes 2, 10, 100) or from the
// single-weighing setting (mode 4).
int document_kind(const AppContext& ctx, int mode, const DocumentFields& f, bool single);

// Whether the A4 document and the ticket are offered after a final (2) or a
// single (4) weighing of `kind`.
struct PrintChoice {
    bool a4 = false;
    bool ticket = false;
};
PrintChoice print_choice(const AppSettings& s, int mode, int kind);

// The summary line of a multi-part weighing built from its parts.
w_record multi_part_summary(const w_record& last_part, const QList<w_record>& parts);
// The parts of a material split of `rec` (rows in table order, running mass
// from rec.weight_in).
QList<w_record> material_split_parts(const w_record& rec, const MaterialTable& table);

struct StoreHooks {
    // Shows the print windows the choice asks for (A4 first, then the ticket);
    // false when the operator cancelled one, which stores nothing. Unset: no
    // window is shown.
    std::function<bool(const w_record& rec, const QList<w_record>& parts, PrintChoice choice,
                       const AxleData& axles)>
        print;
    // The finished axle weighing whose sum is being weighed; nullopt (or
    // unset) when the mass is not an axle sum. An initial, final or single
    // weighing keeps these loads in the axle files.
    std::function<std::optional<AxleSet>()> finished_axles;
    // Adds `mass` to the stock of the named material; the error text when it
    // failed, empty otherwise. Called while the data-folder lock is held (the
    // store shows the text once it is released).
    std::function<QString(const QString& name, double mass)> change_stock;
    std::function<std::optional<m_record>(const QString& code, const QString& name)> find_material;
    std::function<bool(const vehicle_record&)> remember_vehicle;
    std::function<bool(const QString& registry, const QString& registry2)> remember_trailer_pair;
    // The main window's server-connection warning is visible.
    std::function<bool()> server_warning_shown;
    // The first VAT item (the rate an intermediate weighing restarts with).
    std::function<QString()> first_vat;
    // Where the store's messages go. Unset: an error box.
    std::function<void(const QString& text)> report_error;
};
// Hooks over the program's own files: material.txt, pojazdy.txt,
// pojazdy_tara.txt and vat.txt of the context. `print` stays unset.
StoreHooks default_store_hooks(AppContext& ctx);

class WeighingStore {
public:
    WeighingStore(AppContext& ctx, WeighingContext& wctx, StoreHooks hooks);

    // Called at each opening of the dialog; in mode 100 `original` is the
    // finished record as read (its stock booking is what an edit corrects).
    void begin(std::optional<w_record> original = std::nullopt);
    void set_hooks(StoreHooks hooks) { hooks_ = std::move(hooks); }

    enum class Outcome {
        stored,           // everything done: close the dialog with OK
        refused,          // nothing written; the dialog stays open
        catalogue_failed, // the weighing is stored, the vehicle catalogue is not
        gone,             // the document is no longer in its file: nothing written, close
    };
    struct Result {
        Outcome outcome = Outcome::refused;
        DocField focus = DocField::none;
    };
    // One OK press. After catalogue_failed a further OK only retries the
    // catalogue update: the weighing is never written twice.
    Result store(const DocumentFields& f, const MaterialTable& table);
    // A condition of this opening's store checked under the data-folder lock
    // before anything is written: the refusal text, empty to go on (a card's
    // vehicle must not have been weighed in elsewhere meanwhile). Cleared by
    // begin().
    void require(std::function<QString()> check) { required_ = std::move(check); }

    // The weighing itself has been written during this opening.
    bool weighing_written() const { return written_; }
    // What the last successful store wrote (the month or on-site line) and its parts.
    const w_record& record() const { return record_; }
    const QList<w_record>& parts() const { return parts_; }

    w_record assemble(const DocumentFields& f) const;

private:
    Result refuse(const QString& text, DocField focus = DocField::none);
    void show_error(const QString& text);
    // Runs the file steps of a store under the data-folder lock, after
    // checking again that the document is still in its file. `steps` gives
    // the error text of a failure, empty on success; the stock is booked
    // among the steps. The messages come after the lock is released. nullopt
    // when the steps succeeded.
    std::optional<Result> under_lock(const DocumentFields& f, const std::function<QString()>& steps);
    // A picked captured mass is the store's to use only while it is in its
    // file: checked and taken under the same hold as the weighing, so that two
    // stations never weigh with one capture.
    bool uses_capture() const;
    bool capture_still_there() const;
    void take_capture();
    // `rec` with the document number `number` taken for it, unless the number
    // shown was replaced by the operator's own text.
    w_record numbered(const w_record& rec, int number) const;
    // The line this mode continues or rewrites is still in its file.
    bool document_present(const DocumentFields& f) const;
    Result store_by_mode(const DocumentFields& f, const MaterialTable& table);
    // Tells the station's listeners what this OK wrote.
    void publish_stored();
    Result store_initial(const DocumentFields& f);
    Result store_final(const DocumentFields& f, const MaterialTable& table);
    QString complete_finished(const w_record& stored, qsizetype earlier_parts);
    Result store_edit_site(const DocumentFields& f);
    Result store_single(const DocumentFields& f);
    Result store_intermediate(const DocumentFields& f);
    Result store_edit_finished(const DocumentFields& f);
    Result update_catalogue(const DocumentFields& f);
    void book(const QString& material_name, double mass);
    void book_after_lost_lock();
    std::optional<AxleSet> finished_axles() const;
    // Runs `write` (the rewrite of the weighing's line) with the weighing's
    // axle lines in `axle_path` renamed from `old_doc` to `new_doc` first;
    // renamed back when `write` fails. The error text, empty on success.
    // Stores a weighing with its axle lines: lines of the same weighing left
    // by an earlier attempt go, `lines` are appended, then `store` runs (the
    // weighing's own writes); when it fails the lines are taken back. The
    // error text, empty on success.
    QString with_axle_lines(const QString& axle_path, const w_record& weighing, const QStringList& lines,
                            const std::function<QString()>& store);
    QString with_axles_renamed(const QString& axle_path, const QString& old_doc, const QString& time_in_text,
                               const QString& new_doc, const std::function<bool()>& write);

    AppContext& ctx_;
    WeighingContext& wctx_;
    StoreHooks hooks_;
    std::optional<w_record> original_;
    std::function<QString()> required_;
    int shown_number_ = 0;    // the counter when the dialog opened
    QStringList late_errors_; // messages of a hold, shown once it is released
    // Bookings of a stored weighing that a lock taken over while this station
    // stood still stopped: made under a new hold.
    QList<std::pair<QString, double>> unbooked_;
    bool written_ = false;
    w_record record_;
    QList<w_record> parts_;
};

} // namespace tx
