#pragma once
// Every named control carries its name as the object name: tests and the
// translation find a control by it. These helpers create a control and name it
// in one step, so a form's constructor reads as the list of its controls.

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QToolButton>

namespace tx::ui {

// Gives a control its name and hands it back, for `x = named(new ..., "x")`.
template <class W> W* named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

inline QLabel* named_label(QWidget* parent, const char* name, const QString& text = {}) {
    return named(new QLabel(text, parent), name);
}

// A push button; the hint, when given, is its tooltip.
inline QPushButton* named_button(QWidget* parent, const char* name, const QString& caption,
                                 const QString& hint = {}) {
    auto* b = named(new QPushButton(caption, parent), name);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}

// A push button that Enter never presses, for forms where Enter belongs to
// the fields or the list: a focused button must not turn Enter into a click.
inline QPushButton* named_button_no_autodefault(QWidget* parent, const char* name, const QString& caption,
                                                const QString& hint = {}) {
    auto* b = named_button(parent, name, caption, hint);
    b->setAutoDefault(false);
    return b;
}

// A flat tool button of a toolbar row: raised only under the mouse.
inline QToolButton* named_tool(QWidget* parent, const char* name, const QString& text, const QString& hint) {
    auto* b = named(new QToolButton(parent), name);
    if (!text.isEmpty())
        b->setText(text);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

} // namespace tx::ui
