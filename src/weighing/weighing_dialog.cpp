/*
 * Modal document form of one weighing: the operator's view of the shared WeighingContext and the
 * front end of a WeighingStore. After construction the caller sets the mode, with the matching
 * site row or selected record, in the context and calls open_for_mode. That call finds the on-site
 * or finished record being worked on, fills the controls and hands the store its hooks; only then
 * is the dialog run. Edits recompute the net, the direction and the prices in place, and the
 * pickers and dictionary buttons read and write the data files. OK reads the bound controls
 * through the form field table into DocumentFields and lets the store write them; the current and
 * memory masses it changes stay in the shared context.
 */
#include "weighing/weighing_dialog.h"
#include "core/server_warning.h"

#include "catalog/operator_rights.h"

#include "catalog/client_store.h"
#include "catalog/material_store.h"
#include "catalog/vehicle_store.h"
#include "core/app_context.h"
#include "core/data_file.h"
#include "core/text_util.h"
#include "ui/line_edits.h"
#include "ui/named_widgets.h"
#include "ui/translation.h"
#include "ui/window_size.h"
#include "weighing/doc_number.h"
#include "weighing/material_multi_dialog.h"
#include "weighing/record_units.h"
#include "weighing/registry_box.h"
#include "weighing/weighing_files.h"
#include "weighing/weighing_form_rules.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValidator>

namespace tx {

namespace {

using ui::named;

// Text controls take their capacity from the form's field table.
QLineEdit* edit(QWidget* parent, const char* name) {
    // The capacity is looked up under the control's object name, so the table that binds controls
    // to record fields also bounds what can be typed.
    auto* e = named(new QLineEdit(parent), name);
    e->setMaxLength(form_field_capacity(name));
    return e;
}

// Limits what is typed, not what the program fills in: a QLineEdit maximum
// length would also cut a stored price such as 10000.50 to "10000." when a
// document opens, and storing would then lose its cents.
class TypingLimit : public QValidator {
public:
    // shown_ follows every change of the text, typed or set by the program, so a value filled in
    // longer than the limit is kept.
    TypingLimit(QLineEdit* edit, int max) : QValidator(edit), max_(max) {
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& t) { shown_ = int(t.size()); });
    }
    // A text may grow up to the larger of the limit and the length last shown. With a limit of 8
    // and a stored price of 12 characters, a 13th character is refused, deleting one is accepted
    // and lowers the allowance to 11, and so on down to 8.
    State validate(QString& input, int&) const override {
        return input.size() <= std::max(max_, shown_) ? Acceptable : Invalid;
    }

private:
    int max_;
    int shown_ = 0;
};

QComboBox* combo(QWidget* parent, const char* name) {
    // The typed text never becomes a list item (NoInsert); a length limit is set only when the
    // field table gives a positive capacity.
    auto* c = named(new QComboBox(parent), name);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    if (const int max = form_field_capacity(name); max > 0)
        c->lineEdit()->setMaxLength(max);
    return c;
}

// Why a typed mass, deduction or price was refused: a number too large to be
// shown is a wrong value, anything else is not a number.
const char16_t* refusal_key(const QString& text, const char16_t* not_numeric_key) {
    // The text, spaces removed and put in the local decimal form, is tried as a plain number: if
    // it converts, the caller refused it for its size and the wrong-weight message is chosen;
    // otherwise the caller's not-a-number key.
    return to_number(to_local_decimal(remove_spaces(text))) ? u"M_FWEIGHT_WRONG_WEIGHT" : not_numeric_key;
}

RegistryBox* registry_box(QWidget* parent, const char* name) {
    auto* c = named(new RegistryBox(parent), name);
    if (const int max = form_field_capacity(name); max > 0)
        c->lineEdit()->setMaxLength(max);
    return c;
}

QLabel* star(QWidget* parent, const char* name) {
    // A red asterisk beside a required field; apply_look decides which ones show for the mode.
    auto* l = named(new QLabel(QStringLiteral("*"), parent), name);
    l->setStyleSheet(QStringLiteral("color: red"));
    return l;
}

QString text_of(const QWidget* w) {
    // Reads whichever kind of control a form field is bound to; a widget of any other kind reads
    // as empty.
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    if (auto* c = qobject_cast<const QComboBox*>(w))
        return c->currentText();
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    return {};
}

void set_text(QWidget* w, const QString& text) {
    // Counterpart of text_of; a combo box gets edit text, not a selected item, and a widget of
    // another kind is left as it is.
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(text);
    else if (auto* c = qobject_cast<QComboBox*>(w))
        c->setEditText(text);
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(text);
}

} // namespace

TFwazenie::TFwazenie(AppContext& ctx, WeighingContext& wctx, QWidget* parent)
    : QDialog(parent), ctx_(ctx), wctx_(wctx), store_(ctx, wctx, {}) {
    setObjectName(QStringLiteral("Fwazenie"));
    setWindowTitle(QStringLiteral("Dokument ważenia"));
    setModal(true);
    store_hooks = default_store_hooks(ctx);
    build();
    // The material table dialog shares table_, so it is made after build(). Its two callbacks call
    // this dialog's pick_material and server_warning_shown when they run, so the caller may set
    // those after construction; an unset picker yields no material, an unset warning hook false.
    multi_ = new TFmaterial_multi(ctx, table_, this);
    multi_->pick_material = [this] { return pick_material ? pick_material() : std::nullopt; };
    multi_->server_warning_shown = [this] { return server_warning_shown && server_warning_shown(); };
    register_texts();
}

void TFwazenie::register_texts() {
    // Registers this form's controls in the "Fweight" section by the object names build() gave
    // them, the same section apply_look reads the end-mass and tare captions from.
    ui::WindowTexts(this, "Fweight")
        .keys({"Caption",
               "BBok",
               "BBcancel",
               "BBclient",
               "BBmaterial",
               "BBtransport",
               "BBchange_weight",
               "BBchange_weight_memo",
               "BBtare",
               "GBweight",
               "GBtransport",
               "GBmaterial",
               "GBclient",
               "Lmaterial_code",
               "Lmaterial_name",
               "Lprice_net",
               "Lvat",
               "Lprice_gross",
               "Lclient_code",
               "Lclient_name",
               "Lclient_shortname",
               "Lclient_address",
               "Lclient_nip",
               "Lclient_regon",
               "Ltransport_name",
               "Ltransport_address",
               "Ltransport_nip",
               "Ltransport_regon",
               "Lregistry",
               "Lregistry2",
               "Lweight_doc",
               "Ldriver",
               "Lbox_name",
               "Lcity",
               "Linfo",
               "Ltime_beg0",
               "Ltime_end0",
               "Lweight_beg0",
               "Lweight_net0",
               "Lweight_box",
               "Ltotal_price_net0",
               "Ltotal_vat0",
               "Ltotal_price_gross0",
               "Loperator0",
               "Lweight_type0",
               "CBweight_type.Items[0]",
               "Lweight_dirty_prc",
               "Lupdate_info0",
               "BBchange_weight_hint",
               "BBchange_weight_memo_hint",
               "BBcar_tare_hint",
               "BBtare_hint",
               "CBweight_type.Items[1]"})
        // One label shows either caption: the look of the mode chooses it.
        .composed("Lweight_end0")
        .composed("Lweight_tare")
        .own_keys({"BBcar_tare", "Lmaterial_multi"});
}

TFwazenie::~TFwazenie() = default;

void TFwazenie::build() {
    Pheader = named(new QLabel(this), "Pheader");
    Pheader->setAlignment(Qt::AlignCenter);
    // A QLabel paints its palette's Window colour only with automatic background filling;
    // apply_look sets that colour per mode.
    Pheader->setAutoFillBackground(true);
    QFont hf = Pheader->font();
    hf.setBold(true);
    hf.setPointSize(hf.pointSize() + 4);
    Pheader->setFont(hf);
    Pheader->setMinimumHeight(36);

    // --- document
    auto* doc = new QGridLayout;
    CBregistry = registry_box(this, "CBregistry");
    CBregistry2 = registry_box(this, "CBregistry2");
    Lempty_registry = star(this, "Lempty_registry");
    Eweight_doc = edit(this, "Eweight_doc");
    CBkierowca = combo(this, "CBkierowca");
    Ltimein = named(new QLabel(this), "Ltimein");
    Ltimeout = named(new QLabel(this), "Ltimeout");
    // Kept as a member, unlike most captions, because apply_look hides this row for some modes.
    Ltimeout_caption = named(new QLabel(QStringLiteral("Waż. końc.:"), this), "Ltime_end0");
    Lmasain2 = named(new QLabel(this), "Lmasain2");
    Lmasaout2 = named(new QLabel(this), "Lmasaout2");
    // This caption doubles as the tare caption; apply_look rewrites its text for the mode.
    Lmasaout_caption = named(new QLabel(QStringLiteral("Masa kon.:"), this), "Lweight_end0");
    Lmasanetto2 = named(new QLabel(this), "Lmasanetto2");
    Eweight_dirty = edit(this, "Eweight_dirty");
    Eweight_dirty_prc = edit(this, "Eweight_dirty_prc");
    Lweight_dirty_caption = named(new QLabel(QStringLiteral("Masa opak:"), this), "Lweight_box");
    Lweight_dirty_prc_caption =
        named(new QLabel(QStringLiteral("Zanieczyszcz.:"), this), "Lweight_dirty_prc");
    Lweight_type = named(new QLabel(this), "Lweight_type");
    Iarrow_up = named(new QLabel(QStringLiteral("▲"), this), "Iarrow_up");
    Iarrow_down = named(new QLabel(QStringLiteral("▼"), this), "Iarrow_down");
    CBweight_type = named(new QComboBox(this), "CBweight_type");
    // Item 0 is unloading and item 1 loading; apply_single_direction reads index 1 as an issue and
    // any other as a receipt.
    CBweight_type->addItems({ctx_.msg(u"M_FWEIGHT_UNLOADING"), ctx_.msg(u"M_FWEIGHT_LOADING")});
    Loperator = named(new QLabel(this), "Loperator");
    Lupdate_info0 = named(new QLabel(QStringLiteral("Korekta masy:"), this), "Lupdate_info0");
    Lupdate_info = named(new QLabel(this), "Lupdate_info");
    int row = 0;
    // Adds one grid row of caption, control and optional marker in column 2, then moves to the
    // next row; rows written outside it advance row themselves.
    auto line = [&](const char* name, const QString& caption, QWidget* w, QWidget* extra = nullptr) {
        doc->addWidget(named(new QLabel(caption, this), name), row, 0);
        doc->addWidget(w, row, 1);
        if (extra)
            doc->addWidget(extra, row, 2);
        ++row;
    };
    line("Lregistry", QStringLiteral("Nr rej. pojazdu:"), CBregistry, Lempty_registry);
    line("Lregistry2", QStringLiteral("Przyczepa:"), CBregistry2);
    line("Lweight_doc", QStringLiteral("Nr dokumentu:"), Eweight_doc);
    line("Ldriver", QStringLiteral("Kierowca:"), CBkierowca);
    line("Ltime_beg0", QStringLiteral("Waż. pocz.:"), Ltimein);
    doc->addWidget(Ltimeout_caption, row, 0);
    doc->addWidget(Ltimeout, row++, 1);
    line("Lweight_beg0", QStringLiteral("Masa pocz.:"), Lmasain2);
    doc->addWidget(Lmasaout_caption, row, 0);
    doc->addWidget(Lmasaout2, row++, 1);
    line("Lweight_net0", QStringLiteral("Netto:"), Lmasanetto2);
    doc->addWidget(Lweight_dirty_caption, row, 0);
    auto* dirty = new QHBoxLayout;
    dirty->addWidget(Lweight_dirty_prc_caption);
    dirty->addWidget(Eweight_dirty_prc);
    dirty->addWidget(named(new QLabel(QStringLiteral("%"), this), "Lweight_dirty_prc_unit"));
    dirty->addWidget(Eweight_dirty);
    Ljednost_dirty = named(new QLabel(this), "Ljednost_dirty");
    dirty->addWidget(Ljednost_dirty);
    doc->addLayout(dirty, row++, 1);
    auto* dir = new QHBoxLayout;
    dir->addWidget(Lweight_type);
    dir->addWidget(Iarrow_up);
    dir->addWidget(Iarrow_down);
    dir->addWidget(CBweight_type);
    doc->addWidget(named(new QLabel(QStringLiteral("Rodzaj ważenia:"), this), "Lweight_type0"), row, 0);
    doc->addLayout(dir, row++, 1);
    line("Loperator0", QStringLiteral("Operator:"), Loperator);
    doc->addWidget(Lupdate_info0, row, 0);
    doc->addWidget(Lupdate_info, row++, 1);

    // --- client
    auto* client = named(new QGroupBox(QStringLiteral("Kontrahent "), this), "GBclient");
    auto* cg = new QGridLayout(client);
    Eclient_code = edit(this, "Eclient_code");
    Eclient_shortname = edit(this, "Eclient_shortname");
    Eclient_name = edit(this, "Eclient_name");
    Eclient_address = edit(this, "Eclient_address");
    Eclient_nip = edit(this, "Eclient_nip");
    Eclient_regon = edit(this, "Eclient_regon");
    Lempty_client_code = star(this, "Lempty_client_code");
    Lempty_client_name = star(this, "Lempty_client_name");
    auto* BBclient = ui::named_button_no_autodefault(this, "BBclient", QStringLiteral("Wybierz"));
    cg->addWidget(named(new QLabel(QStringLiteral("Kod:"), this), "Lclient_code"), 0, 0);
    cg->addWidget(Eclient_code, 0, 1);
    cg->addWidget(Lempty_client_code, 0, 2);
    cg->addWidget(named(new QLabel(QStringLiteral("Skrót:"), this), "Lclient_shortname"), 0, 3);
    cg->addWidget(Eclient_shortname, 0, 4);
    cg->addWidget(BBclient, 0, 5);
    cg->addWidget(named(new QLabel(QStringLiteral("Nazwa:"), this), "Lclient_name"), 1, 0);
    cg->addWidget(Eclient_name, 1, 1, 1, 4);
    cg->addWidget(Lempty_client_name, 1, 5);
    cg->addWidget(named(new QLabel(QStringLiteral("Adres:"), this), "Lclient_address"), 2, 0);
    cg->addWidget(Eclient_address, 2, 1, 1, 4);
    cg->addWidget(named(new QLabel(QStringLiteral("NIP:"), this), "Lclient_nip"), 3, 0);
    cg->addWidget(Eclient_nip, 3, 1);
    cg->addWidget(named(new QLabel(QStringLiteral("Regon:"), this), "Lclient_regon"), 3, 3);
    cg->addWidget(Eclient_regon, 3, 4);
    connect(BBclient, &QPushButton::clicked, this, &TFwazenie::choose_client);

    // --- material
    auto* material = named(new QGroupBox(QStringLiteral("Materiał "), this), "GBmaterial");
    auto* mg = new QGridLayout(material);
    single_material_ = new QWidget(this);
    auto* sg = new QGridLayout(single_material_);
    sg->setContentsMargins(0, 0, 0, 0);
    Ematerial_code = edit(this, "Ematerial_code");
    Ematerial_name = edit(this, "Ematerial_name");
    Lempty_material_code = star(this, "Lempty_material_code");
    Lempty_material_name = star(this, "Lempty_material_name");
    BBmaterial = ui::named_button_no_autodefault(this, "BBmaterial", QStringLiteral(" Wybierz"));
    Eprice_net = edit(this, "Eprice_net");
    // The limit edit() set is lifted to QLineEdit's widest value; the table's capacity now bounds
    // only typing, through TypingLimit.
    Eprice_net->setMaxLength(32767);
    Eprice_net->setValidator(new TypingLimit(Eprice_net, form_field_capacity("Eprice_net")));
    CBvat = named(new QComboBox(this), "CBvat");
    Eprice_gross = edit(this, "Eprice_gross");
    // The gross price is only ever written by recompute_prices.
    Eprice_gross->setReadOnly(true);
    sg->addWidget(named(new QLabel(QStringLiteral("Kod:"), this), "Lmaterial_code"), 0, 0);
    sg->addWidget(Ematerial_code, 0, 1);
    sg->addWidget(Lempty_material_code, 0, 2);
    sg->addWidget(BBmaterial, 0, 3);
    sg->addWidget(named(new QLabel(QStringLiteral("Nazwa:"), this), "Lmaterial_name"), 1, 0);
    sg->addWidget(Ematerial_name, 1, 1);
    sg->addWidget(Lempty_material_name, 1, 2);
    sg->addWidget(named(new QLabel(QStringLiteral("Cena netto:"), this), "Lprice_net"), 2, 0);
    sg->addWidget(Eprice_net, 2, 1);
    sg->addWidget(named(new QLabel(QStringLiteral("VAT%:"), this), "Lvat"), 3, 0);
    sg->addWidget(CBvat, 3, 1);
    sg->addWidget(named(new QLabel(QStringLiteral("Cena brutto:"), this), "Lprice_gross"), 4, 0);
    sg->addWidget(Eprice_gross, 4, 1);
    BBmaterial_multi = ui::named_button_no_autodefault(this, "BBmaterial_multi", QStringLiteral("(...)"));
    Lmaterial_multi = named(new QLabel(QStringLiteral("Tabela materiałów"), this), "Lmaterial_multi");
    BBmaterial_multi_delete =
        ui::named_button_no_autodefault(this, "BBmaterial_multi_delete", QStringLiteral("X"));
    Ltotal_price_net = named(new QLabel(this), "Ltotal_price_net");
    Ltotal_vat = named(new QLabel(this), "Ltotal_vat");
    Ltotal_price_gross = named(new QLabel(this), "Ltotal_price_gross");
    // single_material_ holds the single-material controls; set_single_layout shows either it or
    // the table label and its delete button.
    mg->addWidget(single_material_, 0, 0, 1, 3);
    mg->addWidget(Lmaterial_multi, 1, 0);
    mg->addWidget(BBmaterial_multi_delete, 1, 1);
    mg->addWidget(BBmaterial_multi, 1, 2);
    mg->addWidget(named(new QLabel(QStringLiteral("Wartość netto:"), this), "Ltotal_price_net0"), 2, 0);
    mg->addWidget(Ltotal_price_net, 2, 1);
    mg->addWidget(named(new QLabel(QStringLiteral("VAT:"), this), "Ltotal_vat0"), 3, 0);
    mg->addWidget(Ltotal_vat, 3, 1);
    mg->addWidget(named(new QLabel(QStringLiteral("Wartość brutto:"), this), "Ltotal_price_gross0"), 4, 0);
    mg->addWidget(Ltotal_price_gross, 4, 1);
    connect(BBmaterial, &QPushButton::clicked, this, &TFwazenie::choose_material);
    connect(BBmaterial_multi, &QPushButton::clicked, this, &TFwazenie::open_material_table);
    connect(BBmaterial_multi_delete, &QPushButton::clicked, this, &TFwazenie::clear_material_table);

    // --- transport and the dictionaries
    auto* transport = named(new QGroupBox(QStringLiteral("Transport "), this), "GBtransport");
    auto* tg = new QGridLayout(transport);
    Etransport_name = edit(this, "Etransport_name");
    Etransport_address = edit(this, "Etransport_address");
    Etransport_nip = edit(this, "Etransport_nip");
    Etransport_regon = edit(this, "Etransport_regon");
    auto* BBtransport = ui::named_button_no_autodefault(this, "BBtransport", QStringLiteral("Wybierz"));
    tg->addWidget(named(new QLabel(QStringLiteral("Nazwa:"), this), "Ltransport_name"), 0, 0);
    tg->addWidget(Etransport_name, 0, 1);
    tg->addWidget(BBtransport, 0, 2);
    tg->addWidget(named(new QLabel(QStringLiteral("Adres:"), this), "Ltransport_address"), 1, 0);
    tg->addWidget(Etransport_address, 1, 1);
    tg->addWidget(named(new QLabel(QStringLiteral("NIP:"), this), "Ltransport_nip"), 2, 0);
    tg->addWidget(Etransport_nip, 2, 1);
    tg->addWidget(named(new QLabel(QStringLiteral("Regon:"), this), "Ltransport_regon"), 3, 0);
    tg->addWidget(Etransport_regon, 3, 1);
    connect(BBtransport, &QPushButton::clicked, this, &TFwazenie::choose_transport);

    auto* extra = new QGridLayout;
    CBbox = combo(this, "CBbox");
    CBcity = combo(this, "CBcity");
    CBinfo = combo(this, "CBinfo");
    // One dictionary row: its combo box, caption, button names and the DataFolder member holding
    // its file path.
    struct Dict {
        QComboBox* box;
        const char* label;
        QString caption;
        const char* add;
        const char* del;
        QString DataFolder::*path;
    };
    const Dict dicts[] = {
        {CBbox, "Lbox_name", QStringLiteral("Nazwa opak.:"), "SBbox_add", "SBbox_delete",
         &DataFolder::opakowanie},
        {CBcity, "Lcity", QStringLiteral("Miejsce rozład.:"), "SBcity_add", "SBcity_delete",
         &DataFolder::miasto},
        {CBinfo, "Linfo", QStringLiteral("Uwagi:"), "SBinfo_add", "SBinfo_delete", &DataFolder::info}};
    int drow = 0;
    for (const Dict& d : dicts) {
        auto* add = ui::named_button_no_autodefault(this, d.add, QStringLiteral("+"),
                                                    QStringLiteral("Dodaj do słownika"));
        auto* del = ui::named_button_no_autodefault(this, d.del, QStringLiteral("-"),
                                                    QStringLiteral("Usuń ze słownika"));
        QComboBox* box = d.box;
        // The member pointer is captured, not the path, and ctx_.data.*path is read at each click,
        // so the path the context holds then is the one used.
        auto path = d.path;
        connect(add, &QPushButton::clicked, this,
                [this, box, path] { dictionary_add_clicked(box, ctx_.data.*path); });
        connect(del, &QPushButton::clicked, this,
                [this, box, path] { dictionary_delete_clicked(box, ctx_.data.*path); });
        extra->addWidget(named(new QLabel(d.caption, this), d.label), drow, 0);
        extra->addWidget(box, drow, 1);
        extra->addWidget(add, drow, 2);
        extra->addWidget(del, drow, 3);
        ++drow;
    }

    // --- current weighing and the mass buttons
    GBweight = named(new QGroupBox(QStringLiteral(" Bieżące ważenie: "), this), "GBweight");
    auto* wg = new QVBoxLayout(GBweight);
    Ldisplay = named(new QLabel(this), "Ldisplay");
    QFont df = Ldisplay->font();
    df.setPointSize(df.pointSize() + 10);
    df.setBold(true);
    Ldisplay->setFont(df);
    Ldisplay->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Ljednost = named(new QLabel(this), "Ljednost");
    QFont uf = Ljednost->font();
    uf.setPointSize(uf.pointSize() + 4);
    Ljednost->setFont(uf);
    auto* display_row = new QHBoxLayout;
    display_row->addWidget(Ldisplay, 1);
    display_row->addWidget(Ljednost);
    wg->addLayout(display_row);
    BBchange_weight =
        ui::named_button_no_autodefault(this, "BBchange_weight", QStringLiteral("Zmień masę i czas"),
                                        QStringLiteral("Modyfikuj masę i czas ważenia ręcznie"));
    BBchange_weight_memo =
        ui::named_button_no_autodefault(this, "BBchange_weight_memo", QStringLiteral("+PAM"),
                                        QStringLiteral("Do bieżącej masy dodaj masę z pamięci"));
    auto* wb = new QHBoxLayout;
    wb->addWidget(BBchange_weight);
    wb->addWidget(BBchange_weight_memo);
    wg->addLayout(wb);
    BBtare = ui::named_button_no_autodefault(this, "BBtare", QStringLiteral("  Zmień tarę"),
                                             QStringLiteral("Modyfikuj tarę ręcznie"));
    BBcar_tare = ui::named_button_no_autodefault(this, "BBcar_tare", QStringLiteral("Tara pojazdu"),
                                                 QStringLiteral("Pobierz tarę przypisaną do pojazdu"));
    BBchange_weight_in = ui::named_button_no_autodefault(this, "BBchange_weight_in", QStringLiteral("..."),
                                                         QStringLiteral("Modyfikuj masę ręcznie"));
    BBchange_weight_out = ui::named_button_no_autodefault(this, "BBchange_weight_out", QStringLiteral("..."),
                                                          QStringLiteral("Modyfikuj masę ręcznie"));
    // These fixed rows follow from the order of the rows above: 6 is the initial mass, 7 the end
    // mass or tare, 8 the net. A row added earlier in the grid would move them.
    doc->addWidget(BBchange_weight_in, 6, 2);
    doc->addWidget(BBtare, 7, 2);
    doc->addWidget(BBchange_weight_out, 7, 3);
    doc->addWidget(BBcar_tare, 8, 2);
    connect(BBchange_weight, &QPushButton::clicked, this, &TFwazenie::change_weight);
    connect(BBchange_weight_memo, &QPushButton::clicked, this, &TFwazenie::add_memory_weight);
    connect(BBtare, &QPushButton::clicked, this, &TFwazenie::change_tare);
    connect(BBcar_tare, &QPushButton::clicked, this, &TFwazenie::take_car_tare);
    connect(BBchange_weight_in, &QPushButton::clicked, this, &TFwazenie::change_weight_in);
    connect(BBchange_weight_out, &QPushButton::clicked, this, &TFwazenie::change_weight_out);

    BBok = ui::named_button_no_autodefault(this, "BBok", QStringLiteral("OK"));
    BBcancel = ui::named_button_no_autodefault(this, "BBcancel", QStringLiteral("Anuluj"));
    connect(BBok, &QPushButton::clicked, this, &TFwazenie::ok);
    connect(BBcancel, &QPushButton::clicked, this, &TFwazenie::reject);

    auto* left = new QVBoxLayout;
    left->addLayout(doc);
    left->addWidget(GBweight);
    left->addLayout(extra);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(client);
    right->addWidget(material);
    right->addWidget(transport);
    right->addStretch();
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BBok);
    buttons->addWidget(BBcancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(Pheader);
    main->addLayout(columns);
    main->addLayout(buttons);

    // --- events
    connect(Eweight_dirty, &QLineEdit::textEdited, this, &TFwazenie::recompute_net);
    connect(Eweight_dirty_prc, &QLineEdit::textEdited, this, &TFwazenie::recompute_net);
    // Leaving either deduction edit while the deduction mass is empty writes a zero mass there and
    // recomputes the net; an empty percentage alone is left as it is.
    for (QLineEdit* e : {Eweight_dirty, Eweight_dirty_prc})
        connect(e, &QLineEdit::editingFinished, this, [this] {
            if (remove_spaces(Eweight_dirty->text()).isEmpty()) {
                Eweight_dirty->setText(mass8(0));
                recompute_net();
            }
        });
    connect(Eprice_net, &QLineEdit::textEdited, this, &TFwazenie::recompute_prices);
    // On leaving, a price typed_value reads is rewritten in money form and anything else becomes
    // 0.00; the net and then the prices are recomputed.
    connect(Eprice_net, &QLineEdit::editingFinished, this, [this] {
        const auto p = typed_value(Eprice_net->text());
        Eprice_net->setText(p ? money_text(*p) : QStringLiteral("0.00"));
        recompute_net();
    });
    // currentIndexChanged also fires when the program refills the list, which is why open_for_mode
    // blocks CBvat's signals while doing so.
    connect(CBvat, &QComboBox::currentIndexChanged, this, &TFwazenie::recompute_prices);
    connect(CBweight_type, &QComboBox::currentIndexChanged, this, &TFwazenie::apply_single_direction);
    connect(CBregistry, &RegistryBox::left, this, &TFwazenie::registry_left);
    connect(CBregistry2, &RegistryBox::left, this, &TFwazenie::registry2_left);
    // Picking from the list is handled like leaving the box, so client, drivers, trailer and tare
    // follow either way.
    connect(CBregistry, &RegistryBox::choice_picked, this, &TFwazenie::registry_left);
    connect(CBregistry2, &RegistryBox::choice_picked, this, &TFwazenie::registry2_left);
    // textEdited fires only for the user's typing, not for setEditText, so the program's own
    // changes neither refilter nor reopen the list.
    connect(CBregistry->lineEdit(), &QLineEdit::textEdited, this,
            [this] { registry_edited(CBregistry, false); });
    connect(CBregistry2->lineEdit(), &QLineEdit::textEdited, this,
            [this] { registry_edited(CBregistry2, true); });
    // findChildren is recursive, so the combo boxes' own line edits are filtered too: Enter then
    // moves on from any text control, and Escape reaches the registration boxes.
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w))
            w->installEventFilter(this);
    // bound_ holds at each index the control named by the same form_fields() entry; fill_from and
    // fields() walk both lists together, so the table's names must be those given in build().
    for (const FormField& f : form_fields()) {
        bound_ << findChild<QWidget*>(QLatin1StringView(f.control));
        Q_ASSERT(bound_.back());
    }
    // One size for every mode: what the fullest form needs (nothing is hidden
    // yet), so OK stays where the operator expects it; never beyond the screen.
    setFixedSize(sizeHint().expandedTo({980, 640}).boundedTo(ui::largest_window_size(this)));
}

// ---- helpers ------------------------------------------------------------------

QString TFwazenie::mass7(double v) const {
    return net_mass_text(v, ctx_.settings.Ilosc_miejsc_dziesietnych);
}
QString TFwazenie::mass8(double v) const {
    return mass_text(v, ctx_.settings.Ilosc_miejsc_dziesietnych);
}

// When the caller's hook reports the server warning as shown, the unreachable message is shown and
// true returned; the pickers and the vehicle tare stop on it. Without a hook it is false.
bool TFwazenie::server_down() {
    if (server_warning_shown && server_warning_shown()) {
        ctx_.dialogs->error(server_unreachable_text());
        return true;
    }
    return false;
}

void TFwazenie::set_direction(Direction d) {
    // Only an issue shows the up arrow and only a receipt the down arrow; Direction::none hides
    // both.
    Lweight_type->setText(direction_text(ctx_, d));
    Iarrow_up->setVisible(d == Direction::issue);
    Iarrow_down->setVisible(d == Direction::receipt);
}

void TFwazenie::apply_direction_rule() {
    // Compares the current mass with the initial mass as the form shows it.
    set_direction(direction_of(wctx_.current_weight, shown_mass(Lmasain2->text())));
}

void TFwazenie::apply_single_direction() {
    // Only a single weighing whose direction box is shown follows the box: index 1 (loading) is an
    // issue, any other a receipt.
    if (wctx_.weighing_mode == mode_single && !CBweight_type->isHidden())
        set_direction(CBweight_type->currentIndex() == 1 ? Direction::issue : Direction::receipt);
}

void TFwazenie::set_update_note(const QString& reason) {
    // The note carries the clock's now, the logged-in operator and the reason; its caption, hidden
    // by clear_document, is shown again.
    Lupdate_info->setText(update_note(ctx_.clock->now(), ctx_.operator_name, reason));
    Lupdate_info0->setVisible(true);
}

void TFwazenie::focus_field(DocField f) {
    // Only these fields can take the focus after a refused OK; any other DocField leaves it where
    // it was.
    const std::pair<DocField, QWidget*> targets[] = {
        {DocField::weight_doc, Eweight_doc},       {DocField::registry, CBregistry},
        {DocField::material_code, Ematerial_code}, {DocField::material_name, Ematerial_name},
        {DocField::client_code, Eclient_code},     {DocField::client_name, Eclient_name},
        {DocField::weight_dirty, Eweight_dirty}};
    for (const auto& [field, widget] : targets)
        if (field == f)
            widget->setFocus();
}

void TFwazenie::set_client(const client_record& c) {
    // All six client texts are replaced, also by empty ones when the client has none.
    Eclient_code->setText(c.code);
    Eclient_shortname->setText(c.short_name);
    Eclient_name->setText(c.name);
    Eclient_address->setText(c.address);
    Eclient_nip->setText(c.nip);
    Eclient_regon->setText(c.regon);
}

// ---- opening ------------------------------------------------------------------

void TFwazenie::set_single_layout(bool single) {
    // table_layout_ reaches the store through fields(); the single-material controls and the table
    // label are never shown together.
    table_layout_ = !single;
    single_material_->setVisible(single);
    Lmaterial_multi->setVisible(!single);
    BBmaterial_multi_delete->setVisible(!single);
}

void TFwazenie::apply_look() {
    // The mode, the settings and the logged-in operator decide the title, colour, visible rows and
    // required-field markers.
    const FormLook look = form_look(wctx_.weighing_mode, ctx_.settings, ctx_.operator_name);
    Pheader->setText(ctx_.msg(look.title_key));
    QPalette pal = Pheader->palette();
    pal.setColor(QPalette::Window, look.colour);
    pal.setColor(QPalette::WindowText, Qt::white);
    Pheader->setPalette(pal);

    GBweight->setVisible(look.weighing_group);
    Ltimeout->setVisible(look.time_out_row);
    Ltimeout_caption->setVisible(look.time_out_row);
    // One label shows the end mass or the tare: its caption follows the look,
    // in the translation's words.
    const ui::InterfaceTexts& texts = ui::InterfaceTexts::instance();
    Lmasaout_caption->setText(
        look.tare_row
            ? texts.text(QStringLiteral("Fweight"), QStringLiteral("Lweight_tare"), QStringLiteral("Tara:"))
            : texts.text(QStringLiteral("Fweight"), QStringLiteral("Lweight_end0"),
                         QStringLiteral("Masa kon.:")));
    BBtare->setVisible(look.tare_row);
    BBcar_tare->setVisible(look.tare_row);
    CBweight_type->setVisible(look.weight_type_box);
    BBmaterial_multi->setVisible(look.material_table_button);
    BBchange_weight_in->setVisible(look.mass_buttons);
    BBchange_weight_out->setVisible(look.mass_buttons);
    BBchange_weight->setEnabled(look.change_weight_enabled);

    // With a percentage deduction the percent edit is shown and the mass edit disabled, because
    // recompute_net then writes that mass from the percentage. The unit label is found by name, as
    // it is not kept as a member.
    Eweight_dirty_prc->setVisible(look.percent_deduction);
    Lweight_dirty_prc_caption->setVisible(look.percent_deduction);
    findChild<QLabel*>(QStringLiteral("Lweight_dirty_prc_unit"))->setVisible(look.percent_deduction);
    Lweight_dirty_caption->setVisible(!look.percent_deduction);
    Eweight_dirty->setEnabled(!look.percent_deduction);

    Lempty_registry->setVisible(look.registry_marker);
    Lempty_client_code->setVisible(look.client_markers);
    Lempty_client_name->setVisible(look.client_markers);
    Lempty_material_code->setVisible(look.material_markers);
    Lempty_material_name->setVisible(look.material_markers);
}

void TFwazenie::clear_document() {
    // Empties what a new document must not inherit from the previous opening; registrations,
    // dictionaries, masses and times are set separately by open_for_mode.
    for (QLineEdit* e : {Eclient_code, Eclient_shortname, Eclient_name, Eclient_address, Eclient_nip,
                         Eclient_regon, Ematerial_code, Ematerial_name, Etransport_name, Etransport_address,
                         Etransport_nip, Etransport_regon, Eprice_net, Eprice_gross, Eweight_dirty_prc})
        e->clear();
    CBkierowca->clear();
    CBkierowca->setEditText(QString());
    Lupdate_info->clear();
    Lupdate_info0->setVisible(false);
}

void TFwazenie::fill_from(const w_record& r) {
    const int d = ctx_.settings.Ilosc_miejsc_dziesietnych;
    // The driver list is emptied first, so only the edit text set from the record remains.
    CBkierowca->clear();
    // Every form field with a record member takes its text straight from the record; the fields
    // below need conversion and are set by hand.
    const QList<FormField>& fields = form_fields();
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].record)
            set_text(bound_[i], r.*fields[i].record);
    Lupdate_info0->setVisible(!r.update_info.isEmpty());
    // A deduction of -1 (none) shows as a zero mass, and no price (-1) as an empty price.
    Eweight_dirty->setText(mass_text(r.weight_dirty == -1 ? 0 : r.weight_dirty, d));
    Eweight_dirty_prc->clear();
    Ltimein->setText(format_record_time(r.time_in));
    Lmasain2->setText(mass_text(r.weight_in, d));
    Eprice_net->setText(r.price_net == -1 ? QString() : money_text(r.price_net));
    const int vat = CBvat->findText(r.vat);
    // A VAT text not found among the loaded rates selects the first rate.
    CBvat->setCurrentIndex(vat >= 0 ? vat : 0);
}

// Must run after the mode and its site row or selected record are set in the shared context, and
// before the dialog is shown. On false the message has been shown, gone_ is set and the dialog
// must not be run.
bool TFwazenie::open_for_mode() {
    const int mode = wctx_.weighing_mode;
    // No material table or table layout is carried over from the previous opening.
    table_.clear();
    set_single_layout(true);
    apply_look();
    // Whether the number may be edited comes from the settings; below, a document with parts may
    // lock it again.
    Eweight_doc->setReadOnly(!ctx_.settings.Mozliwosc_edycji_numeru_dokumentu_wagowego);
    CBregistry->setEnabled(true);
    CBregistry2->setEnabled(true);

    // The document being continued or edited.
    gone_ = false;
    QString line;
    int parts = 0;
    // A continued on-site weighing is looked up in plac by document number and initial time as its
    // row lists them; an edited finished one in the month file chosen by its final time.
    if (continues_site_record(mode)) {
        const SiteRow& s = wctx_.site_row;
        line = find_line_by_two_fields(ctx_.data.plac, s.weight_doc, 1, 7, s.time_in);
        parts = count_parts(s.weight_doc, s.registry, ctx_.data.plac);
    } else if (mode == mode_edit_finished) {
        const SelWRecord& s = wctx_.sel_w_record;
        const QString month = month_file_of_time_text(ctx_.data, s.time_out);
        line = find_line_by_two_fields(month, s.weight_doc, 1, 7, s.time_in);
        parts = count_parts(s.weight_doc, s.registry, month);
    }
    const std::optional<w_record> rec = parse_w_record(line);
    // New documents (initial, single) need no line. Otherwise a missing line is reported as gone
    // and an unreadable one as damaged, and gone_ tells the caller.
    if (!starts_new_document(mode) && !rec) {
        ctx_.dialogs->error(line.isEmpty() ? document_gone_text() : document_damaged_text());
        gone_ = true;
        return false;
    }
    // When count_parts finds parts for this document number and registry, both registrations are
    // locked, and the number too unless a finished weighing is edited.
    if (parts > 0) {
        CBregistry->setEnabled(false);
        CBregistry2->setEnabled(false);
        if (mode != mode_edit_finished)
            Eweight_doc->setReadOnly(true);
    }
    // Only an edited finished weighing gives the store an original; begin() receives it before
    // anything is filled.
    original_ = mode == mode_edit_finished ? rec : std::nullopt;
    StoreHooks hooks = store_hooks;
    // The caller's hooks are kept; only a missing server-warning hook is supplied, forwarding to
    // this dialog's callback when called.
    if (!hooks.server_warning_shown)
        hooks.server_warning_shown = [this] { return server_warning_shown && server_warning_shown(); };
    store_.set_hooks(std::move(hooks));
    store_.begin(original_);

    // Signals are blocked so recompute_prices does not run on a half-filled rate list.
    CBvat->blockSignals(true);
    CBvat->clear();
    CBvat->addItems(load_vat_rates(ctx_.data.vat).rates);
    CBvat->blockSignals(false);
    CBregistry->setEditText(QString());
    CBregistry2->setEditText(QString());
    // Registrations start empty with the full vehicle list, and the three dictionaries are reread
    // from their files at each opening.
    fill_registry_list(QString());
    load_dictionary(CBbox, ctx_.data.opakowanie);
    load_dictionary(CBcity, ctx_.data.miasto);
    load_dictionary(CBinfo, ctx_.data.info);

    units_ = UnitHistory::read(ctx_.data, ctx_.settings.Masa_w_Mg);
    // An edited finished weighing keeps the unit of the time it was stored; every other mode uses
    // today's unit. The mismatch below can therefore happen only in mode 100, where rec holds the
    // record.
    unit_mg_ = mode == mode_edit_finished ? units_.stored_in_mg(stored_time(*rec)) : units_.mg_now();
    if (unit_mg_ != units_.mg_now())
        wctx_.current_weight = rec->weight_out; // the list showed it in today's unit
    // The display repeats the main window's text when one was taken; otherwise the current mass.
    Ldisplay->setText(wctx_.display_text.isEmpty() ? mass7(wctx_.current_weight) : wctx_.display_text);
    // The unit label of the main window's display (kg, g, t, lb, or Mg), or
    // the unit an edited weighing was stored in.
    const QString unit = unit_mg_ != units_.mg_now() ? unit_name(unit_mg_) : ctx_.settings.Jednostka;
    Ljednost->setText(unit);
    Ljednost_dirty->setText(unit);
    switch (mode) {
    case mode_initial:
    case mode_single: {
        clear_document();
        CBvat->setCurrentIndex(0);
        // The number is the counter's next for the weighing time; a time text that does not parse
        // passes a null date-time.
        Eweight_doc->setText(
            format_doc_number(ctx_, parse_record_time(wctx_.weighing_time).value_or(QDateTime())));
        Eweight_dirty->setText(mass8(0));
        Ltimein->setText(wctx_.weighing_time);
        Ltimeout->setText(ctx_.msg(u"M_FWEIGHT_NONE"));
        Lmasain2->setText(mass8(wctx_.current_weight));
        Loperator->setText(ctx_.operator_name);
        if (mode == mode_initial) {
            // An initial weighing has no second mass: end mass and net show "-", which
            // recompute_net leaves alone and recompute_prices reads as no net.
            Lmasaout2->setText(QStringLiteral("-"));
            Lmasanetto2->setText(QStringLiteral("-"));
            set_direction(Direction::none);
        } else {
            Lmasaout2->setText(mass8(0));
            // With setting 1 the box goes back to its first item with signals blocked, so
            // apply_single_direction does not override the preset direction set next.
            if (ctx_.settings.Rodzaj_wazenia_pojedynczego == 1) {
                CBweight_type->blockSignals(true);
                CBweight_type->setCurrentIndex(0);
                CBweight_type->blockSignals(false);
            }
            set_direction(single_preset_direction(ctx_.settings.Rodzaj_wazenia_pojedynczego));
            // The end row starts at a zero tare, so the single weighing's net is computed at once.
            recompute_net();
        }
        break;
    }
    case mode_final:
    case mode_intermediate:
        fill_from(*rec);
        // The weighing time and current mass become the end time and end mass; the direction
        // compares them with the stored initial mass.
        Ltimeout->setText(wctx_.weighing_time);
        Lmasaout2->setText(mass8(wctx_.current_weight));
        apply_direction_rule();
        recompute_net();
        break;
    case mode_edit_site:
        fill_from(*rec);
        // An edited on-site weighing still has no end: no final time, "-" for end mass and net.
        Ltimeout->setText(ctx_.msg(u"M_FWEIGHT_NONE"));
        Lmasaout2->setText(QStringLiteral("-"));
        Lmasanetto2->setText(QStringLiteral("-"));
        set_direction(Direction::none);
        break;
    case mode_edit_finished:
        fill_from(*rec);
        // A finished weighing shows its own end, net and direction, the direction taken from its
        // stored kind.
        Ltimeout->setText(format_record_time(rec->time_out));
        Lmasaout2->setText(mass8(rec->weight_out));
        Lmasanetto2->setText(mass8(rec->weight_net));
        set_direction(direction_of_kind(rec->kind));
        break;
    default:
        break;
    }
    // A weighed mass from the simulation buttons is not the indicator's: the
    // dialog, the lists and the printouts show it as a correction.
    if (wctx_.simulated_mass && weighed_mass_slot(mode) != MassSlot::none)
        set_update_note(QString::fromUtf16(simulation_note));
    recompute_prices();
    // Focus starts on the registration when it may still be changed, with its text selected for
    // overtyping; otherwise on the driver.
    if (CBregistry->isEnabled()) {
        CBregistry->setFocus();
        CBregistry->lineEdit()->selectAll();
    } else {
        CBkierowca->setFocus();
    }
    return true;
}

// ---- net and prices -------------------------------------------------------------

void TFwazenie::recompute_net() {
    const int mode = wctx_.weighing_mode;
    const bool percent_mode = ctx_.settings.Typ_korekty_masy == 1;
    // Outside percent mode the percentage stays 0 and its edit is not read.
    std::optional<long long> percent = 0;
    if (percent_mode)
        percent = percent_value(Eweight_dirty_prc->text());
    const auto deduction = deduction_value(Eweight_dirty->text());
    // The percentage is checked before the deduction mass. The first one refused gets the message,
    // loses its last character (the one just typed when this runs from textEdited) and the focus,
    // and nothing is recomputed.
    QLineEdit* bad = !percent ? Eweight_dirty_prc : !deduction ? Eweight_dirty : nullptr;
    if (bad) {
        ctx_.dialogs->error(ctx_.msg(refusal_key(bad->text(), u"M_FWEIGHT_BOX_WEIGHT_NOT_NUMERIC")));
        bad->setText(bad->text().chopped(bad->text().isEmpty() ? 0 : 1));
        bad->setFocus();
        return;
    }
    if (mode == mode_initial || mode == mode_edit_site)
        return; // no second mass: the net stays "-"
    // In a single weighing the net's first mass is the tare row, otherwise the initial mass; the
    // current mass is always the other.
    const double reference = shown_mass(mode == mode_single ? Lmasaout2->text() : Lmasain2->text());
    const NetMass n = net_mass(reference, wctx_.current_weight, percent_mode ? 1 : 0, *deduction, *percent);
    Lmasanetto2->setText(mass7(n.net));
    // In percent mode the deduction mass is an output: net_mass derives it from the percentage and
    // it is written back.
    if (percent_mode)
        Eweight_dirty->setText(mass8(n.deduction));
    recompute_prices();
}

void TFwazenie::recompute_prices() {
    // An empty price means no price. A refused one loses its last character and stops before any
    // total is shown.
    const QString text = remove_spaces(Eprice_net->text());
    std::optional<double> price;
    if (!text.isEmpty()) {
        price = typed_value(text);
        if (!price) {
            ctx_.dialogs->error(ctx_.msg(refusal_key(text, u"M_FWEIGHT_PRICE_NOT_NUMERIC")));
            Eprice_net->setText(Eprice_net->text().chopped(1));
            Eprice_net->setFocus();
            return;
        }
    }
    std::optional<double> net;
    // A net of "-" means no second mass yet, so price_texts gets no net to compute totals with.
    if (Lmasanetto2->text() != QStringLiteral("-"))
        net = to_number(to_local_decimal(Lmasanetto2->text()));
    const PriceTexts t = price_texts(price, vat_rate_of(CBvat->currentText()), net);
    Eprice_gross->setText(t.price_gross);
    Ltotal_price_net->setText(t.total_net);
    Ltotal_vat->setText(t.total_vat);
    Ltotal_price_gross->setText(t.total_gross);
}

// ---- registrations ----------------------------------------------------------------

void TFwazenie::fill_registry_list(const QString& filter) {
    // The list offered so far lets go of the catalogue first: when the file
    // changed on disk, the copy read anew can then take the old one's memory.
    CBregistry->set_choices({});
    CBregistry->set_choices(offered_registries(ctx_.data.pojazdy, filter));
}

void TFwazenie::fill_trailer_list(const QString& filter) {
    // Trailers are offered for the vehicle registration now in CBregistry, narrowed by the typed
    // filter.
    CBregistry2->set_choices(
        RegistryChoices(trailer_registries(ctx_.data.pojazdy_tara, CBregistry->currentText(), filter)));
}

void TFwazenie::registry_edited(RegistryBox* box, bool trailer) {
    QLineEdit* edit = box->lineEdit();
    const QString text = edit->text();
    trailer ? fill_trailer_list(text) : fill_registry_list(text);
    // An emptied box closes its list instead of offering everything.
    if (text.isEmpty()) {
        box->hidePopup();
        return;
    }
    // Typed text is upper-cased in ASCII at once, keeping the cursor; the full upper_pl conversion
    // happens when the box is left.
    ui::replace_text_keeping_cursor(edit, upper_ascii(text));
    box->show_choices();
}

void TFwazenie::registry_escaped(RegistryBox* box, bool trailer) {
    // Escape empties the box and restores the unfiltered list.
    box->setEditText(QString());
    trailer ? fill_trailer_list(QString()) : fill_registry_list(QString());
    box->hidePopup();
}

void TFwazenie::set_registry(const QString& text) {
    // Enters a registration as if typed and left: the list is refiltered, its popup closed, and
    // registry_left fills client, driver, trailer and tare.
    CBregistry->setEditText(text);
    registry_edited(CBregistry, false);
    CBregistry->hidePopup();
    registry_left();
}

void TFwazenie::registry_left() {
    // An empty registration changes nothing else.
    const QString reg = upper_pl(CBregistry->currentText());
    CBregistry->setEditText(reg);
    if (reg.isEmpty())
        return;
    const int mode = wctx_.weighing_mode;
    const bool fresh = starts_new_document(mode);
    QStringList drivers;
    client_record client;
    // A vehicle found in the catalogue fills the client when the document is new or no client
    // code, name or short name is filled, and replaces the drivers when the document is new or no
    // driver is filled, selecting the last one.
    if (vehicle_details_by_registry(ctx_.data.pojazdy, reg, QString(), drivers, client)) {
        if (fresh || (Eclient_name->text().isEmpty() && Eclient_code->text().isEmpty() &&
                      Eclient_shortname->text().isEmpty()))
            set_client(client);
        if (fresh || CBkierowca->currentText().isEmpty()) {
            CBkierowca->clear();
            CBkierowca->addItems(drivers);
            CBkierowca->setCurrentIndex(CBkierowca->count() - 1);
        }
    }
    // The trailer list is reread for this vehicle; an empty trailer box takes the last trailer
    // offered.
    fill_trailer_list(QString());
    if (const RegistryChoices& trailers = CBregistry2->choices();
        CBregistry2->currentText().isEmpty() && !trailers.isEmpty())
        CBregistry2->setEditText(trailers.at(trailers.size() - 1));
    if (takes_vehicle_tare(mode, ctx_.settings))
        take_car_tare();
}

void TFwazenie::registry2_left() {
    CBregistry2->setEditText(upper_pl(CBregistry2->currentText()));
    if (takes_vehicle_tare(wctx_.weighing_mode, ctx_.settings))
        take_car_tare();
}

// ---- tares and masses -----------------------------------------------------------

void TFwazenie::net_after_tare(double tare) {
    // The tare goes into the end row and the net is initial minus tare minus deduction mass, an
    // unreadable deduction counting as 0: 15000 − 6000 − 200 gives 8800.
    Lmasaout2->setText(mass7(tare));
    const double dirty = deduction_value(Eweight_dirty->text()).value_or(0);
    Lmasanetto2->setText(mass7(shown_mass(Lmasain2->text()) - tare - dirty));
    recompute_prices();
}

std::optional<double> TFwazenie::ask_mass(const char16_t* caption_key, const char16_t* prompt_key,
                                          const QString& initial) {
    // A cancel returns nullopt silently; a text typed_value refuses shows the wrong-weight message
    // and also returns nullopt.
    const auto text = ctx_.dialogs->input(ctx_.msg(caption_key), ctx_.msg(prompt_key), initial);
    if (!text)
        return std::nullopt;
    const auto v = typed_value(*text);
    if (!v)
        ctx_.dialogs->error(ctx_.msg(u"M_FWEIGHT_WRONG_WEIGHT"));
    return v;
}

void TFwazenie::apply_weighed_mass(double mass) {
    const int mode = wctx_.weighing_mode;
    // weighed_mass_slot names the row the mode's weighed mass belongs in; net and direction follow
    // only in modes that depend on that mass.
    switch (weighed_mass_slot(mode)) {
    case MassSlot::weight_in:
        Lmasain2->setText(mass8(mass));
        break;
    case MassSlot::weight_out:
        Lmasaout2->setText(mass8(mass));
        break;
    case MassSlot::none:
        break;
    }
    if (net_follows_mass(mode))
        recompute_net();
    if (direction_follows_mass(mode)) {
        apply_direction_rule();
        recompute_prices();
    }
}

void TFwazenie::after_mass_edit() {
    // The direction rule applies only when the shown initial and final times differ; the note
    // records that masses were changed by hand.
    recompute_net();
    if (Ltimein->text() != Ltimeout->text())
        apply_direction_rule();
    recompute_prices();
    set_update_note();
}

void TFwazenie::take_car_tare() {
    if (server_down())
        return;
    const QString reg = CBregistry->currentText(), reg2 = CBregistry2->currentText();
    // A tare is in the unit of the day it was weighed.
    const auto weighed = parse_record_time(find_tare_time(ctx_.data.pojazdy_tara, reg, reg2));
    // A tare with no readable time is converted from the unit of a null date-time; the result is
    // in this document's unit.
    net_after_tare(convert_mass(find_tare(ctx_.data.pojazdy_tara, reg, reg2),
                                units_.stored_in_mg(weighed.value_or(QDateTime())), unit_mg_));
}

void TFwazenie::change_tare() {
    // The prompt starts from the end row as shown.
    if (const auto v = ask_mass(u"M_FWEIGHT_CHANGE_TARE", u"M_FWEIGHT_ENTER_TARE", Lmasaout2->text()))
        net_after_tare(*v);
}

void TFwazenie::change_weight() {
    // Three prompts in turn: mass, date, clock. A cancelled mass still goes on to the date; a
    // refused mass, a cancelled or refused date, or a date across a unit switch stops the rest.
    const auto text = ctx_.dialogs->input(ctx_.msg(u"M_FWEIGHT_CHANGE_WEIGHT"),
                                          ctx_.msg(u"M_FWEIGHT_ENTER_WEIGHT"), Ldisplay->text());
    if (text) {
        const auto v = typed_value(*text);
        if (!v) {
            ctx_.dialogs->error(ctx_.msg(u"M_FWEIGHT_WRONG_WEIGHT"));
            return; // a refused mass ends the whole change
        }
        // The mass becomes the context's current mass and the display, is noted as a correction,
        // and goes into the mode's mass row.
        wctx_.current_weight = *v;
        Ldisplay->setText(mass7(*v));
        set_update_note();
        apply_weighed_mass(*v);
    }
    // The initial time changes when the weighing time is the initial one in this mode, otherwise
    // the final time.
    QLabel* time = weighing_time_is_time_in(wctx_.weighing_mode) ? Ltimein : Ltimeout;
    const auto date = ctx_.dialogs->input(ctx_.msg(u"M_FWEIGHT_CHANGE_DATE"),
                                          ctx_.msg(u"M_FWEIGHT_ENTER_DATE"), date_part(time->text()));
    if (!date)
        return;
    const auto dated = with_date(time->text(), *date);
    if (!dated) {
        ctx_.dialogs->error(ctx_.msg(u"M_FWEIGHT_WRONG_DATE_FORMAT"));
        return;
    }
    if (crosses_unit_switch(*dated))
        return;
    // The date is written before the clock is asked, so stopping at the clock keeps the new date.
    time->setText(*dated);
    const auto clock = ctx_.dialogs->input(ctx_.msg(u"M_FWEIGHT_CHANGE_TIME"),
                                           ctx_.msg(u"M_FWEIGHT_ENTER_TIME"), clock_part(time->text()));
    if (!clock)
        return;
    const auto timed = with_clock(time->text(), *clock);
    if (!timed) {
        ctx_.dialogs->error(ctx_.msg(u"M_FWEIGHT_WRONG_TIME_FORMAT"));
        return;
    }
    if (crosses_unit_switch(*timed))
        return;
    time->setText(*timed);
}

bool TFwazenie::crosses_unit_switch(const QString& text) const {
    // A text that does not parse is not refused here; a time whose stored unit differs from this
    // document's is refused, naming both units.
    const auto t = parse_record_time(text);
    if (!t || units_.stored_in_mg(*t) == unit_mg_)
        return false;
    ctx_.dialogs->error(QStringLiteral("Błędna data! W tym czasie masy zapisywano w %1, a masy tego "
                                       "dokumentu są w %2 (między tymi czasami zmieniono jednostkę masy).")
                            .arg(unit_name(!unit_mg_), unit_name(unit_mg_)));
    return true;
}

void TFwazenie::add_memory_weight() {
    // A zero memory is the empty one.
    if (wctx_.memory_weight == 0) {
        ctx_.dialogs->warning(ctx_.msg(u"M_FWEIGHT_NO_WEIGHT_IN_MEMO"));
        return;
    }
    if (!ctx_.dialogs->ask_yes_no(ctx_.msg(u"M_FWEIGHT_CONFIRM_ADDING_WEIGHT_FROM_MEMO") + u' ' +
                                  mass8(wctx_.memory_weight) + QStringLiteral(" ?")))
        return;
    // The sum goes through 12 significant digits to drop binary residue: 0.1 + 0.2 is
    // 0.30000000000000004 as a double and comes back as 0.3. The memory is emptied once added.
    wctx_.current_weight = QString::number(wctx_.current_weight + wctx_.memory_weight, 'g', 12).toDouble();
    wctx_.memory_weight = 0;
    Ldisplay->setText(mass7(wctx_.current_weight));
    apply_weighed_mass(wctx_.current_weight);
}

void TFwazenie::change_weight_in() {
    const auto v = ask_mass(u"M_FWEIGHT_CHANGE_WEIGHT_BEG", u"M_FWEIGHT_ENTER_WEIGHT", Lmasain2->text());
    if (!v)
        return;
    // recompute_net takes the current mass as the second mass, so it is first set to the shown end
    // mass; the typed value then becomes the initial mass.
    wctx_.current_weight = shown_mass(Lmasaout2->text());
    Lmasain2->setText(mass7(*v));
    after_mass_edit();
}

void TFwazenie::change_weight_out() {
    const auto v = ask_mass(u"M_FWEIGHT_CHANGE_WEIGHT_END", u"M_FWEIGHT_ENTER_WEIGHT", Lmasaout2->text());
    if (!v)
        return;
    // The typed end mass also becomes the current mass that recompute_net uses.
    wctx_.current_weight = *v;
    Lmasaout2->setText(mass7(*v));
    after_mass_edit();
}

// ---- pickers ----------------------------------------------------------------------

void TFwazenie::choose_client() {
    if (server_down())
        return;
    // A picked client replaces the client fields; with no picker or a cancel nothing changes, yet
    // the vehicle offer below still runs.
    if (pick_client)
        if (const auto c = pick_client())
            set_client(*c);
    // A registration already entered ends it here.
    if (!CBregistry->currentText().isEmpty())
        return;
    // Offer the client's vehicles and drivers.
    QStringList drivers;
    for (int i = 0; i < CBkierowca->count(); ++i)
        drivers << CBkierowca->itemText(i);
    // The client's vehicles and drivers come from the vehicle catalogue by the client code now in
    // the form, given the current drivers; the last registration goes into the box and the driver
    // list is replaced.
    const ClientVehicles v = client_vehicles(read_lines_or_empty(ctx_.data.pojazdy), Eclient_code->text(),
                                             CBkierowca->currentText(), drivers);
    CBregistry->set_choices(RegistryChoices(v.registries));
    if (!v.registries.isEmpty())
        CBregistry->setEditText(v.registries.last());
    CBkierowca->clear();
    CBkierowca->addItems(v.drivers);
    CBkierowca->setCurrentIndex(v.driver_index);
    if (takes_vehicle_tare(wctx_.weighing_mode, ctx_.settings) && !CBregistry->currentText().isEmpty())
        take_car_tare();
}

void TFwazenie::choose_material() {
    // A server down or no picker ends it before anything changes.
    if (server_down() || !pick_material)
        return;
    const auto m = pick_material();
    if (!m)
        return;
    Ematerial_code->setText(m->code);
    Ematerial_name->setText(m->name);
    // The catalogue's price is per today's unit of mass.
    Eprice_net->setText(money_text(convert_unit_price(m->price_net, units_.mg_now(), unit_mg_)));
    // A VAT text not in the list selects the first rate.
    const int vat = CBvat->findText(m->vat);
    CBvat->setCurrentIndex(vat >= 0 ? vat : 0);
    recompute_prices();
}

void TFwazenie::choose_transport() {
    // The client picker serves here too; only name, address, NIP and REGON are taken.
    if (server_down() || !pick_client)
        return;
    if (const auto c = pick_client()) {
        Etransport_name->setText(c->name);
        Etransport_address->setText(c->address);
        Etransport_nip->setText(c->nip);
        Etransport_regon->setText(c->regon);
    }
}

void TFwazenie::open_material_table() {
    // The table gets the net as shown; only an accepted table switches to the table layout, a
    // cancel leaves the layout as it was.
    multi_->open_for(shown_mass(Lmasanetto2->text()));
    if (ctx_.dialogs->run_modal(*multi_))
        set_single_layout(false);
}

void TFwazenie::clear_material_table() {
    if (!ctx_.dialogs->ask_yes_no(QStringLiteral(
            "Czy napewno wyczyścić tabelę materiałów z tego ważenia (i powrócić do poj. materiału)?")))
        return;
    // After confirmation the form returns to one material and the table rows are dropped.
    set_single_layout(true);
    table_.clear();
}

// ---- dictionaries -----------------------------------------------------------------

void TFwazenie::load_dictionary(QComboBox* box, const QString& path) {
    // The list is refilled from the file with nothing selected and an empty edit text.
    box->clear();
    box->addItems(dictionary_items(path));
    box->setCurrentIndex(-1);
    box->setEditText(QString());
}

void TFwazenie::dictionary_add_clicked(QComboBox* box, const QString& path) {
    const QString text = box->currentText();
    // The list is reread even after a failed write, so it shows the file as it is; the typed text
    // is put back because the reload empties it.
    if (!dictionary_add(path, text))
        ctx_.dialogs->error(write_error_text());
    load_dictionary(box, path);
    box->setEditText(text);
}

void TFwazenie::dictionary_delete_clicked(QComboBox* box, const QString& path) {
    // After deleting, the reload leaves the edit text empty.
    if (!dictionary_delete(path, box->currentText()))
        ctx_.dialogs->error(write_error_text());
    load_dictionary(box, path);
}

// ---- OK, Cancel and keys ----------------------------------------------------------

DocumentFields TFwazenie::fields() const {
    // Every form field with a document member is read from its bound control as text; the
    // direction box index and the layout are added.
    DocumentFields f;
    const QList<FormField>& table = form_fields();
    for (int i = 0; i < table.size(); ++i)
        if (table[i].document)
            f.*table[i].document = text_of(bound_[i]);
    f.weight_type_index = CBweight_type->currentIndex();
    f.table_layout = table_layout_;
    return f;
}

void TFwazenie::ok() {
    // Stored closes with accept. Gone sets gone_ and closes through QDialog::reject, bypassing
    // this class's reject. Any other outcome keeps the dialog open on the field the store names.
    const auto r = store_.store(fields(), table_);
    if (r.outcome == WeighingStore::Outcome::stored) {
        accept();
    } else if (r.outcome == WeighingStore::Outcome::gone) {
        gone_ = true;
        QDialog::reject();
    } else {
        focus_field(r.focus);
    }
}

void TFwazenie::reject() {
    // A weighing already written (only the catalogue update failed) must be
    // finished by the caller, or the vehicle would stay on site as well.
    if (store_.weighing_written())
        accept();
    else
        QDialog::reject();
}

// Enter or Return in a text control moves the focus on and is consumed, so it never closes the
// dialog. Escape is handled on release in the registration boxes, emptying them; every other event
// goes on to QDialog's filter.
bool TFwazenie::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            auto* w = qobject_cast<QWidget*>(watched);
            if (w && (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w))) {
                focusNextChild();
                return true;
            }
        }
    } else if (event->type() == QEvent::KeyRelease &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        if (watched == CBregistry || watched == CBregistry->lineEdit())
            registry_escaped(CBregistry, false);
        else if (watched == CBregistry2 || watched == CBregistry2->lineEdit())
            registry_escaped(CBregistry2, true);
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tx
