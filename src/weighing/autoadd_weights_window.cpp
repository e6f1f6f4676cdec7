/*
 * A list of the masses captured in auto_waga.txt, for picking one or deleting them.
 * CapturedWeightsModel holds the rows read from the file; its deletions change the file first and
 * its rows only on success. TFautoadd_weights shows the model in a tree view. open_list refills it
 * before the dialog is shown, follow_file reloads it when the file changes while the dialog is
 * visible, and on_ok stores the picked row before accepting.
 */
#include "weighing/autoadd_weights_window.h"

#include "core/app_context.h"
#include "core/data_file.h"
#include "ui/named_widgets.h"
#include "ui/translation.h"

#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTreeView>
#include <QVBoxLayout>

namespace tx {

// There are four column titles, matching columnCount.
CapturedWeightsModel::CapturedWeightsModel(QString path, QObject* parent)
    : TitledTableModel({QStringLiteral("Czas"), QStringLiteral("Masa"), QStringLiteral("Stanowisko"),
                       QStringLiteral("Waga")},
                      parent), path_(std::move(path)) {}

void CapturedWeightsModel::reload() {
    // A model reset makes the view drop its selection, which follow_file sets again afterwards.
    beginResetModel();
    rows_ = read_captured_weights(path_);
    endResetModel();
}

bool CapturedWeightsModel::remove_time(const QString& time) {
    // The file is changed first, and the rows only when it succeeds.
    if (!delete_lines_by_field(path_, time, 0))
        return false;
    // The rows are walked backwards so removeAt does not shift rows still to be visited. Every row
    // with that time goes, as the file may hold several.
    for (int row = int(rows_.size()) - 1; row >= 0; --row) {
        if (rows_[row].time != time)
            continue;
        beginRemoveRows({}, row, row);
        rows_.removeAt(row);
        endRemoveRows();
    }
    return true;
}

bool CapturedWeightsModel::remove_all() {
    // A missing file counts as deleted.
    if (QFile::exists(path_) && !QFile::remove(path_))
        return false;
    beginResetModel();
    rows_.clear();
    endResetModel();
    return true;
}

int CapturedWeightsModel::rowCount(const QModelIndex& parent) const {
    // The model is a flat table, so no index has children.
    return parent.isValid() ? 0 : int(rows_.size());
}

int CapturedWeightsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 4;
}

QVariant CapturedWeightsModel::data(const QModelIndex& index, int role) const {
    // Only the display role gives text. Any other role returns an empty value.
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    const CapturedWeight& c = rows_.at(index.row());
    switch (index.column()) {
    case 0: return c.time;
    case 1: return c.mass;
    case 2: return c.station;
    // Scale 0, not recorded, shows as an empty cell.
    default: return c.scale > 0 ? QString::number(c.scale) : QString();
    }
}

TFautoadd_weights::TFautoadd_weights(AppContext& ctx, QWidget* parent)
    : QDialog(parent), ctx_(ctx), model_(ctx.data.auto_waga, this) {
    setObjectName(QStringLiteral("Fautoadd_weights"));
    setWindowTitle(QStringLiteral("Lista automatycznie zapisanych ważeń"));
    auto* col = new QVBoxLayout(this);

    LVweights = ui::named(new QTreeView(this), "LVweights");
    LVweights->setToolTip(QStringLiteral("Kliknij dwukrotnie aby wybrać ważenie"));
    LVweights->setRootIsDecorated(false);
    LVweights->setUniformRowHeights(true);
    LVweights->setAlternatingRowColors(true);
    // Single whole-row selection lets selected_row read one row.
    LVweights->setSelectionBehavior(QAbstractItemView::SelectRows);
    LVweights->setSelectionMode(QAbstractItemView::SingleSelection);
    LVweights->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LVweights->setModel(&model_);
    LVweights->header()->setStretchLastSection(true);
    LVweights->setColumnWidth(0, 160);
    LVweights->setColumnWidth(1, 90);
    LVweights->setColumnWidth(2, 200);
    col->addWidget(LVweights, 1);

    BBok = ui::named_button_no_autodefault(this, "BBok", QStringLiteral("Wybierz"));
    BBcancel = ui::named_button_no_autodefault(this, "BBcancel", QStringLiteral("Anuluj"));
    BBdelete = ui::named_button_no_autodefault(this, "BBdelete", QStringLiteral("Usuń ważenie"));
    BBdelete_all =
        ui::named_button_no_autodefault(this, "BBdelete_all", QStringLiteral("Usuń wszystkie ważenia"));
    auto* deletions = new QHBoxLayout;
    deletions->addWidget(BBdelete);
    deletions->addWidget(BBdelete_all);
    deletions->addStretch();
    col->addLayout(deletions);
    auto* closing = new QHBoxLayout;
    closing->addStretch();
    closing->addWidget(BBok);
    closing->addWidget(BBcancel);
    col->addLayout(closing);

    connect(BBok, &QPushButton::clicked, this, &TFautoadd_weights::on_ok);
    connect(LVweights, &QTreeView::doubleClicked, this, &TFautoadd_weights::on_ok);
    connect(BBcancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BBdelete, &QPushButton::clicked, this, &TFautoadd_weights::on_delete);
    connect(BBdelete_all, &QPushButton::clicked, this, &TFautoadd_weights::on_delete_all);
    resize(560, 420);
    ui::WindowTexts(this, "Fautoadd_weights")
        .keys({"Caption", "BBok", "BBcancel", "BBdelete", "BBdelete_all", "LVweights.Columns[0]",
               "LVweights.Columns[1]", "LVweights_hint"})
        // The station and scale columns are the program's own.
        .own_keys({"LVweights.Columns[2]", "LVweights.Columns[3]"});
}

void TFautoadd_weights::open_list() {
    // picked_ is reset so a cancelled dialog does not return an earlier pick.
    picked_.reset();
    model_.reload();
    LVweights->setFocus();
    // An empty file leaves nothing selected, and "Wybierz" then reports that no weight was
    // selected.
    if (model_.rowCount() > 0)
        LVweights->setCurrentIndex(model_.index(0, 0));
}

void TFautoadd_weights::follow_file() {
    // A hidden list is not reloaded. open_list refills it when it is opened again.
    if (!isVisible())
        return;
    const std::optional<int> row = selected_row();
    // The selection is kept by capture time, not row number, because rows shift when lines are
    // added or deleted. If that time is gone, no row is selected. Among rows with the same time,
    // the first is selected.
    const QString time = row ? model_.at(*row).time : QString();
    model_.reload();
    for (int i = 0; i < model_.rowCount(); ++i)
        if (model_.at(i).time == time) {
            LVweights->setCurrentIndex(model_.index(i, 0));
            break;
        }
}

std::optional<int> TFautoadd_weights::selected_row() const {
    const QModelIndexList rows = LVweights->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    return rows.front().row();
}

void TFautoadd_weights::on_ok() {
    const auto row = selected_row();
    if (!row) {
        ctx_.dialogs->error(ctx_.msg(u"M_FAUTOADD_WEIGHTS_WEIGHT_NOT_SELECTED"));
        return;
    }
    // The row is copied before accept closes the dialog.
    picked_ = model_.at(*row);
    accept();
}

void TFautoadd_weights::on_delete() {
    const auto row = selected_row();
    if (!row) {
        ctx_.dialogs->error(QStringLiteral("Nie wskazano ważenia!"));
        return;
    }
    // Deletion is by time, so every line captured at that time goes, not only the selected row.
    const QString time = model_.at(*row).time;
    if (!ctx_.dialogs->ask_yes_no(ctx_.msg(u"M_FAUTOADD_WEIGHTS_CONFIRM_DELETE_WEIGHT") + u' ' + time +
                                  QStringLiteral(" ?")))
        return;
    // On failure the file and the rows stay as they were.
    if (!model_.remove_time(time))
        ctx_.dialogs->error(write_error_text());
}

void TFautoadd_weights::on_delete_all() {
    if (!ctx_.dialogs->ask_yes_no(ctx_.msg(u"M_FAUTOADD_WEIGHTS_CONFIRM_DELETE_ALL_WEIGHTS")))
        return;
    if (!model_.remove_all())
        ctx_.dialogs->error(write_error_text());
}

} // namespace tx
