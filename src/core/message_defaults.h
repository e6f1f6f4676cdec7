#pragma once

#include <span>

namespace tx {

struct MessageDefault {
    const char* section; // section of tr_m_en.ini
    const char* key;
    const char* text;    // UTF-8
};

// The built-in Polish message texts.
std::span<const MessageDefault> message_defaults();

} // namespace tx
