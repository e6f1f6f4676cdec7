#pragma once
// The weighing document dialog Fwazenie: one form for every weighing document
// (initial, final, intermediate, single, edit of an on-site or a finished
// document). It fills its fields for the weighing context's mode, helps with
// catalogue lookups and shows net mass and prices as the operator types; its
// OK hands the texts to WeighingStore.

#include "core/unit_history.h"
#include "weighing/weighing_context.h"
#include "weighing/weighing_math.h"
#include "weighing/weighing_store.h"

#include <QDialog>
#include <functional>
#include <optional>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace tx {

class RegistryBox;

struct AppContext;
struct client_record;
struct m_record;
class TFmaterial_multi;

class TFwazenie : public QDialog {
    Q_OBJECT
public:
    TFwazenie(AppContext& ctx, WeighingContext& wctx, QWidget* parent = nullptr);
    ~TFwazenie() override;

    // Pickers: the client and material windows opened for picking; nullopt
    // when cancelled or nothing was chosen.
    std::function<std::optional<client_record>()> pick_client;
    std::function<std::optional<m_record>()> pick_material;
    // The main window's server-connection warning is visible.
    std::function<bool()> server_warning_shown;
    // Files, stock, printing: the main window sets `print` to the weighing printer.
    StoreHooks store_hooks;

    // Fills every field for wctx.weighing_mode. False, after telling the
    // operator, when the document to continue or edit is no longer in its
    // file (another station finished or deleted it) or its line is damaged.
    bool open_for_mode();
    // The last opening or OK found the document gone: the lists are stale.
    bool document_gone() const { return gone_; }

    // The texts as storing takes them.
    DocumentFields fields() const;
    MaterialTable& table() { return table_; }
    TFmaterial_multi& material_multi() { return *multi_; }
    bool table_layout() const { return table_layout_; }

    // Sets a field's text as typing would (tests and pickers).
    void set_registry(const QString& text);

public slots:
    void ok();                   // BBok
    void reject() override;      // "Anuluj"
    void change_weight();        // BBchange_weight
    void add_memory_weight();    // BBchange_weight_memo ("+PAM")
    void change_tare();          // BBtare
    void take_car_tare();        // BBcar_tare
    void change_weight_in();     // BBchange_weight_in
    void change_weight_out();    // BBchange_weight_out
    void choose_client();        // BBclient
    void choose_material();      // BBmaterial
    void choose_transport();     // BBtransport
    void open_material_table();  // BBmaterial_multi
    void clear_material_table(); // BBmaterial_multi_delete
    void registry_left();        // leaving CBregistry
    void registry2_left();       // leaving CBregistry2
    void recompute_net();
    void recompute_prices();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void register_texts();
    void build();
    void apply_look();
    void set_single_layout(bool single);
    void fill_from(const w_record& r);
    void clear_document();
    void fill_registry_list(const QString& filter);
    void fill_trailer_list(const QString& filter);
    // The text of a registration field changed by the operator: upper-cased,
    // and its list refilled and shown for it.
    void registry_edited(RegistryBox* box, bool trailer);
    // Escape released in a registration field: text cleared, list unfiltered.
    void registry_escaped(RegistryBox* box, bool trailer);
    void load_dictionary(QComboBox* box, const QString& path);
    void dictionary_add_clicked(QComboBox* box, const QString& path);
    void dictionary_delete_clicked(QComboBox* box, const QString& path);
    void set_client(const client_record& c);
    void set_direction(Direction d);
    void apply_direction_rule();
    void apply_single_direction();
    // The mass-correction note of now and the operator, with its reason if any.
    void set_update_note(const QString& reason = {});
    void net_after_tare(double tare);
    // An input box for a mass; nullopt when cancelled or refused (after the error).
    std::optional<double> ask_mass(const char16_t* caption_key, const char16_t* prompt_key,
                                   const QString& initial);
    // A new weighed mass ("Zmień masę", "+PAM") in the label of the mode, then
    // what follows it.
    void apply_weighed_mass(double mass);
    // What follows a mass button of the edit of a finished weighing.
    void after_mass_edit();
    bool server_down();
    // Whether a weighing at the time `text` would be in another unit than the
    // masses of this document (a unit switch lies between).
    bool crosses_unit_switch(const QString& text) const;
    QString mass7(double v) const;
    QString mass8(double v) const;
    void focus_field(DocField f);

    AppContext& ctx_;
    WeighingContext& wctx_;
    MaterialTable table_;
    WeighingStore store_;
    TFmaterial_multi* multi_ = nullptr;
    bool table_layout_ = false;
    bool gone_ = false;
    std::optional<w_record> original_;
    // The units of the stored masses, and whether this document's masses are
    // in Mg: today's unit, but the edit of a finished weighing keeps the unit
    // it was stored in, so its numbers go back unchanged.
    UnitHistory units_;
    bool unit_mg_ = false;
    // The controls of form_fields(), in its order.
    QList<QWidget*> bound_;

    QLabel* Pheader = nullptr;
    RegistryBox* CBregistry = nullptr;
    RegistryBox* CBregistry2 = nullptr;
    QLabel* Lempty_registry = nullptr;
    QLineEdit* Eweight_doc = nullptr;
    QComboBox* CBkierowca = nullptr;
    QLabel* Ltimein = nullptr;
    QLabel* Ltimeout = nullptr;
    QLabel* Ltimeout_caption = nullptr;
    QLabel* Lmasain2 = nullptr;
    QLabel* Lmasaout2 = nullptr;
    QLabel* Lmasaout_caption = nullptr;
    QLabel* Lmasanetto2 = nullptr;
    QLineEdit* Eweight_dirty = nullptr;
    QLineEdit* Eweight_dirty_prc = nullptr;
    QLabel* Lweight_dirty_caption = nullptr;
    QLabel* Lweight_dirty_prc_caption = nullptr;
    QLabel* Lweight_type = nullptr;
    QLabel* Iarrow_up = nullptr;
    QLabel* Iarrow_down = nullptr;
    QComboBox* CBweight_type = nullptr;
    QLabel* Loperator = nullptr;
    QLabel* Lupdate_info0 = nullptr;
    QLabel* Lupdate_info = nullptr;
    QLineEdit* Eclient_code = nullptr;
    QLineEdit* Eclient_shortname = nullptr;
    QLineEdit* Eclient_name = nullptr;
    QLineEdit* Eclient_address = nullptr;
    QLineEdit* Eclient_nip = nullptr;
    QLineEdit* Eclient_regon = nullptr;
    QLabel* Lempty_client_code = nullptr;
    QLabel* Lempty_client_name = nullptr;
    QLineEdit* Ematerial_code = nullptr;
    QLineEdit* Ematerial_name = nullptr;
    QLabel* Lempty_material_code = nullptr;
    QLabel* Lempty_material_name = nullptr;
    QWidget* single_material_ = nullptr;
    QPushButton* BBmaterial = nullptr;
    QPushButton* BBmaterial_multi = nullptr;
    QLabel* Lmaterial_multi = nullptr;
    QPushButton* BBmaterial_multi_delete = nullptr;
    QLineEdit* Eprice_net = nullptr;
    QComboBox* CBvat = nullptr;
    QLineEdit* Eprice_gross = nullptr;
    QLabel* Ltotal_price_net = nullptr;
    QLabel* Ltotal_vat = nullptr;
    QLabel* Ltotal_price_gross = nullptr;
    QLineEdit* Etransport_name = nullptr;
    QLineEdit* Etransport_address = nullptr;
    QLineEdit* Etransport_nip = nullptr;
    QLineEdit* Etransport_regon = nullptr;
    QComboBox* CBbox = nullptr;
    QComboBox* CBcity = nullptr;
    QComboBox* CBinfo = nullptr;
    QGroupBox* GBweight = nullptr;
    QLabel* Ldisplay = nullptr;
    QLabel* Ljednost = nullptr;
    QLabel* Ljednost_dirty = nullptr;
    QPushButton* BBchange_weight = nullptr;
    QPushButton* BBchange_weight_memo = nullptr;
    QPushButton* BBtare = nullptr;
    QPushButton* BBcar_tare = nullptr;
    QPushButton* BBchange_weight_in = nullptr;
    QPushButton* BBchange_weight_out = nullptr;
    QPushButton* BBok = nullptr;
    QPushButton* BBcancel = nullptr;
};

} // namespace tx
