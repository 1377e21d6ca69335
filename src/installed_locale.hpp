#pragma once

#include "text_encoding.hpp"

#include <optional>

// What the installed locale of the locale variables says of its encoding, where their names do
// not; each platform has its own. None when it cannot say.
std::optional<encoding> installed_locale_encoding();
