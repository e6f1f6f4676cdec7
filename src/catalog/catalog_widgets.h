#pragma once
// Small widget helpers of the catalogue windows, for their .cpp files only:
// the main window includes the window headers and keeps helpers of its own.

#include <QApplication>
#include <QLatin1String>

namespace tx::catalog_ui {

// The wait cursor for the duration of a long list operation.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// Gives a control its name (tests and the translation find it by that name).
template <class W> W* named(W* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

} // namespace tx::catalog_ui
