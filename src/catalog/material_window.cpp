/*
 * Adapts the generic catalogue window to the material file. `material_window_setup` supplies the
 * captions, the ten-column layout, the messages, the data-folder path and the edit right, and the
 * overridden hooks do the material-specific work. `read_catalog` fills `catalog_`, and `make_rows`
 * filters and sorts it into `rows_`, which mirrors the list so that a list row index is also an
 * index into `rows_`. `prepare_new` and `prepare_existing` store `proposed_code_` and `opened_`,
 * which `add_entered` and `store_entered_edit` later pass on, so each store follows its prepare.
 * Add, edit and delete go to the material store functions, keyed by code and name.
 */
#include "catalog/material_window.h"

#include "catalog/catalog_listings.h"
#include "catalog/material_edit_window.h"
#include "catalog/observed_materials.h"
#include "core/app_context.h"
#include "core/text_util.h"
#include "ui/translation.h"

#include <QTreeWidget>

namespace tx {

namespace {

// The ten column captions match the ten widths and the ten cells `make_rows` builds; column 9 is
// the card-reader code, whose width `set_card_reader_visible` later overrides.
CatalogWindowSetup material_window_setup() {
    CatalogWindowSetup s;
    s.object_name = "Fmaterial";
    s.title = QStringLiteral(u"Baza materiałów");
    s.size = {960, 560};
    s.add_caption = QStringLiteral(u"Dodaj nowy materiał");
    s.delete_caption = QStringLiteral(u"Usuń materiał");
    s.edit_caption = QStringLiteral(u"Edytuj materiał");
    s.copy_tip = QStringLiteral(u"Kopiuj tabelę materiałów do schowka");
    s.print_tip = QStringLiteral(u"Drukuj tabelę materiałów");
    s.search_label_name = "Lsearch";
    s.list_name = "LVmaterial";
    s.column_captions = {QStringLiteral("i"),           QStringLiteral("O"),
                         QStringLiteral("Kod"),         QStringLiteral(u"Nazwa materiału"),
                         QStringLiteral("Cena netto"),  QStringLiteral("VAT"),
                         QStringLiteral("Cena brutto"), QStringLiteral("Min."),
                         QStringLiteral("Magazyn"),     QStringLiteral("Kod czytn.")};
    s.column_widths = {26, 26, 70, 260, 80, 45, 80, 80, 90, 70};
    s.field_captions = {QStringLiteral(u"Nazwa materiału"), QStringLiteral(u"Stan minimalny"),
                        QStringLiteral(u"Stan magazynu"),  QStringLiteral(u"Obserwowany"),
                        QStringLiteral(u"Cena netto"),     QStringLiteral(u"VAT"),
                        QStringLiteral(u"Cena brutto"),    QStringLiteral(u"Kod"),
                        QStringLiteral(u"Kod dla czytnika kart")};
    s.pick_tip = QStringLiteral(u"Kliknij dwukrotnie aby wybrać materiał");
    s.file_missing = QStringLiteral("Nie znaleziono pliku z materiałami!");
    s.name_missing = QStringLiteral(u"Błąd!? Brak materiału.");
    s.row_gone = QStringLiteral(u"Nie znaleziono materiału w pliku (mógł zostać usunięty lub zmieniony na "
                                u"innym stanowisku). Lista zostanie odświeżona.");
    s.edit_unselected = QStringLiteral(u"Nie wskazano materiału!");
    s.unselected_key = u"M_FMATERIAL_MATERIAL_NOT_SELECTED";
    s.confirm_delete_key = u"M_FMATERIAL_CONFIRM_DELETE_MATERIAL";
    // Pointers to members, so the setup names which data-folder path and which `OperatorRights`
    // flag govern this window without copying their values.
    s.file = &DataFolder::material;
    s.edit_right = &OperatorRights::material_edit_enabled;
    return s;
}

} // namespace

TFmaterial::TFmaterial(AppContext& ctx, QWidget* parent)
    : CatalogWindowOf(ctx, material_window_setup(), parent) {
    // These alias the base's `list_` and `search_label_`, so this class and outside code reach
    // them by these names.
    LVmaterial = list_;
    Lsearch = search_label_;
    // The editor is created once with this window as its Qt parent; `set_editor` hands it to the
    // base.
    Fmaterial_edit = new TFmaterial_edit(ctx_, this);
    set_editor(Fmaterial_edit);
    ui::WindowTexts(this, "Fmaterial")
        .keys({"Caption",
               "BBadd",
               "BBdelete",
               "BBedit",
               "BBok",
               "BBcancel",
               "BBclose",
               "Lsearch",
               "Lsearch_enable",
               "LVmaterial.Columns[0]",
               "LVmaterial.Columns[1]",
               "LVmaterial.Columns[2]",
               "LVmaterial.Columns[3]",
               "LVmaterial.Columns[4]",
               "LVmaterial.Columns[5]",
               "LVmaterial.Columns[6]",
               "LVmaterial.Columns[7]",
               "LVmaterial.Columns[8]",
               "SBcopy_hint",
               "SBprint_hint"})
        .composed("LVmaterial_hint")
        .own_keys({"SBcopy", "SBprint", "LVmaterial.Columns[9]"});
}

TFmaterial::~TFmaterial() = default;

void TFmaterial::set_card_reader_visible(bool visible) {
    // A width of 90 is used whenever the column is shown, not the 70 from the setup: visible gives
    // 90, hidden gives 0, and showing again gives 90.
    constexpr int card_column = 9;
    constexpr int card_column_width = 90;
    LVmaterial->setColumnWidth(card_column, visible ? card_column_width : 0);
    Fmaterial_edit->set_card_reader_visible(visible);
}

void TFmaterial::read_catalog(bool present) {
    // A missing file and a failed load both leave an empty catalogue, so the list never keeps rows
    // from an earlier read.
    catalog_ =
        present ? load_material_catalog(catalog_file()).value_or(material_catalog{}) : material_catalog{};
}

QList<QTreeWidgetItem*> TFmaterial::make_rows(const QString& upper_text) {
    // `rows_` is rebuilt on every call and kept in the shown order, so `prepare_existing`,
    // `clipboard_text` and the list agree row for row.
    rows_ = filter_materials(catalog_, upper_text);
    sort_materials_by_name(rows_);
    // Prices always get 2 decimals, while the minimum and the stock use the configured count; with
    // 3 decimals a stock of 12.5 shows as "12.500".
    const int dec = ctx_.settings.Ilosc_miejsc_dziesietnych;
    QList<QTreeWidgetItem*> items;
    items.reserve(rows_.size());
    for (const m_record& r : rows_) {
        // Cell 0 carries no text, only the stock icon; cell 1 shows "T" for an observed material
        // and "N" otherwise.
        auto* item = new QTreeWidgetItem({QString(), r.observed ? QStringLiteral("T") : QStringLiteral("N"),
                                          r.code, r.name, format_fixed(r.price_net, 2), r.vat,
                                          format_fixed(r.price_gross, 2), format_fixed(r.norm, dec),
                                          format_fixed(r.stock, dec), QString::number(r.cr_pin)});
        // A negative kind means no marker; kinds 0 and 1 get the icons drawn by
        // `material_stock_qicon`.
        if (int icon = material_stock_icon(r.stock, r.norm); icon >= 0)
            item->setIcon(0, material_stock_qicon(icon));
        items.push_back(item);
    }
    return items;
}

void TFmaterial::prepare_new() {
    // The next code is read from the file now and kept, so `add_entered` passes on the very code
    // the dialog offered.
    proposed_code_ = QString::number(next_material_code(catalog_file()));
    Fmaterial_edit->prepare_add(proposed_code_);
}

void TFmaterial::prepare_existing(int row) {
    // `row` must index `rows_` as the last `make_rows` built it.
    const m_record& old = rows_[row];
    // The row was read from the file moments ago; should the line have gone
    // since, the dialog starts from what the row shows.
    opened_ = find_material(catalog_file(), old.code, old.name).value_or(old);
    Fmaterial_edit->prepare_edit(opened_);
}

bool TFmaterial::in_file(const QString& code, const QString& name) const {
    return find_material(catalog_file(), code, name).has_value();
}

QString TFmaterial::entered_name() const {
    // The entered record is formatted with the current decimals and parsed back, so the name
    // returned is the one the file would hold; if parsing fails, the name as typed is returned.
    const m_record entered = Fmaterial_edit->record();
    const int decimals = ctx_.settings.Ilosc_miejsc_dziesietnych;
    return parse_m_record(format_m_record(entered, decimals)).value_or(entered).name;
}

bool TFmaterial::add_entered() {
    // Only whether the store returned a value matters here.
    return add_material(catalog_file(), Fmaterial_edit->record(), ctx_.settings.Ilosc_miejsc_dziesietnych,
                        proposed_code_)
        .has_value();
}

EditOutcome TFmaterial::store_entered_edit(const QString& old_code, const QString& old_name,
                                           const ClashChooser& choose) {
    // Passes `opened_`, the record the dialog started from, together with the edited record and
    // the chooser that settles a clash.
    return edit_material(catalog_file(), old_code, old_name, opened_, Fmaterial_edit->record(),
                         ctx_.settings.Ilosc_miejsc_dziesietnych, choose);
}

bool TFmaterial::remove(const QString& code, const QString& name) {
    return delete_material(catalog_file(), code, name);
}

QString TFmaterial::clipboard_text() const {
    // Built from `rows_`, not from the cell texts, with the configured decimals.
    return materials_clipboard_text(rows_, ctx_.settings.Ilosc_miejsc_dziesietnych);
}

// Prints the texts as the list shows them, so the filter and order match the screen; a hidden card
// column, at width 0, still has text and is printed.
void TFmaterial::print_table() {
    QList<QStringList> shown;
    shown.reserve(LVmaterial->topLevelItemCount());
    // Every column up to `columnCount()` is copied, the icon-only column 0 included as an empty
    // cell.
    for (int i = 0; i < LVmaterial->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < LVmaterial->columnCount(); ++c)
            cells << LVmaterial->topLevelItem(i)->text(c);
        shown << cells;
    }
    print_material_table(ctx_, windowTitle(), shown);
}

} // namespace tx
