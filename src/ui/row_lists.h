#pragma once
// The program's lists are flat tables: one line per row, whole rows selected
// one at a time, nothing edited in place.

#include <QAbstractItemView>
#include <QTreeView>

namespace tx::ui {

// Sets up `view` as such a list; column widths, sorting and colours stay the caller's.
inline void make_row_list(QTreeView* view) {
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setUniformRowHeights(true); // rows are measured once, not each of thousands
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setAllColumnsShowFocus(true);
}

} // namespace tx::ui
