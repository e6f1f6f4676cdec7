#pragma once
// The page "Raport wg. szablonu" of the report window: the report templates
// (add, edit, delete) and, from one template and a date range, the summary or
// the detailed spreadsheet report.

#include <QWidget>
#include <functional>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QToolButton;
class QTreeWidget;

namespace tx {

struct AppContext;
class TFcalendar;
class TFreport2_layout;

class TemplateReportPage : public QWidget {
    Q_OBJECT
public:
    // `reports_folder` gives the folder the save dialog opens in.
    TemplateReportPage(AppContext& ctx, TFcalendar& calendar, std::function<QString()> reports_folder,
                       QWidget* parent = nullptr);

    QLabel* Lday_from2 = nullptr;
    QLabel* Lday_to2 = nullptr;
    QToolButton* SBcalendar_from2 = nullptr;
    QToolButton* SBcalendar_to2 = nullptr;
    QPushButton* BBdzis2 = nullptr;
    QPushButton* BBmiesiac2 = nullptr;
    QGroupBox* RGreport2_type = nullptr;
    QRadioButton* summary_kind = nullptr;
    QRadioButton* detailed_kind = nullptr;
    QTreeWidget* LVreport2_layout = nullptr;
    QPushButton* BBdodaj = nullptr;
    QPushButton* BBedit = nullptr;
    QPushButton* BBusun = nullptr;
    QPushButton* BBreport2_generate_xls = nullptr;
    TFreport2_layout* Freport2_layout = nullptr;

public slots:
    void reload_templates();
    void add_template();
    void edit_template();
    void delete_template();
    void generate();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* build_dates();
    QWidget* build_templates();
    void set_dates(QDate from, QDate to);
    void pick_date(QLabel* label);
    // The selected template's name; empty (after the error box) when none is selected.
    QString selected_template();
    void save_template(const QStringList& lines, const QString& name);
    void select_template(const QString& name);
    QString ask_file_name(bool detailed, const QString& name);

    AppContext& ctx_;
    TFcalendar& calendar_;
    std::function<QString()> reports_folder_;
};

} // namespace tx
