#pragma once
// Window sizes that respect the screen: a window planned for a large monitor
// must still fit, with its frame, on the 1024 x 768 screen of a weighbridge office.

#include <QGuiApplication>
#include <QScreen>
#include <QSize>
#include <QWidget>

namespace tx::ui {

// Room a window manager's frame and title take around a window.
inline constexpr QSize window_frame_allowance{16, 40};

// The largest size a window may take on its screen (the primary one before it is shown).
inline QSize largest_window_size(const QWidget* w) {
    const QScreen* screen = w && w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    return screen->availableGeometry().size() - window_frame_allowance;
}

// Resizes to `wanted`, smaller where the screen is smaller.
inline void resize_within_screen(QWidget* w, QSize wanted) {
    w->resize(wanted.boundedTo(largest_window_size(w)));
}

} // namespace tx::ui
