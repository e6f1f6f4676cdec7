#pragma once
// What the client and material windows share: the catalogue window with its
// management and picking modes, search field, list, add / edit / delete, copy
// and print, and the edit dialog base with the server check and Enter moving
// on. Each window supplies its texts, its record type and its file.

#include "core/data_folder.h"
#include "catalog/catalog_edit.h"
#include "catalog/operator_rights.h"

#include <QDialog>
#include <QList>
#include <QSize>
#include <QStringList>
#include <functional>
#include <optional>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tx {

struct AppContext;

// True for Enter pressed in an edit field or drop-down list of the dialog: the
// edit dialogs move the focus on instead of closing.
bool is_enter_in_field(const QWidget* dialog, const QKeyEvent* event);

// An edit dialog of a catalogue: Enter in a field moves to the next one, and
// OK is refused while the shared data folder cannot be reached.
class CatalogEditDialog : public QDialog {
    Q_OBJECT
public:
    // True while the main window shows that the shared data folder cannot be
    // reached; OK is then refused. Empty: always reachable.
    std::function<bool()> server_unreachable;

protected:
    CatalogEditDialog(AppContext& ctx, QWidget* parent);
    // Shows the server message and returns true while the folder is unreachable.
    bool refuse_while_unreachable();
    void keyPressEvent(QKeyEvent* event) override;

    AppContext& ctx_;
};

// The fixed texts and names of one catalogue window.
struct CatalogWindowSetup {
    const char* object_name = nullptr;
    QString title;
    QSize size;
    QString add_caption;
    QString delete_caption;
    QString edit_caption;
    QString copy_tip;
    QString print_tip;
    const char* search_label_name = nullptr;
    const char* list_name = nullptr;
    QStringList column_captions;
    QStringList field_captions; // by field number of a file line, for the messages on edits that clash
    QList<int> column_widths;
    QString pick_tip;                         // the list's tooltip in picking mode
    QString file_missing;                     // warning when the catalogue file is absent
    QString name_missing;                     // error when a stored row cannot be found again
    QString row_gone;                         // error when the row to edit is no longer in the file
    QString edit_unselected;                  // error of "Edit" without a selected row
    const char16_t* unselected_key = nullptr; // message key of "Delete" and "Wybierz" without a row
    const char16_t* confirm_delete_key = nullptr;
    QString DataFolder::*file = nullptr;        // the catalogue file
    bool OperatorRights::*edit_right = nullptr; // what enables edit and delete
};

class CatalogWindow : public QDialog {
    Q_OBJECT
public:
    // Prepares the window for management: clears the program-wide picking
    // flag (set again when the window closes) and activates it. Refused, with
    // the server message, while the data folder cannot be reached.
    [[nodiscard]] bool open_for_management();
    // Prepares the window for picking one row (the picking flag set).
    void open_for_picking();
    // What happens whenever the window becomes active: search emptied, list
    // loaded, buttons shown for the mode of the picking flag, first row
    // selected, focus in the search field.
    void activate();
    // The catalogue file changed (another station's work): an open window
    // lists it again with the search as typed and the same row selected.
    void follow_file();
    // Disables edit and delete for an operator whom the settings keep out of
    // the catalogue; never enables them again.
    void apply_operator_rights();

    int selected_row() const;
    void select_row(int row);
    bool search_active() const;

    // True while the main window shows that the shared data folder cannot be
    // reached. Empty: always reachable.
    std::function<bool()> server_unreachable;

    QPushButton* BBadd = nullptr;
    QPushButton* BBdelete = nullptr;
    QPushButton* BBedit = nullptr;
    QToolButton* SBcopy = nullptr;
    QToolButton* SBprint = nullptr;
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
    CatalogWindow(AppContext& ctx, const CatalogWindowSetup& setup, QWidget* parent);
    // The edit dialog the window opens; set once by the window's constructor.
    void set_editor(CatalogEditDialog* editor) { editor_ = editor; }
    void done(int result) override;
    const QString& catalog_file() const;

    // What each catalogue supplies.
    // Reads the file into memory (`present` false: the file is absent, empty catalogue).
    virtual void read_catalog(bool present) = 0;
    // Filters the catalogue by the upper-cased search text (empty: all), sorts
    // by name, keeps the rows and returns one item per row.
    virtual QList<QTreeWidgetItem*> make_rows(const QString& upper_text) = 0;
    virtual int row_count() const = 0;
    virtual QString row_code(int row) const = 0;
    virtual QString row_name(int row) const = 0;
    // The edit dialog for a new row (with the proposed code) or for a listed one.
    virtual void prepare_new() = 0;
    virtual void prepare_existing(int row) = 0;
    // True while the file still holds the line of this code and name.
    virtual bool in_file(const QString& code, const QString& name) const = 0;
    // The name of the edit dialog after OK as the file stores it (a pasted
    // tab or line break becomes a blank), so the stored row can be found again.
    virtual QString entered_name() const = 0;
    // Changes of the file with the record of the edit dialog; true on success.
    virtual bool add_entered() = 0;
    // The edit of the line with this code and name, made on the line as the
    // file has it then (catalog/catalog_edit.h).
    virtual EditOutcome store_entered_edit(const QString& old_code, const QString& old_name,
                                           const ClashChooser& choose) = 0;
    virtual bool remove(const QString& code, const QString& name) = 0;
    virtual QString clipboard_text() const = 0;
    virtual void print() = 0;

    AppContext& ctx_;
    QTreeWidget* list_ = nullptr;
    QLabel* search_label_ = nullptr;

private:
    void load_list();
    void clear_search();
    void show_rows();
    void select_by_name(const QString& name);
    // Puts fields another station changed while the editor was open to the operator.
    ClashChoice settle(const QList<FieldClash>& clashes) const;

    const CatalogWindowSetup setup_;
    CatalogEditDialog* editor_ = nullptr;
    bool management_ = false;
};

// The catalogue window over one record type: the listed rows, the picked one
// and the print hook.
template <class Record> class CatalogWindowOf : public CatalogWindow {
public:
    // The record of the selected row after a pick.
    std::optional<Record> picked() const {
        const int row = selected_row();
        if (row < 0 || row >= rows_.size())
            return std::nullopt;
        return rows_[row];
    }
    // The rows as listed, in list order.
    QList<Record> rows() const { return rows_; }

    // Replaces the table printout of SBprint (confirmation included) when set.
    std::function<void(const QList<Record>&)> on_print;

protected:
    using CatalogWindow::CatalogWindow;
    // The table printout of SBprint when on_print is not set; it asks for
    // the confirmation itself.
    virtual void print_table() = 0;

    QList<Record> rows_;

private:
    int row_count() const final { return int(rows_.size()); }
    QString row_code(int row) const final { return rows_[row].code; }
    QString row_name(int row) const final { return rows_[row].name; }
    void print() final {
        if (on_print)
            on_print(rows_);
        else
            print_table();
    }
};

} // namespace tx
