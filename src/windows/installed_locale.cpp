#include "installed_locale.hpp"

// An MSYS2 or Cygwin terminal names its encoding only by the locale variables.
std::optional<encoding> installed_locale_encoding()
{
    return std::nullopt;
}
