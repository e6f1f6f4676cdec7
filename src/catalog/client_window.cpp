/*
 * Sets up the client catalogue window: it fills the generic catalogue window with the client texts
 * and hooks and carries out its catalogue operations on the client file through client_store. The
 * catalogue is read into catalog_, make_rows filters and sorts it into rows_, and list row i
 * stands for rows_[i]. For editing, opened_ keeps the record as the editor opened it and
 * proposed_code_ keeps the code suggested for a new client; both are used when the dialog's record
 * is stored after OK.
 */
#include "catalog/client_window.h"

#include "catalog/catalog_listings.h"
#include "catalog/client_edit_window.h"
#include "core/app_context.h"
#include "ui/translation.h"

#include <QTreeWidget>

namespace tx {

namespace {

CatalogWindowSetup client_window_setup() {
    CatalogWindowSetup s;
    s.object_name = "Fclient";
    s.title = QStringLiteral(u"Baza kontrahentów");
    s.size = {900, 560};
    s.add_caption = QStringLiteral("Dodaj nowego kontrahenta");
    s.delete_caption = QStringLiteral(u"Usuń wskazanego kontrahenta");
    s.edit_caption = QStringLiteral("Edytuj kontrahenta");
    s.copy_tip = QStringLiteral(u"Kopiuj tabelę kontrahentów do schowka");
    s.print_tip = QStringLiteral(u"Drukuj tabelę kontrahentów");
    s.search_label_name = "Lsearch_client";
    s.list_name = "LVclient";
    s.column_captions = {
        QStringLiteral("Kod"),   QStringLiteral(u"Skrót"),   QStringLiteral("Nazwa kontrahenta"),
        QStringLiteral("Adres"), QStringLiteral("Tel./fax"), QStringLiteral("NIP"),
        QStringLiteral("Regon")};
    // Seven widths, one for each column caption, in the list's column order.
    s.column_widths = {60, 110, 260, 220, 100, 100, 100};
    // These captions are by field number of the file (name first, code at 4), unlike the column
    // order above, and serve the messages about clashing edits.
    s.field_captions = {QStringLiteral("Nazwa kontrahenta"), QStringLiteral("Adres"),
                        QStringLiteral(u"Skrót"),            QStringLiteral("NIP"),
                        QStringLiteral("Kod"),               QStringLiteral("Regon"),
                        QStringLiteral("Tel./fax")};
    s.pick_tip = QStringLiteral(u"Kliknij dwukrotnie aby wybrać klienta");
    s.file_missing = QStringLiteral("Nie znaleziono pliku z kontrahentami!");
    s.name_missing = QStringLiteral(u"Błąd!? Brak kontrahenta.");
    s.row_gone = QStringLiteral(u"Nie znaleziono kontrahenta w pliku (mógł zostać usunięty lub zmieniony na "
                                u"innym stanowisku). Lista zostanie odświeżona.");
    s.edit_unselected = QStringLiteral("Nie wskazano kontrahenta!");
    s.unselected_key = u"M_FCLIENT_CLIENT_NOT_SELECTED";
    s.confirm_delete_key = u"M_FCLIENT_CONFIRM_DELETE_CLIENT";
    s.file = &DataFolder::klient;
    s.edit_right = &OperatorRights::client_edit_enabled;
    return s;
}

} // namespace

TFclient::TFclient(AppContext& ctx, QWidget* parent) : CatalogWindowOf(ctx, client_window_setup(), parent) {
    LVclient = list_;
    Lsearch_client = search_label_;
    // The edit dialog is a child of this window, so Qt deletes it with the window; set_editor
    // hands it to the base for add and edit.
    Fclient_edit = new TFclient_edit(ctx_, this);
    set_editor(Fclient_edit);
    ui::WindowTexts(this, "Fclient")
        .keys({"Caption", "BBadd", "BBdelete", "BBedit", "BBok", "BBcancel", "BBclose", "Lsearch_client",
               "Lsearch_enable", "LVclient.Columns[0]", "LVclient.Columns[1]", "LVclient.Columns[2]",
               "LVclient.Columns[3]", "LVclient.Columns[4]", "LVclient.Columns[5]", "SBcopy_hint",
               "SBprint_hint"})
        .composed("LVclient_hint")
        .own_keys({"SBcopy", "SBprint"});
}

TFclient::~TFclient() = default;

void TFclient::read_catalog(bool present) {
    // A file that is absent, or one that cannot be read, gives an empty catalogue.
    catalog_ = present ? load_client_catalog(catalog_file()).value_or(client_catalog{}) : client_catalog{};
}

QList<QTreeWidgetItem*> TFclient::make_rows(const QString& upper_text) {
    // rows_ is replaced on each call, so list row i stands for rows_[i] until the next refill.
    rows_ = filter_clients(catalog_, upper_text);
    sort_clients_by_name(rows_);
    QList<QTreeWidgetItem*> items;
    items.reserve(rows_.size());
    for (const client_record& r : rows_)
        items.push_back(
            new QTreeWidgetItem({r.code, r.short_name, r.name, r.address, r.tel, r.nip, r.regon}));
    return items;
}

void TFclient::prepare_new() {
    client_record fresh;
    // The proposed code is kept so that add_client can tell whether the operator left it
    // unchanged. For example, if the highest all-digit code is 41, the proposed code is "42".
    fresh.code = proposed_code_ = QString::number(next_client_code(catalog_file()));
    Fclient_edit->prepare(fresh);
}

void TFclient::prepare_existing(int row) {
    const client_record& old = rows_[row];
    // The line is read from the file again so that the editor opens on the record as it stands
    // now, in case another station changed it after the list was read; if the line is gone, the
    // listed record is used.
    opened_ = find_client(catalog_file(), old.code, old.name).value_or(old);
    Fclient_edit->prepare(opened_);
}

bool TFclient::in_file(const QString& code, const QString& name) const {
    return find_client(catalog_file(), code, name).has_value();
}

QString TFclient::entered_name() const {
    // The round trip through format and parse turns tabs into blanks and cuts the name exactly as
    // the file will store it.
    return parse_client_record(format_client_record(Fclient_edit->record())).name;
}

bool TFclient::add_entered() {
    return add_client(catalog_file(), Fclient_edit->record(), proposed_code_).has_value();
}

EditOutcome TFclient::store_entered_edit(const QString& old_code, const QString& old_name,
                                         const ClashChooser& choose) {
    // opened_ is passed as the before state and the dialog's fields as the after state, so the
    // change is made field by field on the current line.
    return edit_client(catalog_file(), old_code, old_name, opened_, Fclient_edit->record(), choose);
}

bool TFclient::remove(const QString& code, const QString& name) {
    return delete_client(catalog_file(), code, name);
}

QString TFclient::clipboard_text() const {
    return clients_clipboard_text(rows_);
}

void TFclient::print_table() {
    QStringList captions;
    // The captions are the texts the list header currently shows, so the printout uses the same
    // column texts as the window.
    for (int c = 0; c < LVclient->columnCount(); ++c)
        captions << LVclient->headerItem()->text(c);
    print_client_table(ctx_, windowTitle(), captions, rows_);
}

} // namespace tx
