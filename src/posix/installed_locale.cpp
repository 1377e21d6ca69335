#include "installed_locale.hpp"

#include <clocale>
#include <cstring>
#include <langinfo.h>

// Locale data is loaded only here, for a terminal whose locale's name does not say, and the
// process is left in the "C" locale.
std::optional<encoding> installed_locale_encoding()
{
    std::optional<encoding> installed;
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        const char* codeset = nl_langinfo(CODESET);
        installed = encoding_of_codeset(codeset, std::strlen(codeset));
    }
    std::setlocale(LC_CTYPE, "C");
    return installed;
}
