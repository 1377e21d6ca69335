// Every GBK pair as glibc's iconv reads it: "LEADTRAIL CODEPOINT" in hex, 0 when unassigned.
#include <cstdio>
#include <iconv.h>

// Tries lead bytes 81 to FE with trail bytes 40 to FE on one shared converter, reset before each
// pair so that no result depends on the pair before.
int main()
{
    iconv_t cd = iconv_open("UTF-32BE", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        std::fputs("no GBK converter\n", stderr);
        return 1;
    }
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) {
                continue;
            }
            char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            unsigned char out[8];
            // iconv moves these pointers and counts as it converts, so each pair needs them set
            // afresh.
            char* in_at = in;
            std::size_t in_left = 2;
            char* out_at = reinterpret_cast<char*>(out);
            std::size_t out_left = sizeof out;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            unsigned long point = 0;
            // Both bytes must be used and exactly one character written; otherwise point stays 0.
            if (iconv(cd, &in_at, &in_left, &out_at, &out_left) != static_cast<std::size_t>(-1) &&
                in_left == 0 && sizeof out - out_left == 4) {
                // Highest byte first: 00 00 4E 00 gives 4E00.
                point =
                    static_cast<unsigned long>(out[0]) << 24 | out[1] << 16 | out[2] << 8 | out[3];
            }
            std::printf("%02X%02X %lX\n", lead, trail, point);
        }
    }
    return 0;
}
