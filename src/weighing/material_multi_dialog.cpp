/*
 * The material table window works over a MaterialTable that the caller owns. The constructor
 * builds a six-column list, the sum labels and six buttons wired to the slots, and open_for hands
 * the table the net mass, the decimals and a catalogue lookup before the first drawing. Each slot
 * checks what it needs (a selected row, no server warning, a picked material), asks the table for
 * the change and redraws with show_table. show_table rebuilds every item and sum from the table
 * and keeps the selected index clamped to the new size. OK accepts only when the table's check
 * passes, and Cancel rejects.
 */
#include "weighing/material_multi_dialog.h"
#include "core/server_warning.h"

#include "core/app_context.h"
#include "catalog/material_store.h"
#include "ui/named_widgets.h"
#include "ui/translation.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tx {

namespace {
// not_a_number is shown when the table cannot read a typed mass; none_selected is shown when a
// button needs a row and none is selected.
const QString not_a_number = QStringLiteral("Podano nieprawidłową wartość");
const QString none_selected = QStringLiteral("Nie wybrano żadnego materiału!");
} // namespace

TFmaterial_multi::TFmaterial_multi(AppContext& ctx, MaterialTable& table, QWidget* parent)
    : QDialog(parent), ctx_(ctx), table_(table) {
    setObjectName(QStringLiteral("Fmaterial_multi"));
    setWindowTitle(QStringLiteral("Tabela miateriałów"));
    setModal(true);

    LVmaterial = new QTreeWidget(this);
    LVmaterial->setObjectName(QStringLiteral("LVmaterial"));
    LVmaterial->setRootIsDecorated(false);
    LVmaterial->setToolTip(QStringLiteral("Kliknij dwukrotnie aby wybrać materiał"));
    LVmaterial->setHeaderLabels({QStringLiteral("Kod"), QStringLiteral("Nazwa materiału"),
                                 QStringLiteral("Masa"), QStringLiteral("Wart. netto"), QStringLiteral("VAT"),
                                 QStringLiteral("Wart. brutto")});
    LVmaterial->setColumnWidth(1, 220);

    Lsum_weight_net = ui::named_label(this, "Lsum_weight_net");
    Lsum_total_price_net = ui::named_label(this, "Lsum_total_price_net");
    Lsum_total_price_vat = ui::named_label(this, "Lsum_total_price_vat");
    Lsum_total_price_gross = ui::named_label(this, "Lsum_total_price_gross");
    Lremaining_weight = ui::named_label(this, "Lremaining_weight");

    auto* sums = new QGridLayout;
    sums->addWidget(ui::named_label(this, "Lsum", QStringLiteral("Razem:")), 0, 0);
    sums->addWidget(Lsum_weight_net, 0, 1);
    sums->addWidget(Lsum_total_price_net, 0, 2);
    sums->addWidget(Lsum_total_price_vat, 0, 3);
    sums->addWidget(Lsum_total_price_gross, 0, 4);
    sums->addWidget(ui::named_label(this, "Lremaining", QStringLiteral("Masa brakująca:")), 1, 0);
    sums->addWidget(Lremaining_weight, 1, 1);

    auto* BBadd = ui::named_button_no_autodefault(this, "BBadd", QStringLiteral("Dodaj materiał"));
    auto* BBdelete = ui::named_button_no_autodefault(this, "BBdelete", QStringLiteral("Usuń materiał"));
    auto* BBenter_weight =
        ui::named_button_no_autodefault(this, "BBenter_weight", QStringLiteral("Zmień masę"));
    auto* BBremaining_weight =
        ui::named_button_no_autodefault(this, "BBremaining_weight", QStringLiteral("Uzupełnij brak. masę"));
    auto* BBok = ui::named_button_no_autodefault(this, "BBok", QStringLiteral("OK"));
    auto* BBcancel = ui::named_button_no_autodefault(this, "BBcancel", QStringLiteral("Anuluj"));
    connect(BBadd, &QPushButton::clicked, this, &TFmaterial_multi::add_material);
    connect(BBdelete, &QPushButton::clicked, this, &TFmaterial_multi::delete_material);
    connect(BBenter_weight, &QPushButton::clicked, this, &TFmaterial_multi::enter_weight);
    connect(BBremaining_weight, &QPushButton::clicked, this, &TFmaterial_multi::fill_remaining);
    connect(BBok, &QPushButton::clicked, this, &TFmaterial_multi::ok);
    connect(BBcancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {BBadd, BBdelete, BBenter_weight, BBremaining_weight})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(BBok);
    buttons->addWidget(BBcancel);

    auto* main = new QVBoxLayout(this);
    main->addWidget(LVmaterial);
    main->addLayout(sums);
    main->addLayout(buttons);
    resize(760, 420);
    ui::WindowTexts(this, "Fmaterial_multi")
        .own_keys({"Caption", "LVmaterial.Columns[0]", "LVmaterial.Columns[1]", "LVmaterial.Columns[2]",
                   "LVmaterial.Columns[3]", "LVmaterial.Columns[4]", "LVmaterial.Columns[5]", "LVmaterial_hint",
                   "Lsum", "Lremaining", "BBadd", "BBdelete", "BBenter_weight", "BBremaining_weight", "BBok",
                   "BBcancel"});
}

void TFmaterial_multi::open_for(double net) {
    // The lookup finds a material by code and name in the material file; it captures the dialog,
    // so it is only valid while the dialog exists.
    table_.set_context(net, ctx_.settings.Ilosc_miejsc_dziesietnych,
                       [this](const QString& code, const QString& name) {
                           return find_material(ctx_.data.material, code, name);
                       });
    show_table();
    // This selects the first row, or clears the selection when the table is empty, since row -1
    // finds no item.
    select_row(table_.empty() ? -1 : 0);
}

// The list is flat, so the index of the first selected top-level item is the table row; with no
// selection it is -1.
int TFmaterial_multi::selected_row() const {
    const auto sel = LVmaterial->selectedItems();
    return sel.isEmpty() ? -1 : LVmaterial->indexOfTopLevelItem(sel.front());
}

// topLevelItem gives null for a row out of range, so -1 or a row past the end just leaves nothing
// selected.
void TFmaterial_multi::select_row(int row) {
    LVmaterial->clearSelection();
    if (QTreeWidgetItem* item = LVmaterial->topLevelItem(row)) {
        LVmaterial->setCurrentItem(item);
        item->setSelected(true);
    }
}

void TFmaterial_multi::show_table() {
    // The selected row is read before clear() drops every item, so the same row can be selected
    // again after the redraw.
    const int keep = selected_row();
    LVmaterial->clear();
    for (const MaterialRow& r : table_.rows()) {
        auto* item = new QTreeWidgetItem(LVmaterial);
        item->setText(0, r.code);
        item->setText(1, r.name);
        item->setText(2, table_.mass_text_of(r.mass));
        item->setText(3, money_text(r.total_net));
        item->setText(4, money_text(r.total_vat));
        item->setText(5, money_text(r.total_gross));
    }
    Lsum_weight_net->setText(table_.sum_mass_text());
    Lsum_total_price_net->setText(money_text(table_.sum_net()));
    Lsum_total_price_vat->setText(money_text(table_.sum_vat()));
    Lsum_total_price_gross->setText(money_text(table_.sum_gross()));
    Lremaining_weight->setText(table_.remaining_text());
    // This clamps the kept row to the new last row. For example, with row 3 selected and three
    // rows left after a deletion, row 2 is selected. A kept -1 stays -1.
    select_row(std::min(keep, table_.size() - 1));
}

// This is the precondition for the row buttons: with nothing selected it shows none_selected and
// returns false.
bool TFmaterial_multi::row_chosen() {
    if (selected_row() >= 0)
        return true;
    ctx_.dialogs->error(none_selected);
    return false;
}

void TFmaterial_multi::add_material() {
    // No material is added while the server warning is shown; the check is skipped when no
    // callback is set.
    if (server_warning_shown && server_warning_shown()) {
        ctx_.dialogs->error(server_unreachable_text());
        return;
    }
    // Without a picker callback the button does nothing.
    if (!pick_material)
        return;
    const auto m = pick_material();
    if (!m)
        return;
    // The prompt starts empty. The typed text goes to the table unparsed, and the table decides
    // whether it was cancelled, not a number, or taken.
    const auto mass =
        ctx_.dialogs->input(QStringLiteral("Masa materiału"),
                            QStringLiteral("Podaj masę materiału [") + m->name + u']', QString());
    const auto result = table_.add(m->code, m->name, mass);
    if (result == MaterialTable::MassInput::cancelled)
        return;
    // Not a number: the error is shown, then the list is redrawn and the last row selected, just
    // as after an accepted add.
    if (result == MaterialTable::MassInput::not_a_number)
        ctx_.dialogs->error(not_a_number);
    show_table();
    select_row(table_.size() - 1);
}

void TFmaterial_multi::delete_material() {
    if (!row_chosen())
        return;
    // selected_row is read again once row_chosen has confirmed it is 0 or more; show_table then
    // clamps the selection to the shorter table.
    table_.remove(selected_row());
    show_table();
}

void TFmaterial_multi::enter_weight() {
    if (!row_chosen())
        return;
    const int row = selected_row();
    const MaterialRow& r = table_.row(row);
    // The prompt is prefilled with the row's current mass, formatted as the table shows it.
    const auto mass = ctx_.dialogs->input(QStringLiteral("Masa materiału"),
                                          QStringLiteral("Podaj masę materiału [") + r.name + u']',
                                          table_.mass_text_of(r.mass));
    // A cancelled prompt is handed to the table as well; only not_a_number is reported here.
    if (table_.change_mass(row, mass) == MaterialTable::MassInput::not_a_number)
        ctx_.dialogs->error(not_a_number);
    show_table();
}

void TFmaterial_multi::fill_remaining() {
    if (!row_chosen())
        return;
    // The table changes the selected row, and the redraw shows the new remaining mass in
    // Lremaining_weight.
    table_.fill_missing(selected_row());
    show_table();
}

void TFmaterial_multi::ok() {
    // Two of the three results leave the dialog open with an error: a remaining mass that is not
    // zero, and fewer rows than the table requires.
    switch (table_.check_ok()) {
    case MaterialTable::OkCheck::remaining_not_zero:
        ctx_.dialogs->error(QStringLiteral("Brakująca masa jest różna od zera!"));
        return;
    case MaterialTable::OkCheck::too_few_rows:
        ctx_.dialogs->error(QStringLiteral("Ekran służy do wprowadzania 2 lub więcej materiałów!"));
        return;
    case MaterialTable::OkCheck::ok:
        break;
    }
    accept();
}

} // namespace tx
