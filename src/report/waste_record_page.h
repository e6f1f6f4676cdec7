#pragma once
// The report window's page "Karty ewidencji odpadu": a record card per ticked
// material for the chosen year.

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStandardItemModel;
class QToolButton;
class QTreeView;

namespace tx {

struct AppContext;

class WasteRecordPage : public QWidget {
    Q_OBJECT
public:
    WasteRecordPage(AppContext& ctx, QWidget* parent);

    // The report window came up: the current year and the material list anew.
    void activate();

    QSpinBox* SEreport3_year = nullptr;
    QTreeView* LVreport3_material = nullptr;
    QToolButton* SBreport3_check_all_material = nullptr;
    QLabel* Lcount_lvreport3_material = nullptr;
    QProgressBar* PBreport3 = nullptr;
    QPushButton* BBreport3_generate_xls = nullptr;

public slots:
    void check_all();
    void generate();

private:
    void fill_materials();
    void update_count();

    AppContext& ctx_;
    QStandardItemModel* model_ = nullptr;
};

} // namespace tx
