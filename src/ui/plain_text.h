#pragma once
// Texts from files (translations, catalogues) shown as typed, never as rich
// text: a rich text "<img src=...>" would load the file it names.

#include <QString>

namespace tx::ui {

// A tool tip that shows `text` as typed.
QString plain_tip(const QString& text);

} // namespace tx::ui
