#pragma once

#include <QString>

namespace tx {

// The refusal every window shows while the main window warns that the shared
// data folder cannot be reached.
inline QString server_unreachable_text() {
    return QStringLiteral("Błąd! Brak połączenia z serwerem! Proszę spróbować ponownie za chwilę!");
}

} // namespace tx
