#pragma once
// The template editor Freport2_layout: a template's name, description, two
// header lines, and its clients and materials ticked in the catalogue lists.
// The choice lives in the lists' sets, so a search only narrows what is shown.

#include "report/template_rules.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace tx {

struct AppContext;

class TFreport2_layout : public QDialog {
    Q_OBJECT
public:
    explicit TFreport2_layout(AppContext& ctx, QWidget* parent = nullptr);
    ~TFreport2_layout() override;

    // Before opening: a new template (the name editable, every field empty) or
    // an existing one (the name fixed; the rest is read when the editor opens).
    void start_new();
    void start_edit(const QString& name, const QString& description);

    // The template as confirmed: the texts and the ticked rows in list order.
    report::ReportTemplate chosen_template() const;
    const report::ChoiceList& clients() const { return clients_; }
    const report::ChoiceList& materials() const { return materials_; }

    QLineEdit* Ename = nullptr;
    QLineEdit* Edesc = nullptr;
    QLineEdit* Eheader1 = nullptr;
    QLineEdit* Eheader2 = nullptr;
    QLineEdit* Esearch_cli = nullptr;
    QLineEdit* Esearch_mat = nullptr;
    QLabel* Lsearch_cli_enable = nullptr;
    QLabel* Lsearch_mat_enable = nullptr;
    QTreeView* LVclient = nullptr;
    QTreeView* LVmaterial = nullptr;
    QLabel* Lcount_lvclient = nullptr;
    QLabel* Lcount_lvmaterial = nullptr;
    QPushButton* BBok = nullptr;
    QPushButton* BBcancel = nullptr;

public slots:
    void confirm();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class ChoiceModel;

    QWidget* build_list(const char* search_name, QLineEdit*& search, const char* label_name, QLabel*& label,
                        const char* view_name, QTreeView*& view, const char* count_name, QLabel*& count,
                        report::ChoiceList& list, ChoiceModel*& model, const QString& caption_title,
                        const QString& name_title);
    void load();
    void load_catalogues();
    void load_template();
    void searched(QLineEdit* search, QLabel* label, ChoiceModel* model, report::ChoiceList& list);
    void update_counters();
    void show_all(QLineEdit* search, QLabel* label, ChoiceModel* model);
    void select_row(QTreeView* view, int row);

    AppContext& ctx_;
    report::ChoiceList clients_;
    report::ChoiceList materials_;
    ChoiceModel* client_model_ = nullptr;
    ChoiceModel* material_model_ = nullptr;
};

} // namespace tx
