#pragma once
// Fields that show what is typed in another form (capitals): the text is
// replaced without moving the cursor away from where the operator types.

#include <QLineEdit>

namespace tx::ui {

// Makes `text` the field's text when it differs; the cursor stays in place.
inline void replace_text_keeping_cursor(QLineEdit* edit, const QString& text) {
    if (edit->text() == text)
        return;
    const int cursor = edit->cursorPosition();
    edit->setText(text);
    edit->setCursorPosition(cursor);
}

} // namespace tx::ui
