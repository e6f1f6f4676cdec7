#pragma once
// The client window `Fclient` ("Baza kontrahentów"): the client catalogue with
// add, edit, delete, copy and print, and in picking mode "Wybierz".

#include "catalog/client_store.h"

#include <QDialog>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tx {

struct AppContext;
class TFclient_edit;

class TFclient : public QDialog {
    Q_OBJECT
public:
    explicit TFclient(AppContext& ctx, QWidget* parent = nullptr);
    ~TFclient() override;

    // Prepares the window for management: clears the program-wide picking
    // flag (set again when the window closes) and activates it. Refused, with
    // the server message, while the data folder cannot be reached.
    [[nodiscard]] bool open_for_management();
    // Prepares the window for picking one client (the picking flag set).
    void open_for_picking();
    // What happens whenever the window becomes active: search emptied, list
    // loaded, buttons shown for the mode of the picking flag, first row
    // selected, focus in the search field.
    void activate();
    // Disables edit and delete for an operator whom the settings keep out of
    // the catalogue; never enables them again.
    void apply_operator_rights();

    // The client of the selected row after a pick.
    std::optional<client_record> picked() const;
    // The rows as listed, in list order.
    QList<client_record> rows() const { return rows_; }
    int selected_row() const;
    void select_row(int row);
    bool search_active() const;

    // Replaces the table printout of SBprint (confirmation included) when set.
    std::function<void(const QList<client_record>&)> on_print;
    // True while the main window shows that the shared data folder cannot be
    // reached. Empty: always reachable.
    std::function<bool()> server_unreachable;

    TFclient_edit* edit_dialog() const { return Fclient_edit; }

    QTreeWidget* LVclient = nullptr;
    QPushButton* BBadd = nullptr;
    QPushButton* BBdelete = nullptr;
    QPushButton* BBedit = nullptr;
    QToolButton* SBcopy = nullptr;
    QToolButton* SBprint = nullptr;
    QLabel* Lsearch_client = nullptr;
    QLineEdit* Esearch = nullptr;
    QLabel* Lsearch_enable = nullptr;
    QPushButton* BBok = nullptr;
    QPushButton* BBcancel = nullptr;
    QPushButton* BBclose = nullptr;

public slots:
    void on_add();
    void on_edit();
    void on_delete();
    void on_copy();
    void on_print_clicked();
    // "Wybierz" and a double click on a row.
    void on_pick();
    // A key released in the search field: the text is upper-cased and the
    // filter switched on above 2 characters, off below 3.
    void on_search_edited();

protected:
    void done(int result) override;

private:
    void load_list();
    void clear_search();
    void show_rows();
    void select_by_name(const QString& name);

    AppContext& ctx_;
    TFclient_edit* Fclient_edit = nullptr;
    client_catalog catalog_;
    QList<client_record> rows_;
    bool management_ = false;
};

} // namespace tx
