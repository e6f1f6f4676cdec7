#pragma once
// The program's lists are flat tables: one line per row, whole rows selected
// one at a time, nothing edited in place.

#include <QAbstractItemView>
#include <QHeaderView>
#include <QTreeView>
#include <algorithm>

namespace tx::ui {

// A column title that a translation makes longer than its column widens the
// column so the title shows whole; a hidden column (width 0) stays hidden.
inline void keep_titles_whole(QTreeView* view) {
    if (!view->model())
        return;
    QObject::connect(view->model(), &QAbstractItemModel::headerDataChanged, view,
                     [view](Qt::Orientation orientation, int first, int last) {
                         if (orientation != Qt::Horizontal)
                             return;
                         for (int c = first; c <= last; ++c)
                             if (const int width = view->columnWidth(c); width > 0)
                                 view->setColumnWidth(c, std::max(width, view->header()->sectionSizeHint(c)));
                     });
}

// Sets up `view` as such a list; column widths, sorting and colours stay the caller's.
inline void make_row_list(QTreeView* view) {
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setUniformRowHeights(true); // rows are measured once, not each of thousands
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setAllColumnsShowFocus(true);
    keep_titles_whole(view);
}

} // namespace tx::ui
