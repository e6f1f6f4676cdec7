#pragma once
// TFcars: the vehicle catalogue window (list, search, add, edit, delete, copy,
// print, and the card search).

#include "catalog/vehicle_store.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeView;

namespace tx {

struct AppContext;
class TFcars_edit;

class TFcars : public QDialog {
    Q_OBJECT
public:
    explicit TFcars(AppContext& ctx, QWidget* parent = nullptr);

    // Management, the window's one use: prepares it as when it becomes active
    // and shows it modally.
    void show_catalogue();
    // What becoming active does: card button up, search cleared, full list,
    // focus in the search field.
    void activate();
    // The vehicle files changed (another station's work): an open window
    // lists them again with the search as typed and the same vehicle selected.
    void follow_file();

    // The edit dialog this window opens (the main window wires its client picker).
    TFcars_edit& editor() { return *editor_; }
    // Called when the card button goes down, so the card reader hands the next
    // card to this window (card_read). Without it nothing else happens.
    std::function<void()> card_read_requested;

    // The rows as shown, in list order.
    const VehicleList& list() const { return list_; }
    // Index of the selected row, -1 when none.
    int selected_row() const;
    void select_row(int index);
    bool search_active() const { return search_active_; }
    QStringList column_captions() const;
    // Without a card reader the card button and the card column are of no
    // use: hidden, and the column 0 wide. The edit dialog's card field follows.
    void set_card_reader_visible(bool visible);

    // A view over the parsed catalogue rather than a widget of items: the
    // catalogue holds tens of thousands of vehicles and is reloaded on every
    // search keystroke. Column captions are the model's header data.
    QTreeView* LVcar;
    QPushButton* BBadd;
    QPushButton* BBdelete;
    QPushButton* BBedit;
    QPushButton* BBclose;
    QToolButton* SBread_card;
    QToolButton* SBcopy;
    QToolButton* SBprint;
    QLineEdit* Esearch_car;
    QLabel* Lsearch;
    QLabel* Lsearch_enable;

public slots:
    void add_clicked();
    void edit_clicked();
    void delete_clicked();
    void copy_clicked();
    void print_clicked();
    void read_card_clicked();
    void close_clicked();
    // The search rule, run after every key in the search field.
    void search_key_released();
    // A card arrived while this window is active. Taken (true) only while the
    // card button is down.
    bool card_read(const QString& code);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Reloads the list (filtered while a search is active) with its first row
    // selected, and the focus in it unless `focus_list` is false; false when
    // the catalogue is missing.
    bool load_list(bool focus_list = true);
    // Selects and shows a row without moving the focus; false when there is none.
    bool mark_row(int index);
    void clear_search();
    // Selects the first row of this vehicle; the error when there is none.
    void select_vehicle(const vehicle_record& v);

    AppContext& ctx_;
    TFcars_edit* editor_;
    VehicleList list_;
    class Model;
    Model* model_;
    bool search_active_ = false;
};

} // namespace tx
