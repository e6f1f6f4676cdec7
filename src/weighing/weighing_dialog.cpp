#include "weighing/weighing_dialog.h"

#include "catalog/operator_rights.h"

#include "app/app_context.h"
#include "app/data_file.h"
#include "app/text_util.h"
#include "catalog/client_store.h"
#include "catalog/material_store.h"
#include "catalog/vehicle_store.h"
#include "weighing/doc_number.h"
#include "weighing/material_multi_dialog.h"
#include "weighing/weighing_files.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

namespace tx {

namespace {

const QString server_error =
    QStringLiteral("Błąd! Brak połączenia z serwerem! Proszę spróbować ponownie za chwilę!");

template <class W> W* named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QLineEdit* edit(QWidget* parent, const char* name, int max) {
    auto* e = named(new QLineEdit(parent), name);
    e->setMaxLength(max);
    return e;
}

QComboBox* combo(QWidget* parent, const char* name, int max, bool sorted) {
    auto* c = named(new QComboBox(parent), name);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    if (max > 0)
        c->lineEdit()->setMaxLength(max);
    Q_UNUSED(sorted);
    return c;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption, const QString& hint = {}) {
    auto* b = named(new QPushButton(caption, parent), name);
    b->setAutoDefault(false);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}

QLabel* star(QWidget* parent, const char* name) {
    auto* l = named(new QLabel(QStringLiteral("*"), parent), name);
    l->setStyleSheet(QStringLiteral("color: red"));
    return l;
}

void set_combo_items(QComboBox* box, const QStringList& items) {
    const QString text = box->currentText();
    box->blockSignals(true);
    box->clear();
    box->addItems(items);
    box->setCurrentIndex(-1);
    box->setEditText(text);
    box->blockSignals(false);
}

} // namespace

TFwazenie::TFwazenie(AppContext& ctx, WeighingContext& wctx, QWidget* parent)
    : QDialog(parent), ctx_(ctx), wctx_(wctx), store_(ctx, wctx, {}) {
    setObjectName(QStringLiteral("Fwazenie"));
    setWindowTitle(QStringLiteral("Dokument ważenia"));
    setModal(true);
    store_hooks = default_store_hooks(ctx);
    build();
    multi_ = new TFmaterial_multi(ctx, table_, this);
    multi_->pick_material = [this] { return pick_material ? pick_material() : std::nullopt; };
    multi_->server_warning_shown = [this] { return server_warning_shown && server_warning_shown(); };
}

TFwazenie::~TFwazenie() = default;

void TFwazenie::build() {
    Pheader = named(new QLabel(this), "Pheader");
    Pheader->setAlignment(Qt::AlignCenter);
    Pheader->setAutoFillBackground(true);
    QFont hf = Pheader->font();
    hf.setBold(true);
    hf.setPointSize(hf.pointSize() + 4);
    Pheader->setFont(hf);
    Pheader->setMinimumHeight(36);

    // --- document
    auto* doc = new QGridLayout;
    CBregistry = combo(this, "CBregistry", 11, true);
    CBregistry2 = combo(this, "CBregistry2", 11, true);
    Lempty_registry = star(this, "Lempty_registry");
    Eweight_doc = edit(this, "Eweight_doc", 15);
    CBkierowca = combo(this, "CBkierowca", 40, false);
    Ltimein = named(new QLabel(this), "Ltimein");
    Ltimeout = named(new QLabel(this), "Ltimeout");
    Ltimeout_caption = new QLabel(QStringLiteral("Waż. końc.:"), this);
    Lmasain2 = named(new QLabel(this), "Lmasain2");
    Lmasaout2 = named(new QLabel(this), "Lmasaout2");
    Lmasaout_caption = new QLabel(QStringLiteral("Masa kon.:"), this);
    Lmasanetto2 = named(new QLabel(this), "Lmasanetto2");
    Eweight_dirty = edit(this, "Eweight_dirty", 12);
    Eweight_dirty_prc = edit(this, "Eweight_dirty_prc", 2);
    Lweight_dirty_caption = new QLabel(QStringLiteral("Masa opak:"), this);
    Lweight_dirty_prc_caption = new QLabel(QStringLiteral("Zanieczyszcz.:"), this);
    Lweight_type = named(new QLabel(this), "Lweight_type");
    Iarrow_up = named(new QLabel(QStringLiteral("▲"), this), "Iarrow_up");
    Iarrow_down = named(new QLabel(QStringLiteral("▼"), this), "Iarrow_down");
    CBweight_type = named(new QComboBox(this), "CBweight_type");
    CBweight_type->addItems({ctx_.msg(u"M_FWEIGHT_UNLOADING"), ctx_.msg(u"M_FWEIGHT_LOADING")});
    Loperator = named(new QLabel(this), "Loperator");
    Lupdate_info0 = named(new QLabel(QStringLiteral("Korekta masy:"), this), "Lupdate_info0");
    Lupdate_info = named(new QLabel(this), "Lupdate_info");
    int row = 0;
    auto line = [&](const QString& caption, QWidget* w, QWidget* extra = nullptr) {
        doc->addWidget(new QLabel(caption, this), row, 0);
        doc->addWidget(w, row, 1);
        if (extra)
            doc->addWidget(extra, row, 2);
        ++row;
    };
    line(QStringLiteral("Nr rej. pojazdu:"), CBregistry, Lempty_registry);
    line(QStringLiteral("Przyczepa:"), CBregistry2);
    line(QStringLiteral("Nr dokumentu:"), Eweight_doc);
    line(QStringLiteral("Kierowca:"), CBkierowca);
    line(QStringLiteral("Waż. pocz.:"), Ltimein);
    doc->addWidget(Ltimeout_caption, row, 0);
    doc->addWidget(Ltimeout, row++, 1);
    line(QStringLiteral("Masa pocz.:"), Lmasain2);
    doc->addWidget(Lmasaout_caption, row, 0);
    doc->addWidget(Lmasaout2, row++, 1);
    line(QStringLiteral("Netto:"), Lmasanetto2);
    doc->addWidget(Lweight_dirty_caption, row, 0);
    auto* dirty = new QHBoxLayout;
    dirty->addWidget(Lweight_dirty_prc_caption);
    dirty->addWidget(Eweight_dirty_prc);
    dirty->addWidget(new QLabel(QStringLiteral("%"), this));
    dirty->addWidget(Eweight_dirty);
    dirty->addWidget(new QLabel(QStringLiteral("kg"), this));
    doc->addLayout(dirty, row++, 1);
    auto* dir = new QHBoxLayout;
    dir->addWidget(Lweight_type);
    dir->addWidget(Iarrow_up);
    dir->addWidget(Iarrow_down);
    dir->addWidget(CBweight_type);
    doc->addWidget(new QLabel(QStringLiteral("Rodzaj ważenia:"), this), row, 0);
    doc->addLayout(dir, row++, 1);
    line(QStringLiteral("Operator:"), Loperator);
    doc->addWidget(Lupdate_info0, row, 0);
    doc->addWidget(Lupdate_info, row++, 1);

    // --- client
    auto* client = named(new QGroupBox(QStringLiteral("Kontrahent "), this), "GBclient");
    auto* cg = new QGridLayout(client);
    Eclient_code = edit(this, "Eclient_code", 15);
    Eclient_shortname = edit(this, "Eclient_shortname", 20);
    Eclient_name = edit(this, "Eclient_name", 255);
    Eclient_address = edit(this, "Eclient_address", 255);
    Eclient_nip = edit(this, "Eclient_nip", 13);
    Eclient_regon = edit(this, "Eclient_regon", 20);
    Lempty_client_code = star(this, "Lempty_client_code");
    Lempty_client_name = star(this, "Lempty_client_name");
    auto* BBclient = button(this, "BBclient", QStringLiteral("Wybierz"));
    cg->addWidget(new QLabel(QStringLiteral("Kod:"), this), 0, 0);
    cg->addWidget(Eclient_code, 0, 1);
    cg->addWidget(Lempty_client_code, 0, 2);
    cg->addWidget(new QLabel(QStringLiteral("Skrót:"), this), 0, 3);
    cg->addWidget(Eclient_shortname, 0, 4);
    cg->addWidget(BBclient, 0, 5);
    cg->addWidget(new QLabel(QStringLiteral("Nazwa:"), this), 1, 0);
    cg->addWidget(Eclient_name, 1, 1, 1, 4);
    cg->addWidget(Lempty_client_name, 1, 5);
    cg->addWidget(new QLabel(QStringLiteral("Adres:"), this), 2, 0);
    cg->addWidget(Eclient_address, 2, 1, 1, 4);
    cg->addWidget(new QLabel(QStringLiteral("NIP:"), this), 3, 0);
    cg->addWidget(Eclient_nip, 3, 1);
    cg->addWidget(new QLabel(QStringLiteral("Regon:"), this), 3, 3);
    cg->addWidget(Eclient_regon, 3, 4);
    connect(BBclient, &QPushButton::clicked, this, &TFwazenie::choose_client);

    // --- material
    auto* material = named(new QGroupBox(QStringLiteral("Materiał "), this), "GBmaterial");
    auto* mg = new QGridLayout(material);
    single_material_ = new QWidget(this);
    auto* sg = new QGridLayout(single_material_);
    sg->setContentsMargins(0, 0, 0, 0);
    Ematerial_code = edit(this, "Ematerial_code", 15);
    Ematerial_name = edit(this, "Ematerial_name", 255);
    Lempty_material_code = star(this, "Lempty_material_code");
    Lempty_material_name = star(this, "Lempty_material_name");
    BBmaterial = button(this, "BBmaterial", QStringLiteral(" Wybierz"));
    Eprice_net = edit(this, "Eprice_net", 6);
    CBvat = named(new QComboBox(this), "CBvat");
    Eprice_gross = edit(this, "Eprice_gross", 20);
    Eprice_gross->setReadOnly(true);
    sg->addWidget(new QLabel(QStringLiteral("Kod:"), this), 0, 0);
    sg->addWidget(Ematerial_code, 0, 1);
    sg->addWidget(Lempty_material_code, 0, 2);
    sg->addWidget(BBmaterial, 0, 3);
    sg->addWidget(new QLabel(QStringLiteral("Nazwa:"), this), 1, 0);
    sg->addWidget(Ematerial_name, 1, 1);
    sg->addWidget(Lempty_material_name, 1, 2);
    sg->addWidget(new QLabel(QStringLiteral("Cena netto:"), this), 2, 0);
    sg->addWidget(Eprice_net, 2, 1);
    sg->addWidget(new QLabel(QStringLiteral("VAT%:"), this), 3, 0);
    sg->addWidget(CBvat, 3, 1);
    sg->addWidget(new QLabel(QStringLiteral("Cena brutto:"), this), 4, 0);
    sg->addWidget(Eprice_gross, 4, 1);
    BBmaterial_multi = button(this, "BBmaterial_multi", QStringLiteral("(...)"));
    Lmaterial_multi = named(new QLabel(QStringLiteral("Tabela materiałów"), this), "Lmaterial_multi");
    BBmaterial_multi_delete = button(this, "BBmaterial_multi_delete", QStringLiteral("X"));
    Ltotal_price_net = named(new QLabel(this), "Ltotal_price_net");
    Ltotal_vat = named(new QLabel(this), "Ltotal_vat");
    Ltotal_price_gross = named(new QLabel(this), "Ltotal_price_gross");
    mg->addWidget(single_material_, 0, 0, 1, 3);
    mg->addWidget(Lmaterial_multi, 1, 0);
    mg->addWidget(BBmaterial_multi_delete, 1, 1);
    mg->addWidget(BBmaterial_multi, 1, 2);
    mg->addWidget(new QLabel(QStringLiteral("Wartość netto:"), this), 2, 0);
    mg->addWidget(Ltotal_price_net, 2, 1);
    mg->addWidget(new QLabel(QStringLiteral("VAT:"), this), 3, 0);
    mg->addWidget(Ltotal_vat, 3, 1);
    mg->addWidget(new QLabel(QStringLiteral("Wartość brutto:"), this), 4, 0);
    mg->addWidget(Ltotal_price_gross, 4, 1);
    connect(BBmaterial, &QPushButton::clicked, this, &TFwazenie::choose_material);
    connect(BBmaterial_multi, &QPushButton::clicked, this, &TFwazenie::open_material_table);
    connect(BBmaterial_multi_delete, &QPushButton::clicked, this, &TFwazenie::clear_material_table);

    // --- transport and the dictionaries
    auto* transport = named(new QGroupBox(QStringLiteral("Transport "), this), "GBtransport");
    auto* tg = new QGridLayout(transport);
    Etransport_name = edit(this, "Etransport_name", 255);
    Etransport_address = edit(this, "Etransport_address", 255);
    Etransport_nip = edit(this, "Etransport_nip", 13);
    Etransport_regon = edit(this, "Etransport_regon", 20);
    auto* BBtransport = button(this, "BBtransport", QStringLiteral("Wybierz"));
    tg->addWidget(new QLabel(QStringLiteral("Nazwa:"), this), 0, 0);
    tg->addWidget(Etransport_name, 0, 1);
    tg->addWidget(BBtransport, 0, 2);
    tg->addWidget(new QLabel(QStringLiteral("Adres:"), this), 1, 0);
    tg->addWidget(Etransport_address, 1, 1);
    tg->addWidget(new QLabel(QStringLiteral("NIP:"), this), 2, 0);
    tg->addWidget(Etransport_nip, 2, 1);
    tg->addWidget(new QLabel(QStringLiteral("Regon:"), this), 3, 0);
    tg->addWidget(Etransport_regon, 3, 1);
    connect(BBtransport, &QPushButton::clicked, this, &TFwazenie::choose_transport);

    auto* extra = new QGridLayout;
    CBbox = combo(this, "CBbox", 25, false);
    CBcity = combo(this, "CBcity", 40, false);
    CBinfo = combo(this, "CBinfo", 60, false);
    struct Dict {
        QComboBox* box;
        QString caption;
        const char* add;
        const char* del;
        QString DataFolder::*path;
    };
    const Dict dicts[] = {
        {CBbox, QStringLiteral("Nazwa opak.:"), "SBbox_add", "SBbox_delete", &DataFolder::opakowanie},
        {CBcity, QStringLiteral("Miejsce rozład.:"), "SBcity_add", "SBcity_delete", &DataFolder::miasto},
        {CBinfo, QStringLiteral("Uwagi:"), "SBinfo_add", "SBinfo_delete", &DataFolder::info}};
    int drow = 0;
    for (const Dict& d : dicts) {
        auto* add = button(this, d.add, QStringLiteral("+"), QStringLiteral("Dodaj do słownika"));
        auto* del = button(this, d.del, QStringLiteral("-"), QStringLiteral("Usuń ze słownika"));
        QComboBox* box = d.box;
        auto path = d.path;
        connect(add, &QPushButton::clicked, this,
                [this, box, path] { dictionary_add(box, ctx_.data.*path); });
        connect(del, &QPushButton::clicked, this,
                [this, box, path] { dictionary_delete(box, ctx_.data.*path); });
        extra->addWidget(new QLabel(d.caption, this), drow, 0);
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
    wg->addWidget(Ldisplay);
    BBchange_weight = button(this, "BBchange_weight", QStringLiteral("Zmień masę i czas"),
                             QStringLiteral("Modyfikuj masę i czas ważenia ręcznie"));
    BBchange_weight_memo = button(this, "BBchange_weight_memo", QStringLiteral("+PAM"),
                                  QStringLiteral("Do bieżącej masy dodaj masę z pamięci"));
    auto* wb = new QHBoxLayout;
    wb->addWidget(BBchange_weight);
    wb->addWidget(BBchange_weight_memo);
    wg->addLayout(wb);
    BBtare = button(this, "BBtare", QStringLiteral("  Zmień tarę"), QStringLiteral("Modyfikuj tarę ręcznie"));
    BBcar_tare = button(this, "BBcar_tare", QStringLiteral("Tara pojazdu"),
                        QStringLiteral("Pobierz tarę przypisaną do pojazdu"));
    BBchange_weight_in =
        button(this, "BBchange_weight_in", QStringLiteral("..."), QStringLiteral("Modyfikuj masę ręcznie"));
    BBchange_weight_out =
        button(this, "BBchange_weight_out", QStringLiteral("..."), QStringLiteral("Modyfikuj masę ręcznie"));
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

    BBok = button(this, "BBok", QStringLiteral("OK"));
    BBcancel = button(this, "BBcancel", QStringLiteral("Anuluj"));
    connect(BBok, &QPushButton::clicked, this, &TFwazenie::ok);
    connect(BBcancel, &QPushButton::clicked, this, &TFwazenie::reject);

    auto* left = new QVBoxLayout;
    left->addLayout(doc);
    left->addWidget(GBweight);
    left->addLayout(extra);
    auto* right = new QVBoxLayout;
    right->addWidget(client);
    right->addWidget(material);
    right->addWidget(transport);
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
    for (QLineEdit* e : {Eweight_dirty, Eweight_dirty_prc})
        connect(e, &QLineEdit::editingFinished, this, [this] {
            if (remove_spaces(Eweight_dirty->text()).isEmpty()) {
                Eweight_dirty->setText(mass8(0));
                recompute_net();
            }
        });
    connect(Eprice_net, &QLineEdit::textEdited, this, &TFwazenie::recompute_prices);
    connect(Eprice_net, &QLineEdit::editingFinished, this, [this] {
        const auto p = to_number(to_local_decimal(remove_spaces(Eprice_net->text())));
        Eprice_net->setText(p ? money_text(*p) : QStringLiteral("0.00"));
        recompute_net();
    });
    connect(CBvat, &QComboBox::currentIndexChanged, this, &TFwazenie::recompute_prices);
    connect(CBweight_type, &QComboBox::currentIndexChanged, this, &TFwazenie::apply_single_direction);
    connect(CBregistry->lineEdit(), &QLineEdit::editingFinished, this, &TFwazenie::registry_left);
    connect(CBregistry2->lineEdit(), &QLineEdit::editingFinished, this, &TFwazenie::registry2_left);
    connect(CBregistry, &QComboBox::activated, this, &TFwazenie::registry_left);
    connect(CBregistry2, &QComboBox::activated, this, &TFwazenie::registry2_left);
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w))
            w->installEventFilter(this);
    resize(980, 640);
}

// ---- helpers ------------------------------------------------------------------

QString TFwazenie::mass7(double v) const {
    return format_fixed(v, ctx_.settings.Ilosc_miejsc_dziesietnych, 7);
}
QString TFwazenie::mass8(double v) const {
    return mass_text(v, ctx_.settings.Ilosc_miejsc_dziesietnych);
}

double TFwazenie::label_mass(QLabel* l) const {
    return to_number(to_local_decimal(l->text())).value_or(0);
}

bool TFwazenie::server_down() {
    if (server_warning_shown && server_warning_shown()) {
        ctx_.dialogs->error(server_error);
        return true;
    }
    return false;
}

void TFwazenie::set_direction(Direction d) {
    Lweight_type->setText(d == Direction::issue     ? ctx_.msg(u"M_FWEIGHT_LOADING")
                          : d == Direction::receipt ? ctx_.msg(u"M_FWEIGHT_UNLOADING")
                                                    : QStringLiteral("-"));
    Iarrow_up->setVisible(d == Direction::issue);
    Iarrow_down->setVisible(d == Direction::receipt);
}

void TFwazenie::apply_direction_rule() {
    set_direction(direction_of(wctx_.current_weight, label_mass(Lmasain2)));
}

void TFwazenie::apply_single_direction() {
    if (wctx_.weighing_mode == mode_single && !CBweight_type->isHidden())
        set_direction(CBweight_type->currentIndex() == 1 ? Direction::issue : Direction::receipt);
}

void TFwazenie::set_update_note() {
    Lupdate_info->setText(ctx_.clock->now().toString(QStringLiteral("yyyy-MM-dd, HH:mm")) +
                          QStringLiteral(", ") + ctx_.operator_name);
    Lupdate_info0->setVisible(true);
}

void TFwazenie::focus_field(DocField f) {
    QWidget* w = nullptr;
    switch (f) {
    case DocField::registry:
        w = CBregistry;
        break;
    case DocField::material_code:
        w = Ematerial_code;
        break;
    case DocField::material_name:
        w = Ematerial_name;
        break;
    case DocField::client_code:
        w = Eclient_code;
        break;
    case DocField::client_name:
        w = Eclient_name;
        break;
    case DocField::weight_dirty:
        w = Eweight_dirty;
        break;
    case DocField::none:
        break;
    }
    if (w)
        w->setFocus();
}

// ---- opening ------------------------------------------------------------------

void TFwazenie::set_single_layout(bool single) {
    table_layout_ = !single;
    single_material_->setVisible(single);
    Lmaterial_multi->setVisible(!single);
    BBmaterial_multi_delete->setVisible(!single);
}

void TFwazenie::apply_look() {
    const int mode = wctx_.weighing_mode;
    struct Look {
        const char16_t* key;
        Qt::GlobalColor colour;
    };
    Look look{u"M_FWEIGHT_BEGINNING_WEIGHT", Qt::darkCyan};
    switch (mode) {
    case mode_final:
        look = {u"M_FWEIGHT_ENDING_WEIGHT", Qt::darkRed};
        break;
    case mode_edit_site:
        look = {u"M_FWEIGHT_EDIT_BEGINNING_WEIGHT", Qt::darkBlue};
        break;
    case mode_single:
        look = {u"M_FWEIGHT_SINGLE_WEIGHT", Qt::gray};
        break;
    case mode_intermediate:
        look = {u"M_FWEIGHT_MIDDLE_WEIGHT", Qt::blue};
        break;
    case mode_edit_finished:
        look = {u"M_FWEIGHT_EDIT_FINNISHED_WEIGHT", Qt::black};
        break;
    default:
        break;
    }
    Pheader->setText(ctx_.msg(look.key));
    QPalette pal = Pheader->palette();
    pal.setColor(QPalette::Window, look.colour);
    pal.setColor(QPalette::WindowText, Qt::white);
    Pheader->setPalette(pal);

    const bool single = mode == mode_single;
    GBweight->setVisible(mode != mode_edit_site && mode != mode_edit_finished);
    Ltimeout->setVisible(!single);
    Ltimeout_caption->setVisible(!single);
    Lmasaout_caption->setText(single ? QStringLiteral("Tara:") : QStringLiteral("Masa kon.:"));
    BBtare->setVisible(single);
    BBcar_tare->setVisible(single);
    CBweight_type->setVisible(single && ctx_.settings.Rodzaj_wazenia_pojedynczego == 1);
    const bool mass_buttons =
        mode == mode_edit_finished && (ctx_.is_administrator() || !ctx_.settings.Tylko_admin_edytuje_mase);
    BBchange_weight_in->setVisible(mass_buttons);
    BBchange_weight_out->setVisible(mass_buttons);
    BBchange_weight->setEnabled(operator_rights(ctx_.operator_name, ctx_.settings).change_weight_enabled);

    const bool percent = ctx_.settings.Typ_korekty_masy == 1;
    Eweight_dirty_prc->setVisible(percent);
    Lweight_dirty_prc_caption->setVisible(percent);
    Lweight_dirty_caption->setVisible(!percent);
    Eweight_dirty->setEnabled(!percent);

    Lempty_registry->setVisible(ctx_.settings.Blad_gdy_brak_nrrej);
    Lempty_client_code->setVisible(ctx_.settings.Blad_gdy_brak_klient);
    Lempty_client_name->setVisible(ctx_.settings.Blad_gdy_brak_klient);
    Lempty_material_code->setVisible(ctx_.settings.Blad_gdy_brak_material);
    Lempty_material_name->setVisible(ctx_.settings.Blad_gdy_brak_material);
}

void TFwazenie::clear_document() {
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
    CBregistry->setEditText(r.registry);
    CBregistry2->setEditText(r.registry2);
    Eweight_doc->setText(r.weight_doc);
    CBkierowca->clear();
    CBkierowca->setEditText(r.driver);
    CBinfo->setEditText(r.info);
    Ematerial_code->setText(r.material_code);
    Ematerial_name->setText(r.material_name);
    Eclient_code->setText(r.client_code);
    Eclient_shortname->setText(r.client_shortname);
    Eclient_name->setText(r.client_name);
    Eclient_address->setText(r.client_address);
    Eclient_nip->setText(r.client_nip);
    Eclient_regon->setText(r.client_regon);
    Etransport_name->setText(r.transport_name);
    Etransport_address->setText(r.transport_address);
    Etransport_nip->setText(r.transport_nip);
    Etransport_regon->setText(r.transport_regon);
    Lupdate_info->setText(r.update_info);
    Lupdate_info0->setVisible(!r.update_info.isEmpty());
    CBcity->setEditText(r.city);
    CBbox->setEditText(r.box_name);
    Eweight_dirty->setText(mass_text(r.weight_dirty == -1 ? 0 : r.weight_dirty, d));
    Eweight_dirty_prc->clear();
    Ltimein->setText(format_record_time(r.time_in));
    Lmasain2->setText(mass_text(r.weight_in, d));
    Loperator->setText(r.operator_name);
    Eprice_net->setText(r.price_net == -1 ? QString() : money_text(r.price_net));
    const int vat = CBvat->findText(r.vat);
    CBvat->setCurrentIndex(vat >= 0 ? vat : 0);
}

bool TFwazenie::open_for_mode() {
    const int mode = wctx_.weighing_mode;
    table_.clear();
    set_single_layout(true);
    BBmaterial_multi->setVisible(mode == mode_final);
    apply_look();
    Eweight_doc->setReadOnly(!ctx_.settings.Mozliwosc_edycji_numeru_dokumentu_wagowego);
    CBregistry->setEnabled(true);
    CBregistry2->setEnabled(true);

    // The document being continued or edited.
    std::optional<w_record> rec;
    int parts = 0;
    if (mode == mode_final || mode == mode_edit_site || mode == mode_intermediate) {
        const SiteRow& s = wctx_.site_row;
        rec = parse_w_record(find_line_by_two_fields(ctx_.data.plac, s.weight_doc, 1, 7, s.time_in));
        parts = count_parts(s.weight_doc, s.registry, ctx_.data.plac);
    } else if (mode == mode_edit_finished) {
        const SelWRecord& s = wctx_.sel_w_record;
        const QString month = month_file_of_time_text(ctx_.data, s.time_out);
        rec = parse_w_record(find_line_by_two_fields(month, s.weight_doc, 1, 7, s.time_in));
        parts = count_parts(s.weight_doc, s.registry, month);
    }
    if (mode != mode_initial && mode != mode_single && !rec)
        return false;
    if (parts > 0) {
        CBregistry->setEnabled(false);
        CBregistry2->setEnabled(false);
        if (mode != mode_edit_finished)
            Eweight_doc->setReadOnly(true);
    }
    original_ = mode == mode_edit_finished ? rec : std::nullopt;
    store_.set_hooks(store_hooks);
    store_.begin(original_);

    CBvat->blockSignals(true);
    CBvat->clear();
    CBvat->addItems(load_vat_rates(ctx_.data.vat).rates);
    CBvat->blockSignals(false);
    CBregistry->setEditText(QString());
    CBregistry2->setEditText(QString());
    fill_registry_list(QString());
    load_dictionary(CBbox, ctx_.data.opakowanie);
    load_dictionary(CBcity, ctx_.data.miasto);
    load_dictionary(CBinfo, ctx_.data.info);

    Ldisplay->setText(mass7(wctx_.current_weight));
    switch (mode) {
    case mode_initial:
    case mode_single: {
        clear_document();
        CBvat->setCurrentIndex(0);
        Eweight_doc->setText(
            format_doc_number(ctx_, parse_record_time(wctx_.weighing_time).value_or(QDateTime())));
        Eweight_dirty->setText(mass8(0));
        Ltimein->setText(wctx_.weighing_time);
        Ltimeout->setText(ctx_.msg(u"M_FWEIGHT_NONE"));
        Lmasain2->setText(mass8(wctx_.current_weight));
        Loperator->setText(ctx_.operator_name);
        if (mode == mode_initial) {
            Lmasaout2->setText(QStringLiteral("-"));
            Lmasanetto2->setText(QStringLiteral("-"));
            set_direction(Direction::none);
        } else {
            Lmasaout2->setText(mass8(0));
            switch (ctx_.settings.Rodzaj_wazenia_pojedynczego) {
            case 1:
                CBweight_type->blockSignals(true);
                CBweight_type->setCurrentIndex(0);
                CBweight_type->blockSignals(false);
                set_direction(Direction::receipt);
                break;
            case 2:
                set_direction(Direction::receipt);
                break;
            case 3:
                set_direction(Direction::issue);
                break;
            default:
                set_direction(Direction::none);
            }
            recompute_net();
        }
        break;
    }
    case mode_final:
    case mode_intermediate:
        fill_from(*rec);
        Ltimeout->setText(wctx_.weighing_time);
        Lmasaout2->setText(mass8(wctx_.current_weight));
        apply_direction_rule();
        recompute_net();
        break;
    case mode_edit_site:
        fill_from(*rec);
        Ltimeout->setText(ctx_.msg(u"M_FWEIGHT_NONE"));
        Lmasaout2->setText(QStringLiteral("-"));
        Lmasanetto2->setText(QStringLiteral("-"));
        set_direction(Direction::none);
        break;
    case mode_edit_finished:
        fill_from(*rec);
        Ltimeout->setText(format_record_time(rec->time_out));
        Lmasaout2->setText(mass8(rec->weight_out));
        Lmasanetto2->setText(mass8(rec->weight_net));
        set_direction(direction_of_kind(rec->kind));
        break;
    default:
        break;
    }
    recompute_prices();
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
    std::optional<long long> percent = 0;
    if (percent_mode)
        percent = percent_value(Eweight_dirty_prc->text());
    const auto deduction = deduction_value(Eweight_dirty->text());
    QLineEdit* bad = !percent ? Eweight_dirty_prc : !deduction ? Eweight_dirty : nullptr;
    if (bad) {
        ctx_.dialogs->error(ctx_.msg(u"M_FWEIGHT_BOX_WEIGHT_NOT_NUMERIC"));
        bad->setText(bad->text().chopped(bad->text().isEmpty() ? 0 : 1));
        bad->setFocus();
        return;
    }
    if (mode == mode_initial || mode == mode_edit_site)
        return; // no second mass: the net stays "-"
    const double reference = mode == mode_single ? label_mass(Lmasaout2) : label_mass(Lmasain2);
    const NetMass n = net_mass(reference, wctx_.current_weight, percent_mode ? 1 : 0, *deduction, *percent);
    Lmasanetto2->setText(mass7(n.net));
    if (percent_mode)
        Eweight_dirty->setText(mass8(n.deduction));
    recompute_prices();
}

void TFwazenie::recompute_prices() {
    const QString text = remove_spaces(Eprice_net->text());
    std::optional<double> price;
    if (!text.isEmpty()) {
        price = to_number(to_local_decimal(text));
        if (!price) {
            ctx_.dialogs->error(ctx_.msg(u"M_FWEIGHT_PRICE_NOT_NUMERIC"));
            Eprice_net->setText(Eprice_net->text().chopped(1));
            Eprice_net->setFocus();
            return;
        }
    }
    std::optional<double> net;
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
    const QString f = upper_ascii(filter);
    QStringList items;
    QSet<QString> seen;
    for (const QString& line : read_lines_or_empty(ctx_.data.pojazdy)) {
        const QString reg = get_field(line, 0);
        if (reg.isEmpty() || reg.size() < 7)
            continue;
        const QString up = upper_ascii(reg);
        if (!f.isEmpty() && !up.startsWith(f))
            continue;
        if (seen.contains(up))
            continue;
        seen.insert(up);
        items << up;
        if (items.size() >= 50000)
            break;
    }
    items.sort();
    set_combo_items(CBregistry, items);
}

void TFwazenie::fill_trailer_list(const QString& filter) {
    const QString f = upper_ascii(filter);
    const QString reg = CBregistry->currentText();
    QStringList items;
    for (const QString& line : read_lines_or_empty(ctx_.data.pojazdy_tara)) {
        const QString r1 = get_field(line, 0), r2 = get_field(line, 1);
        if (r1 != reg || r1.isEmpty() || r2.isEmpty())
            continue;
        const QString up = upper_ascii(r2);
        if ((!f.isEmpty() && !up.startsWith(f)) || items.contains(up))
            continue;
        items << up;
    }
    items.sort();
    set_combo_items(CBregistry2, items);
}

void TFwazenie::registry_typed(QComboBox* box, bool trailer, int key) {
    if (key == Qt::Key_Up || key == Qt::Key_Down)
        return;
    if (trailer && (key == Qt::Key_Tab || key == Qt::Key_Return || key == Qt::Key_Enter))
        return;
    if (key == Qt::Key_Escape) {
        box->setEditText(QString());
        trailer ? fill_trailer_list(QString()) : fill_registry_list(QString());
        return;
    }
    const QString text = box->currentText();
    trailer ? fill_trailer_list(text) : fill_registry_list(text);
    if (text.isEmpty()) {
        box->hidePopup();
        return;
    }
    box->setEditText(upper_ascii(text));
    box->lineEdit()->setCursorPosition(box->currentText().size());
    if (box->isVisible()) {
        if (box->count() > 0)
            box->showPopup();
        else
            box->hidePopup();
    }
}

void TFwazenie::set_registry(const QString& text) {
    CBregistry->setEditText(text);
    registry_typed(CBregistry, false, 0);
    registry_left();
}

void TFwazenie::registry_left() {
    const QString reg = upper_pl(CBregistry->currentText());
    CBregistry->setEditText(reg);
    if (reg.isEmpty())
        return;
    const int mode = wctx_.weighing_mode;
    const bool fresh = mode == mode_initial || mode == mode_single;
    QStringList drivers;
    client_record client;
    if (vehicle_details_by_registry(ctx_.data.pojazdy, reg, QString(), drivers, client)) {
        if (fresh || (Eclient_name->text().isEmpty() && Eclient_code->text().isEmpty() &&
                      Eclient_shortname->text().isEmpty())) {
            Eclient_name->setText(client.name);
            Eclient_address->setText(client.address);
            Eclient_code->setText(client.code);
            Eclient_nip->setText(client.nip);
            Eclient_shortname->setText(client.short_name);
            Eclient_regon->setText(client.regon);
        }
        if (fresh || CBkierowca->currentText().isEmpty()) {
            CBkierowca->clear();
            CBkierowca->addItems(drivers);
            CBkierowca->setCurrentIndex(CBkierowca->count() - 1);
        }
    }
    fill_trailer_list(QString());
    if (CBregistry2->currentText().isEmpty() && CBregistry2->count() > 0)
        CBregistry2->setCurrentIndex(CBregistry2->count() - 1);
    if (mode == mode_single && ctx_.settings.Automatyczna_tara_pojazdu)
        take_car_tare();
}

void TFwazenie::registry2_left() {
    CBregistry2->setEditText(upper_pl(CBregistry2->currentText()));
    if (wctx_.weighing_mode == mode_single && ctx_.settings.Automatyczna_tara_pojazdu)
        take_car_tare();
}

// ---- tares and masses -----------------------------------------------------------

void TFwazenie::net_after_tare(double tare) {
    Lmasaout2->setText(mass7(tare));
    const double dirty = deduction_value(Eweight_dirty->text()).value_or(0);
    Lmasanetto2->setText(mass7(label_mass(Lmasain2) - tare - dirty));
    recompute_prices();
}

void TFwazenie::take_car_tare() {
    if (server_down())
        return;
    net_after_tare(find_tare(ctx_.data.pojazdy_tara, CBregistry->currentText(), CBregistry2->currentText()));
}

void TFwazenie::change_tare() {
    const auto text = ctx_.dialogs->input(ctx_.msg(u"M_FWEIGHT_CHANGE_TARE"),
                                          ctx_.msg(u"M_FWEIGHT_ENTER_TARE"), Lmasaout2->text());
    if (!text)
        return;
    const auto v = to_number(to_local_decimal(remove_spaces(*text)));
    if (!v) {
        ctx_.dialogs->error(ctx_.msg(u"M_FWEIGHT_WRONG_WEIGHT"));
        return;
    }
    net_after_tare(*v);
}

void TFwazenie::change_weight() {
    const int mode = wctx_.weighing_mode;
    const auto text = ctx_.dialogs->input(ctx_.msg(u"M_FWEIGHT_CHANGE_WEIGHT"),
                                          ctx_.msg(u"M_FWEIGHT_ENTER_WEIGHT"), Ldisplay->text());
    if (text) {
        const auto v = to_number(to_local_decimal(remove_spaces(*text)));
        if (!v) {
            ctx_.dialogs->error(ctx_.msg(u"M_FWEIGHT_WRONG_WEIGHT"));
            return;
        }
        wctx_.current_weight = *v;
        Ldisplay->setText(mass7(*v));
        set_update_note();
        if (mode == mode_initial) {
            Lmasain2->setText(mass8(*v));
        } else if (mode == mode_final || mode == mode_intermediate) {
            Lmasaout2->setText(mass8(*v));
            recompute_net();
            apply_direction_rule();
            recompute_prices();
        } else if (mode == mode_single) {
            Lmasain2->setText(mass8(*v));
            recompute_net();
        }
    }
    QLabel* time = (mode == mode_initial || mode == mode_single) ? Ltimein : Ltimeout;
    const auto date = ctx_.dialogs->input(ctx_.msg(u"M_FWEIGHT_CHANGE_DATE"),
                                          ctx_.msg(u"M_FWEIGHT_ENTER_DATE"), time->text().left(10));
    if (!date)
        return;
    if (!parse_datetime(*date + QStringLiteral(", 00:00:00"))) {
        ctx_.dialogs->error(ctx_.msg(u"M_FWEIGHT_WRONG_DATE_FORMAT"));
        return;
    }
    time->setText(*date + time->text().mid(10));
    const auto clock = ctx_.dialogs->input(ctx_.msg(u"M_FWEIGHT_CHANGE_TIME"),
                                           ctx_.msg(u"M_FWEIGHT_ENTER_TIME"), time->text().mid(12));
    if (!clock)
        return;
    if (!parse_datetime(QStringLiteral("2011-01-01, ") + *clock)) {
        ctx_.dialogs->error(ctx_.msg(u"M_FWEIGHT_WRONG_TIME_FORMAT"));
        return;
    }
    time->setText(time->text().left(12) + *clock);
}

void TFwazenie::add_memory_weight() {
    if (wctx_.memory_weight == 0) {
        ctx_.dialogs->warning(ctx_.msg(u"M_FWEIGHT_NO_WEIGHT_IN_MEMO"));
        return;
    }
    if (!ctx_.dialogs->ask_yes_no(ctx_.msg(u"M_FWEIGHT_CONFIRM_ADDING_WEIGHT_FROM_MEMO") + u' ' +
                                  mass8(wctx_.memory_weight) + QStringLiteral(" ?")))
        return;
    wctx_.current_weight = QString::number(wctx_.current_weight + wctx_.memory_weight, 'g', 12).toDouble();
    wctx_.memory_weight = 0;
    Ldisplay->setText(mass7(wctx_.current_weight));
    const int mode = wctx_.weighing_mode;
    if (mode == mode_initial || mode == mode_single)
        Lmasain2->setText(mass8(wctx_.current_weight));
    else if (mode == mode_final || mode == mode_intermediate)
        Lmasaout2->setText(mass8(wctx_.current_weight));
    if (mode == mode_final || mode == mode_single || mode == mode_intermediate)
        recompute_net();
}

void TFwazenie::change_weight_in() {
    const auto text = ctx_.dialogs->input(ctx_.msg(u"M_FWEIGHT_CHANGE_WEIGHT_BEG"),
                                          ctx_.msg(u"M_FWEIGHT_ENTER_WEIGHT"), Lmasain2->text());
    if (!text)
        return;
    const auto v = to_number(to_local_decimal(remove_spaces(*text)));
    if (!v) {
        ctx_.dialogs->error(ctx_.msg(u"M_FWEIGHT_WRONG_WEIGHT"));
        return;
    }
    wctx_.current_weight = label_mass(Lmasaout2);
    Lmasain2->setText(mass7(*v));
    recompute_net();
    if (Ltimein->text() != Ltimeout->text())
        apply_direction_rule();
    recompute_prices();
    set_update_note();
}

void TFwazenie::change_weight_out() {
    const auto text = ctx_.dialogs->input(ctx_.msg(u"M_FWEIGHT_CHANGE_WEIGHT_END"),
                                          ctx_.msg(u"M_FWEIGHT_ENTER_WEIGHT"), Lmasaout2->text());
    if (!text)
        return;
    const auto v = to_number(to_local_decimal(remove_spaces(*text)));
    if (!v) {
        ctx_.dialogs->error(ctx_.msg(u"M_FWEIGHT_WRONG_WEIGHT"));
        return;
    }
    wctx_.current_weight = *v;
    Lmasaout2->setText(mass7(*v));
    recompute_net();
    if (Ltimein->text() != Ltimeout->text())
        apply_direction_rule();
    recompute_prices();
    set_update_note();
}

// ---- pickers ----------------------------------------------------------------------

void TFwazenie::choose_client() {
    if (server_down())
        return;
    if (pick_client) {
        if (const auto c = pick_client()) {
            Eclient_code->setText(c->code);
            Eclient_shortname->setText(c->short_name);
            Eclient_name->setText(c->name);
            Eclient_address->setText(c->address);
            Eclient_nip->setText(c->nip);
            Eclient_regon->setText(c->regon);
        }
    }
    if (!CBregistry->currentText().isEmpty())
        return;
    // Offer the client's vehicles and drivers.
    const QString code = Eclient_code->text();
    const QString driver = CBkierowca->currentText();
    QStringList regs, drivers;
    if (!driver.isEmpty())
        for (int i = 0; i < CBkierowca->count(); ++i)
            drivers << CBkierowca->itemText(i);
    for (const QString& line : read_lines_or_empty(ctx_.data.pojazdy)) {
        if (get_field(line, 4) != code)
            continue;
        const QString d = get_field(line, 1);
        drivers.removeAll(d);
        drivers << d;
        const QString r = get_field(line, 0);
        if (r.size() < 3)
            continue;
        const QString shown =
            r.at(2).isLetter() ? r.mid(0, 3) + u' ' + r.mid(3, 5) : r.mid(0, 2) + u' ' + r.mid(2, 5);
        if (!regs.contains(shown))
            regs << shown;
    }
    regs.sort();
    CBregistry->clear();
    CBregistry->addItems(regs);
    if (!regs.isEmpty())
        CBregistry->setCurrentIndex(regs.size() - 1);
    CBkierowca->clear();
    if (!driver.isEmpty() && !drivers.contains(driver))
        drivers << driver;
    CBkierowca->addItems(drivers);
    CBkierowca->setCurrentIndex(driver.isEmpty() ? CBkierowca->count() - 1 : drivers.indexOf(driver));
    if (wctx_.weighing_mode == mode_single && ctx_.settings.Automatyczna_tara_pojazdu &&
        !CBregistry->currentText().isEmpty())
        take_car_tare();
}

void TFwazenie::choose_material() {
    if (server_down() || !pick_material)
        return;
    const auto m = pick_material();
    if (!m)
        return;
    Ematerial_code->setText(m->code);
    Ematerial_name->setText(m->name);
    Eprice_net->setText(money_text(m->price_net));
    const int vat = CBvat->findText(m->vat);
    CBvat->setCurrentIndex(vat >= 0 ? vat : 0);
    recompute_prices();
}

void TFwazenie::choose_transport() {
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
    multi_->open_for(to_number(to_local_decimal(Lmasanetto2->text())).value_or(0));
    if (ctx_.dialogs->run_modal(*multi_))
        set_single_layout(false);
}

void TFwazenie::clear_material_table() {
    if (!ctx_.dialogs->ask_yes_no(QStringLiteral(
            "Czy napewno wyczyścić tabelę materiałów z tego ważenia (i powrócić do poj. materiału)?")))
        return;
    set_single_layout(true);
    table_.clear();
}

// ---- dictionaries -----------------------------------------------------------------

void TFwazenie::load_dictionary(QComboBox* box, const QString& path) {
    QStringList items;
    for (const QString& l : read_lines_or_empty(path))
        if (!l.isEmpty())
            items << l;
    box->clear();
    box->addItems(items);
    box->setCurrentIndex(-1);
    box->setEditText(QString());
}

void TFwazenie::dictionary_add(QComboBox* box, const QString& path) {
    const QString text = box->currentText();
    if (!text.isEmpty() && !append_line_if_absent(path, text))
        ctx_.dialogs->error(write_error_text());
    load_dictionary(box, path);
    box->setEditText(text);
}

void TFwazenie::dictionary_delete(QComboBox* box, const QString& path) {
    if (!delete_lines_by_field(path, box->currentText(), 0))
        ctx_.dialogs->error(write_error_text());
    load_dictionary(box, path);
}

// ---- OK, Cancel and keys ----------------------------------------------------------

DocumentFields TFwazenie::fields() const {
    DocumentFields f;
    f.weight_doc = Eweight_doc->text();
    f.time_in = Ltimein->text();
    f.time_out = Ltimeout->text();
    f.weight_in = Lmasain2->text();
    f.weight_out = Lmasaout2->text();
    f.weight_net = Lmasanetto2->text();
    f.registry = CBregistry->currentText();
    f.registry2 = CBregistry2->currentText();
    f.driver = CBkierowca->currentText();
    f.client_code = Eclient_code->text();
    f.client_shortname = Eclient_shortname->text();
    f.client_name = Eclient_name->text();
    f.client_address = Eclient_address->text();
    f.client_nip = Eclient_nip->text();
    f.client_regon = Eclient_regon->text();
    f.material_code = Ematerial_code->text();
    f.material_name = Ematerial_name->text();
    f.transport_name = Etransport_name->text();
    f.transport_address = Etransport_address->text();
    f.transport_nip = Etransport_nip->text();
    f.transport_regon = Etransport_regon->text();
    f.info = CBinfo->currentText();
    f.city = CBcity->currentText();
    f.box_name = CBbox->currentText();
    f.operator_name = Loperator->text();
    f.vat = CBvat->currentText();
    f.update_info = Lupdate_info->text();
    f.price_net = Eprice_net->text();
    f.price_gross = Eprice_gross->text();
    f.total_price_net = Ltotal_price_net->text();
    f.total_vat = Ltotal_vat->text();
    f.total_price_gross = Ltotal_price_gross->text();
    f.weight_dirty = Eweight_dirty->text();
    f.direction = Lweight_type->text();
    f.weight_type_index = CBweight_type->currentIndex();
    f.table_layout = table_layout_;
    return f;
}

void TFwazenie::ok() {
    const auto r = store_.store(fields(), table_);
    if (r.outcome == WeighingStore::Outcome::stored)
        accept();
    else
        focus_field(r.focus);
}

void TFwazenie::reject() {
    // A weighing already written (only the catalogue update failed) must be
    // finished by the caller, or the vehicle would stay on site as well.
    if (store_.weighing_written())
        accept();
    else
        QDialog::reject();
}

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
    } else if (event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (watched == CBregistry || watched == CBregistry->lineEdit())
            registry_typed(CBregistry, false, key);
        else if (watched == CBregistry2 || watched == CBregistry2->lineEdit())
            registry_typed(CBregistry2, true, key);
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tx
