/*
 * Shows the vehicle catalogue in a modal dialog whose tree view reads rows straight from a
 * VehicleList through a small table model. It writes the vehicle file through the shared
 * TFcars_edit dialog and the catalogue's add, replace and delete calls. Every change to list_ goes
 * through Model::reset, so the view is told before and after each swap. Opening runs activate,
 * which clears the search and loads the full list; the event filter turns each key in the search
 * field into the search rule. After each successful write the search is cleared, the list reloaded
 * and the written vehicle selected again, while follow_file reloads in place when the file changes
 * elsewhere.
 */
#include "catalog/vehicle_window.h"

#include "catalog/catalog_listings.h"
#include "catalog/catalog_widgets.h"
#include "catalog/vehicle_edit_window.h"
#include "core/app_context.h"
#include "core/text_util.h"
#include "ui/line_edits.h"
#include "ui/named_widgets.h"
#include "ui/row_lists.h"
#include "ui/titled_table_model.h"
#include "ui/translation.h"
#include "ui/window_size.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace tx {

using catalog_ui::BusyCursor;
using ui::named;

namespace {

// Only the tare column is right aligned; its index comes from VehicleList so the model and the
// list agree on it.
constexpr int tare_column = VehicleList::tare_column;
// The card column is the last of the eleven captions; set_card_reader_visible gives it
// card_column_width with a reader and zero without one, which hides it while it stays in the
// model.
constexpr int card_column = 10;
constexpr int card_column_width = 190;

} // namespace

// The rows of LVcar, read from the list only for the rows on screen.
class TFcars::Model : public ui::TitledTableModel {
public:
    // Keeps a reference to the window's list_, so that list must outlive the model; the eleven
    // captions are the header data that column_captions reads back for printing.
    Model(const VehicleList& list, QObject* parent)
        : TitledTableModel({QStringLiteral("Nr rej."), QStringLiteral("Kierowca"), QStringLiteral("Kod ko."),
                            QStringLiteral("Skrót ko."), QStringLiteral("Kontrahent"),
                            QStringLiteral("Adres"), QStringLiteral("NIP"), QStringLiteral("Regon"),
                            QStringLiteral("Tara"), QStringLiteral("Czas tarowania"),
                            QStringLiteral("Karta czytnika")},
                           parent),
          list_(list) {}
    // Every replacement of the list must run inside change: begin/endResetModel make the view drop
    // its indexes and selection, and assigning list_ outside this would leave the view reading
    // rows that no longer exist.
    void reset(const std::function<void()>& change) {
        beginResetModel();
        change();
        endResetModel();
    }
    // Flat table: only the invisible root has children, so any valid parent gets zero rows and the
    // tree shows no expanders.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : list_.size();
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : VehicleList::column_count;
    }
    // Display text is fetched from the list cell by cell on request; other roles return an empty
    // variant so the view uses its defaults.
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        if (role == Qt::DisplayRole)
            return list_.text(index.row(), index.column());
        if (role == Qt::TextAlignmentRole && right_aligned(index.column()))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }

private:
    bool right_aligned(int column) const override { return column == tare_column; }

    const VehicleList& list_;
};

// Builds the widgets, layout, connections and window texts; the list stays empty until activate or
// show_catalogue loads it.
TFcars::TFcars(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("Fcars"));
    setWindowTitle(QStringLiteral("Baza pojazdów (pojazd / kierowca / kontrahent)"));
    // One editor is created here and reused for every add and edit; prepare_add and prepare_edit
    // set it up before each run.
    editor_ = new TFcars_edit(ctx, this);

    LVcar = named(new QTreeView(this), "LVcar");
    model_ = new Model(list_, this);
    LVcar->setModel(model_);
    ui::make_row_list(LVcar);
    LVcar->setSortingEnabled(false); // rows arrive in list order
    // One width per caption in model column order; the card column starts at 110 until
    // set_card_reader_visible resizes it.
    const int widths[11] = {80, 140, 70, 90, 200, 200, 95, 90, 70, 130, 110};
    for (int i = 0; i < 11; ++i)
        LVcar->setColumnWidth(i, widths[i]);

    BBadd = named(new QPushButton(QStringLiteral("Dodaj nowy pojazd"), this), "BBadd");
    BBdelete = named(new QPushButton(QStringLiteral("Usuń wskazany pojazd"), this), "BBdelete");
    BBedit = named(new QPushButton(QStringLiteral("Edytuj pojazd"), this), "BBedit");
    BBclose = named(new QPushButton(QStringLiteral("Zamknij"), this), "BBclose");
    SBread_card = named(new QToolButton(this), "SBread_card");
    SBread_card->setText(QStringLiteral("Wyszukaj z karty"));
    SBread_card->setCheckable(true);
    SBcopy = named(new QToolButton(this), "SBcopy");
    SBcopy->setText(QStringLiteral("Kopiuj"));
    SBcopy->setToolTip(QStringLiteral("Kopiuj tabelę pojazdów do schowka"));
    SBprint = named(new QToolButton(this), "SBprint");
    SBprint->setText(QStringLiteral("Drukuj"));
    SBprint->setToolTip(QStringLiteral("Drukuj tabelę pojazdów"));
    Lsearch = named(new QLabel(QStringLiteral("Wyszukaj:"), this), "Lsearch");
    Esearch_car = named(new QLineEdit(this), "Esearch_car");
    Lsearch_enable = named(new QLabel(QStringLiteral("<wyszukiwanie włączone>"), this), "Lsearch_enable");
    Lsearch_enable->setTextFormat(Qt::PlainText);
    Lsearch_enable->setVisible(false);
    // With auto-default off none of these buttons becomes the dialog's default, so Enter pressed
    // while typing a search does not trigger add, edit, delete or close.
    for (QPushButton* b : {BBadd, BBdelete, BBedit, BBclose})
        b->setAutoDefault(false);

    auto* top = new QHBoxLayout;
    top->addWidget(BBadd);
    top->addWidget(BBedit);
    top->addWidget(BBdelete);
    top->addWidget(SBread_card);
    top->addStretch(1);
    top->addWidget(SBcopy);
    top->addWidget(SBprint);
    auto* search = new QHBoxLayout;
    search->addWidget(Lsearch);
    search->addWidget(Esearch_car);
    search->addWidget(Lsearch_enable);
    search->addStretch(1);
    search->addWidget(BBclose);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(LVcar, 1);
    main->addLayout(search);
    ui::resize_within_screen(this, {1100, 600});

    // The filter catches key releases in the search field and runs the search rule after the field
    // has taken the key.
    Esearch_car->installEventFilter(this);
    // textEdited fires only for the operator's own edits, so replacing the text with its
    // upper-case form here does not fire this handler again.
    connect(Esearch_car, &QLineEdit::textEdited, this,
            [this](const QString& text) { ui::replace_text_keeping_cursor(Esearch_car, upper_pl(text)); });
    connect(BBadd, &QPushButton::clicked, this, &TFcars::add_clicked);
    connect(BBedit, &QPushButton::clicked, this, &TFcars::edit_clicked);
    connect(BBdelete, &QPushButton::clicked, this, &TFcars::delete_clicked);
    connect(BBclose, &QPushButton::clicked, this, &TFcars::close_clicked);
    connect(SBcopy, &QToolButton::clicked, this, &TFcars::copy_clicked);
    connect(SBprint, &QToolButton::clicked, this, &TFcars::print_clicked);
    connect(SBread_card, &QToolButton::clicked, this, &TFcars::read_card_clicked);
    ui::WindowTexts(this, "Fcar")
        .keys({"Caption", "BBadd", "BBdelete", "BBedit", "BBclose", "Lsearch", "Lsearch_enable",
               "LVcar.Columns[0]", "LVcar.Columns[1]", "LVcar.Columns[2]", "LVcar.Columns[3]",
               "LVcar.Columns[4]", "LVcar.Columns[5]", "LVcar.Columns[6]", "LVcar.Columns[7]",
               "LVcar.Columns[8]", "LVcar.Columns[9]", "SBcopy_hint", "SBprint_hint"})
        .own_keys({"SBcopy", "SBprint", "SBread_card", "SBread_card_hint", "LVcar.Columns[10]"});
}

// run_modal blocks until the dialog closes, so the list is dropped only after nothing can read it
// on screen.
void TFcars::show_catalogue() {
    activate();
    ctx_.dialogs->run_modal(*this);
    // The closed list lets go of the file it was read from: once another
    // station changes the file, that copy would stay in memory beside the
    // new one until the next opening.
    model_->reset([&] { list_ = VehicleList(); });
}

void TFcars::activate() {
    SBread_card->setChecked(false);
    // Must come before load_list: the load filters by the search field while search_active_ is
    // set, and clearing resets that flag so the full catalogue is read.
    clear_search();
    load_list();
    Esearch_car->setFocus();
}

// A hidden window is skipped; it reloads through activate the next time it is opened.
void TFcars::follow_file() {
    if (!isVisible())
        return;
    // The selection is remembered by its file line rather than its index, because the reload may
    // shift rows; when no row has that line the first row, marked by load_list, stays selected.
    const int row = selected_row();
    const QString line = row >= 0 ? list_.line(row) : QString();
    // false keeps the focus where the operator has it, for example in the search field.
    load_list(false);
    for (int i = 0; i < list_.size(); ++i)
        if (list_.line(i) == line) {
            mark_row(i);
            break;
        }
}

void TFcars::set_card_reader_visible(bool visible) {
    SBread_card->setVisible(visible);
    LVcar->setColumnWidth(card_column, visible ? card_column_width : 0);
    editor_->set_card_reader_visible(visible);
}

// One caption per model column, as the model's header reports it, for the printed table.
QStringList TFcars::column_captions() const {
    QStringList captions;
    for (int i = 0; i < model_->columnCount(); ++i)
        captions.append(model_->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString());
    return captions;
}

// Returns -1 when nothing is selected, for example after an empty load.
int TFcars::selected_row() const {
    const auto selected = LVcar->selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

// Unlike mark_row this also moves the focus to the list, but only when the index exists.
void TFcars::select_row(int index) {
    if (mark_row(index))
        LVcar->setFocus();
}

// Out-of-range indexes, including every index of an empty list, are ignored and return false.
// ClearAndSelect with Rows makes the row the only selection and the current one, so selected_row
// reads it back.
bool TFcars::mark_row(int index) {
    if (index < 0 || index >= list_.size())
        return false;
    const QModelIndex i = model_->index(index, 0);
    LVcar->selectionModel()->setCurrentIndex(i,
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    LVcar->scrollTo(i);
    return true;
}

void TFcars::clear_search() {
    Esearch_car->clear();
    Lsearch_enable->setVisible(false);
    search_active_ = false;
}

// The busy cursor covers both reading and the model reset. The filter text is passed only while a
// search is active, and the decimals setting goes to the list loader.
bool TFcars::load_list(bool focus_list) {
    BusyCursor busy;
    auto list = VehicleList::load(ctx_.data.pojazdy, ctx_.data.pojazdy_tara,
                                  search_active_ ? Esearch_car->text() : QString(),
                                  ctx_.settings.Ilosc_miejsc_dziesietnych);
    // On failure the old rows are still replaced by an empty list, so the view never keeps rows of
    // a file that could not be read.
    model_->reset([&] { list_ = list ? std::move(*list) : VehicleList(); });
    if (!list) {
        ctx_.dialogs->warning(QStringLiteral("Nie znaleziono pliku z pojazdami!"));
        return false;
    }
    // Row 0 is selected whenever the list has one; an empty result leaves no selection.
    if (focus_list)
        select_row(0);
    else
        mark_row(0);
    return true;
}

void TFcars::search_key_released() {
    // The list refills under the operator's typing: the focus stays in the field.
    const QString text = Esearch_car->text();
    // Three characters or more switch the search on and reload on every key, e.g. "ABC" filters
    // while "AB" does not. Dropping below three reloads the full list once, and later short keys
    // do nothing because search_active_ is already false.
    if (text.size() > 2) {
        search_active_ = true;
        Lsearch_enable->setVisible(true);
        load_list(false);
    } else if (search_active_) {
        search_active_ = false;
        Lsearch_enable->setVisible(false);
        load_list(false);
    }
}

// Finds the vehicle by registration, driver and client code; the error shows when the reloaded
// file holds no such vehicle.
void TFcars::select_vehicle(const vehicle_record& v) {
    if (int i = list_.find(v.registry, v.driver, v.client_code); i >= 0) {
        select_row(i);
        return;
    }
    ctx_.dialogs->error(QStringLiteral("Błąd!? Brak pojazdu."));
}

// Nothing is written when the editor is cancelled, and on a write failure the list is left as it
// was.
void TFcars::add_clicked() {
    editor_->prepare_add();
    if (!ctx_.dialogs->run_modal(*editor_))
        return;
    const vehicle_record v = editor_->record();
    if (VehicleWrite w = add_vehicle(ctx_.data.pojazdy, v); w != VehicleWrite::Ok) {
        ctx_.dialogs->error(vehicle_write_error_text(w));
        return;
    }
    // Clearing the search first makes the reload read the whole file, so the new vehicle is listed
    // even when it does not match the typed filter.
    clear_search();
    load_list();
    select_vehicle(v);
}

void TFcars::edit_clicked() {
    const int index = selected_row();
    if (index < 0) {
        ctx_.dialogs->error(QStringLiteral("Nie wskazano pojazdu!"));
        return;
    }
    // The row came from this line; every line equal to it is the vehicle
    // (a line with a missing or extra field included).
    const QString old_line = list_.line(index);
    // Another station may have deleted or changed the line since the list was
    // read; a change replacing nothing would lose the operator's work silently.
    auto gone = [&] {
        if (vehicle_line_exists(ctx_.data.pojazdy, old_line))
            return false;
        ctx_.dialogs->error(
            QStringLiteral("Nie znaleziono pojazdu w pliku (mógł zostać usunięty lub zmieniony "
                           "na innym stanowisku). Lista zostanie odświeżona."));
        load_list();
        return true;
    };
    // Checked before the editor opens and again after it closes, because the operator may stay in
    // the dialog while another station writes the file; either failure refreshes the list inside
    // gone and drops the edit.
    if (gone())
        return;
    editor_->prepare_edit(list_.vehicle(index));
    if (!ctx_.dialogs->run_modal(*editor_))
        return;
    if (gone())
        return;
    const vehicle_record v = editor_->record();
    // The vehicle is found by its old line, so the row the operator opened is replaced even when
    // the new record changes registration, driver or client.
    if (VehicleWrite w = replace_vehicle(ctx_.data.pojazdy, old_line, v); w != VehicleWrite::Ok) {
        ctx_.dialogs->error(vehicle_write_error_text(w));
        return;
    }
    clear_search();
    load_list();
    select_vehicle(v);
}

// The question names registration, driver and client code, but the deletion itself works on the
// row's file line.
void TFcars::delete_clicked() {
    const int index = selected_row();
    if (index < 0) {
        ctx_.dialogs->error(ctx_.msg(u"M_FCAR_CAR_NOT_SELECTED"));
        return;
    }
    const vehicle_record v = list_.vehicle(index);
    const QString question = ctx_.msg(u"M_FCAR_CONFIRM_DELETE_CAR") + u' ' + v.registry +
                             QStringLiteral(" / ") + v.driver + QStringLiteral(" / ") + v.client_code +
                             QStringLiteral(" ?");
    if (!ctx_.dialogs->ask_yes_no(question)) {
        LVcar->setFocus();
        return;
    }
    if (VehicleWrite w = delete_vehicle(ctx_.data.pojazdy, list_.line(index)); w != VehicleWrite::Ok) {
        ctx_.dialogs->error(vehicle_write_error_text(w));
        return;
    }
    clear_search();
    load_list();
    // Keeps the cursor near the deleted row: e.g. deleting index 4 of 5 rows leaves 4 rows, and
    // min(4, 3) selects index 3.
    if (!list_.isEmpty())
        select_row(std::min(index, list_.size() - 1));
}

// Copies list_, the rows as shown, so an active search copies only the filtered rows.
void TFcars::copy_clicked() {
    BusyCursor busy;
    ctx_.clipboard->set_text(vehicles_clipboard_text(list_.rows()));
}

// Prints the rows as shown under the window title and the model's captions.
void TFcars::print_clicked() {
    print_vehicle_table(ctx_, windowTitle(), column_captions(), list_.rows());
}

// Acts only when the button goes down; raising it does nothing here. card_read_requested runs only
// after the message box call returns.
void TFcars::read_card_clicked() {
    if (!SBread_card->isChecked())
        return;
    ctx_.dialogs->information(QStringLiteral(
        "Naciśnij OK i zbliż kartę do czytnika, aby wyszukać pojazd który jest do niej przypisany."));
    if (card_read_requested)
        card_read_requested();
}

// Every taken card raises the button, so one press finds one card. The card is looked up in the
// vehicle file, not in the shown list, so a search filter cannot hide the match; an empty line
// means no vehicle has that card. The selection in the list is not changed.
bool TFcars::card_read(const QString& code) {
    if (!SBread_card->isChecked())
        return false;
    SBread_card->setChecked(false);
    const QString line = vehicle_line_by_card(ctx_.data.pojazdy, code);
    if (line.isEmpty()) {
        ctx_.dialogs->warning(QStringLiteral("Żaden pojazd nie jest przypisany do karty."));
        return true;
    }
    ctx_.dialogs->information(QStringLiteral("Pojazd przypisany do karty:\rnr rej: ") + get_field(line, 0) +
                              QStringLiteral("\rkierowca: ") + get_field(line, 1) +
                              QStringLiteral("\rkontrahent: ") + get_field(line, 2));
    return true;
}

void TFcars::close_clicked() {
    accept();
}

// The base result is returned, so the event still goes on to the field.
bool TFcars::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Esearch_car && event->type() == QEvent::KeyRelease)
        search_key_released();
    return QDialog::eventFilter(watched, event);
}

} // namespace tx
