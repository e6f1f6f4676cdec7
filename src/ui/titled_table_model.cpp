/*
 * Keeps the column titles of a table model in a list that the views read through headerData. Only
 * horizontal sections within the list have a title, and right_aligned lets subclasses align number
 * columns right. setHeaderData replaces a title and signals the change, which keep_titles_whole
 * listens for to widen the column.
 */
#include "ui/titled_table_model.h"

namespace tx::ui {

QVariant TitledTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= titles_.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return titles_[section];
    if (role == Qt::TextAlignmentRole && right_aligned(section))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

bool TitledTableModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                                     int role) {
    if (orientation != Qt::Horizontal || (role != Qt::EditRole && role != Qt::DisplayRole) || section < 0 ||
        section >= titles_.size())
        return false;
    // Translations are set again on every activation: an unchanged title repaints nothing.
    if (titles_[section] == value.toString())
        return true;
    titles_[section] = value.toString();
    // The signal covers one section, so views update only that column's header.
    emit headerDataChanged(orientation, section, section);
    return true;
}

} // namespace tx::ui
