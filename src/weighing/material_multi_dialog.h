#pragma once
// The material table window: splits the net mass of a final weighing among
// two or more materials. The rows and their arithmetic live in MaterialTable;
// this window shows them and turns clicks into table changes.

#include "weighing/weighing_math.h"

#include <QDialog>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace tx {

struct AppContext;
struct m_record;

class TFmaterial_multi : public QDialog {
    Q_OBJECT
public:
    TFmaterial_multi(AppContext& ctx, MaterialTable& table, QWidget* parent = nullptr);

    // Opens the material window for picking; nullopt when cancelled.
    std::function<std::optional<m_record>()> pick_material;
    std::function<bool()> server_warning_shown;

    // Prepares the window for the net mass of the document (the rows entered
    // earlier in this document stay).
    void open_for(double net);
    int selected_row() const;
    void select_row(int row);

public slots:
    void add_material();    // BBadd
    void delete_material(); // BBdelete
    void enter_weight();    // BBenter_weight
    void fill_remaining();  // BBremaining_weight
    void ok();              // BBok

private:
    void show_table();
    bool row_chosen();

    AppContext& ctx_;
    MaterialTable& table_;
    QTreeWidget* LVmaterial = nullptr;
    QLabel* Lsum_weight_net = nullptr;
    QLabel* Lsum_total_price_net = nullptr;
    QLabel* Lsum_total_price_vat = nullptr;
    QLabel* Lsum_total_price_gross = nullptr;
    QLabel* Lremaining_weight = nullptr;
};

} // namespace tx
