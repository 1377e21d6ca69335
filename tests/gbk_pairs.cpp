// Every GBK pair as the program's own GBK code reads it, in gbk_table's form; a pair that does not
// come back from its character is marked "not back".
#include "charset.hpp"

#include <cstdio>

int main()
{
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) {
                continue;
            }
            char32_t point = 0;
            bool assigned = gbk_pair_char(static_cast<unsigned char>(lead),
                                          static_cast<unsigned char>(trail), &point);
            unsigned char back[2] = {};
            bool comes_back =
                !assigned || (gbk_pair_of(point, back) && back[0] == lead && back[1] == trail);
            std::printf("%02X%02X %lX%s\n", lead, trail,
                        assigned ? static_cast<unsigned long>(point) : 0UL,
                        comes_back ? "" : " not back");
        }
    }
    return 0;
}
