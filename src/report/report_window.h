#pragma once
// The report window Freport: finished weighings of a date range, narrowed by
// the filters, with totals; printed, saved as text or spreadsheet, copied,
// and one row's document reprinted or its weighing edited. The window is a
// page control; its first page is the basic report.

#include "report/report_output.h"

#include <QDialog>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeView;

namespace tx {

struct AppContext;
struct WeighingContext;
class TFwazenie;
class TFcalendar;
class TemplateReportPage;
class WeighingPrinter;
class WasteRecordPage;
class WasteTransferPage;

class TFreport : public QDialog {
    Q_OBJECT
public:
    TFreport(AppContext& ctx, WeighingContext& wctx, TFwazenie& weighing_dialog, WeighingPrinter& printer,
             QWidget* parent = nullptr);
    ~TFreport() override;

    // Picking a client or a material in its window: the picked name, or
    // nullopt when the window was closed without a pick.
    std::function<std::optional<QString>()> pick_client_name;
    std::function<std::optional<QString>()> pick_material_name;

    const report::ReportTable& table() const { return table_; }
    // The folder of the saved reports (raporty/ of the working directory), created when missing.
    QString reports_folder() const;

    QTabWidget* PCreport_type = nullptr;
    QWidget* TSreport_basic = nullptr;
    QLabel* Lday_from = nullptr;
    QLabel* Lday_to = nullptr;
    QPushButton* BBprev_day_from = nullptr;
    QPushButton* BBnext_day_from = nullptr;
    QPushButton* BBprev_day_to = nullptr;
    QPushButton* BBnext_day_to = nullptr;
    QToolButton* SBcalendar_from = nullptr;
    QToolButton* SBcalendar_to = nullptr;
    QPushButton* BBdate_today = nullptr;
    QPushButton* BBdate_current_month = nullptr;
    QGroupBox* GBother_filters = nullptr;
    QLabel* Lclient = nullptr;
    QLabel* Lmaterial = nullptr;
    QLabel* Lregistry = nullptr;
    QLabel* Ldriver = nullptr;
    QLineEdit* Eklient = nullptr;
    QLineEdit* Ematerial = nullptr;
    QLineEdit* Enr_rej = nullptr;
    QLineEdit* Ekierowca = nullptr;
    QPushButton* BBclient = nullptr;
    QPushButton* BBmaterial = nullptr;
    QToolButton* SBdel_client = nullptr;
    QToolButton* SBdel_material = nullptr;
    QToolButton* SBdel_driver = nullptr;
    QComboBox* CBweight_type = nullptr;
    QCheckBox* CBshow_weight_middle = nullptr;
    QPushButton* BBreport_refresh = nullptr;
    QTreeView* LVreport = nullptr;
    QLabel* Lcount_lvreport = nullptr;
    QProgressBar* PBreport = nullptr;
    QPushButton* BBreport_print = nullptr;
    QPushButton* BBreport_copy = nullptr;
    QPushButton* BBreport_generate_txt = nullptr;
    QPushButton* BBreport_generate_xls = nullptr;
    QPushButton* BBprint_weight_doc = nullptr;
    QToolButton* SBedit_last = nullptr;
    QPushButton* BBok = nullptr;
    TFcalendar* Fcalendar = nullptr;
    TemplateReportPage* TSreport_adv = nullptr;
    WasteRecordPage* TSreport3 = nullptr;
    WasteTransferPage* TSreport4 = nullptr;

public slots:
    void generate();
    void print_report();
    void save_txt();
    void copy_to_clipboard();
    void save_spreadsheet();
    void print_weighing_document();
    void edit_weighing();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void register_texts();
    class Model;

    QWidget* build_basic_page();
    QWidget* build_dates();
    QWidget* build_filters();
    QWidget* build_buttons();
    void connect_controls();
    void pick_date(QLabel* label);
    void move_date(QLabel* label, int days);
    void set_dates(QDate from, QDate to);
    report::ReportFilter filter() const;
    report::ReportHeading heading() const;
    QStringList column_titles() const;
    void size_columns();
    QList<listing_line> lines(bool printer_form) const;
    // The selected row, or -1.
    int selected_row() const;
    void select_row(int index);
    // A save dialog in the reports folder that asks nothing about an existing
    // file (the text file replaces it, the spreadsheet asks its own question);
    // the chosen name with its extension, or empty when cancelled.
    QString ask_file_name(const QString& extension);

    AppContext& ctx_;
    WeighingContext& wctx_;
    TFwazenie& weighing_dialog_;
    WeighingPrinter& printer_;
    report::ReportTable table_;
    Model* model_ = nullptr;
};

} // namespace tx
