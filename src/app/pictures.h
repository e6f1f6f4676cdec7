#pragma once

#include <QIcon>

namespace tx {

// The truck pictures of the weighing buttons: an empty or a loaded vehicle.
QIcon truck_picture(bool loaded);

} // namespace tx
