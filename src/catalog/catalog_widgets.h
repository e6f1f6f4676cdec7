#pragma once
// The busy cursor of the catalogue windows, for their .cpp files only.

#include <QApplication>

namespace tx::catalog_ui {

// The wait cursor for the duration of a long list operation.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace tx::catalog_ui
