// GBK as Windows converts it, code page 936.
#include "charset.hpp"

#include "utf16.hpp"

#include <windows.h>

namespace
{

constexpr UINT GBK_CODE_PAGE = 936;
constexpr UINT GB18030_CODE_PAGE = 54936;

// Windows gives GBK's user-defined areas private-use characters; glibc's GBK, which readers of
// our files use, leaves those pairs unassigned.
bool is_private_use(char32_t c)
{
    return c >= 0xE000 && c <= 0xF8FF;
}

} // namespace

bool gbk_pair_char(unsigned char lead, unsigned char trail, char32_t* point)
{
    const char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    wchar_t out[2];
    if (MultiByteToWideChar(GBK_CODE_PAGE, MB_ERR_INVALID_CHARS, in, 2, out, 2) != 1 ||
        is_private_use(out[0])) {
        return false;
    }
    *point = out[0];
    return true;
}

bool gbk_pair_of(char32_t point, unsigned char* pair)
{
    // GBK has nothing past the Basic Multilingual Plane.
    if (point > 0xFFFF || (point >= 0xD800 && point <= 0xDFFF) || is_private_use(point)) {
        return false;
    }
    const wchar_t in[1] = {static_cast<wchar_t>(point)};
    char out[4];
    BOOL defaulted = FALSE;
    int n = WideCharToMultiByte(GBK_CODE_PAGE, WC_NO_BEST_FIT_CHARS, in, 1, out, sizeof out,
                                nullptr, &defaulted);
    if (n != 2 || defaulted != FALSE) {
        return false;
    }
    pair[0] = static_cast<unsigned char>(out[0]);
    pair[1] = static_cast<unsigned char>(out[1]);
    return true;
}

bool gb18030_four_char(const unsigned char* four, char32_t* point)
{
    wchar_t out[2];
    int n = MultiByteToWideChar(GB18030_CODE_PAGE, MB_ERR_INVALID_CHARS,
                                reinterpret_cast<const char*>(four), 4, out, 2);
    if (n == 1 && !is_high_surrogate(out[0]) && !is_low_surrogate(out[0])) {
        *point = out[0];
        return true;
    }
    if (n == 2 && is_high_surrogate(out[0]) && is_low_surrogate(out[1])) {
        *point = joined_pair(out[0], out[1]);
        return true;
    }
    return false;
}

// An MSYS2 or Cygwin terminal names its encoding only by the locale variables.
bool installed_codeset(char*, std::size_t)
{
    return false;
}
