#pragma once
// The report window's page "Karty przekazania odpadu": a transfer card per
// ticked client and material of the chosen month, and the card numbers.

#include "report/waste_cards.h"

#include <QSet>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStandardItem;
class QStandardItemModel;
class QToolButton;
class QTreeView;

namespace tx {

struct AppContext;

class WasteTransferPage : public QWidget {
    Q_OBJECT
public:
    WasteTransferPage(AppContext& ctx, QWidget* parent);

    // The report window came up: the current month, no selection, the month's clients.
    void activate();
    // The ticked client codes (upper-cased), kept apart from the rows shown.
    const QSet<QString>& selection() const { return selection_; }

    QSpinBox* SEreport4_year = nullptr;
    QSpinBox* SEreport4_month = nullptr;
    QTreeView* LVreport4_client = nullptr;
    QLineEdit* Ereport4_search_cli = nullptr;
    QLabel* Lreport4_search_cli_enable = nullptr;
    QToolButton* SBreport4_check_all_client = nullptr;
    QToolButton* SBreport4_set_num = nullptr;
    QLabel* Lcount_lvreport4_client = nullptr;
    QCheckBox* CBaggregated = nullptr;
    QProgressBar* PBreport4 = nullptr;
    QPushButton* BBrepor4_generate_xls = nullptr;

public slots:
    void check_all();
    void set_next_number();
    void generate();

private:
    void period_changed();
    void reload_month();
    void fill_clients();
    void item_changed(QStandardItem* item);
    void update_count();
    QString numbering_path() const;

    AppContext& ctx_;
    QStandardItemModel* model_ = nullptr;
    std::vector<w_record> month_;
    std::vector<report::ClientRow> shown_;
    QSet<QString> selection_;
};

} // namespace tx
