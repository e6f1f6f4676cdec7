#pragma once
// The material window `Fmaterial` ("Baza materiałów"): the material catalogue
// with add, edit, delete, copy and print, and in picking mode "Wybierz".

#include "catalog/material_store.h"

#include <QDialog>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;

namespace tx {

struct AppContext;
class TFmaterial_edit;

class TFmaterial : public QDialog {
    Q_OBJECT
public:
    // Creates the edit dialog too, which reads the VAT rates once.
    explicit TFmaterial(AppContext& ctx, QWidget* parent = nullptr);
    ~TFmaterial() override;

    // As the client window: management clears the picking flag (set again on
    // close) and is refused while the data folder cannot be reached; picking
    // sets it. Afterwards the main window reloads its observed list.
    [[nodiscard]] bool open_for_management();
    void open_for_picking();
    void activate();
    void apply_operator_rights();

    std::optional<m_record> picked() const;
    QList<m_record> rows() const { return rows_; }
    int selected_row() const;
    void select_row(int row);
    bool search_active() const;

    // Replaces the table printout of SBprint (confirmation included) when set.
    std::function<void(const QList<m_record>&)> on_print;
    std::function<bool()> server_unreachable;

    TFmaterial_edit* edit_dialog() const { return Fmaterial_edit; }

    QTreeWidget* LVmaterial = nullptr;
    QPushButton* BBadd = nullptr;
    QPushButton* BBdelete = nullptr;
    QPushButton* BBedit = nullptr;
    QToolButton* SBcopy = nullptr;
    QToolButton* SBprint = nullptr;
    QLabel* Lsearch = nullptr;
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
    void on_pick();
    void on_search_edited();

protected:
    void done(int result) override;

private:
    void load_list();
    void clear_search();
    void show_rows();
    void select_by_name(const QString& name);

    AppContext& ctx_;
    TFmaterial_edit* Fmaterial_edit = nullptr;
    material_catalog catalog_;
    QList<m_record> rows_;
    bool management_ = false;
};

} // namespace tx
