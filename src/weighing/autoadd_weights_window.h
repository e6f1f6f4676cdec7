#pragma once
// The list window `Fautoadd_weights` ("Lista automatycznie zapisanych ważeń"):
// the masses captured in auto_waga.txt, to pick one for the next weighing or
// to delete one or all of them.

#include "ui/titled_table_model.h"
#include "weighing/auto_capture.h"

#include <QDialog>
#include <QStringList>
#include <optional>

class QPushButton;
class QTreeView;

namespace tx {

struct AppContext;

// The rows of the list over the file: the captured masses in file order, and
// the deletions that change the file first and the rows after.
class CapturedWeightsModel : public ui::TitledTableModel {
    Q_OBJECT
public:
    explicit CapturedWeightsModel(QString path, QObject* parent = nullptr);

    void reload();
    const CapturedWeight& at(int row) const { return rows_.at(row); }
    // Deletes every line captured at that time; false when the file could not
    // be rewritten (file and rows then stay).
    bool remove_time(const QString& time);
    // Deletes the file; false when it stays.
    bool remove_all();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QString path_;
    QList<CapturedWeight> rows_;
};

class TFautoadd_weights : public QDialog {
    Q_OBJECT
public:
    explicit TFautoadd_weights(AppContext& ctx, QWidget* parent = nullptr);

    // Fills the list from the file, focuses it and selects its first row.
    void open_list();
    // auto_waga.txt changed (a capture, or another station's pick): the open
    // list shows it again with the same capture selected.
    void follow_file();
    // The row chosen with "Wybierz" or a double click.
    const std::optional<CapturedWeight>& picked() const { return picked_; }
    CapturedWeightsModel& model() { return model_; }

    QTreeView* LVweights = nullptr;
    QPushButton* BBok = nullptr;
    QPushButton* BBcancel = nullptr;
    QPushButton* BBdelete = nullptr;
    QPushButton* BBdelete_all = nullptr;

private:
    std::optional<int> selected_row() const;
    void on_ok();
    void on_delete();
    void on_delete_all();

    AppContext& ctx_;
    CapturedWeightsModel model_;
    std::optional<CapturedWeight> picked_;
};

} // namespace tx
