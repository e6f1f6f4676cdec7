/*
 * Holds the built-in message texts, by form and key, that message_defaults() hands out as a
 * read-only span over one static table.
 */
#include "settings/message_defaults.h"

namespace tx {

namespace {
const MessageDefault defaults[] = {
    {"Fmain", "M_FMAIN_NO_PRINTER_INSTALLED",
     "Żadna drukarka nie jest zainstalowana. Program wymaga aby na komputerze była zainstalowana conajmniej jedna "
     "drukarka."},
};
} // namespace

std::span<const MessageDefault> message_defaults() { return defaults; }

} // namespace tx
