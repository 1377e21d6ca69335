#pragma once
// The Unicode Character Database as Debian's unicode-data installs it, read by the tests on
// their own rather than through the program's tables: the characters that must not show
// (general categories Cc, Cf, Zl and Zp, and every Default_Ignorable_Code_Point), and the
// combining marks (Mn, Mc and Me).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

struct unicode_database {
    std::vector<bool> hidden = std::vector<bool>(0x110000, false);
    std::vector<bool> mark = std::vector<bool>(0x110000, false);
    bool read = false; // both files found and read whole
};

inline unicode_database read_unicode_database()
{
    unicode_database ucd;
    std::FILE* data = std::fopen("/usr/share/unicode/UnicodeData.txt", "r");
    if (data == nullptr) {
        return ucd;
    }
    char line[512];
    unsigned long first = 0;
    bool whole = true;
    while (whole && std::fgets(line, sizeof line, data) != nullptr) {
        unsigned long point = std::strtoul(line, nullptr, 16);
        const char* name = std::strchr(line, ';');
        const char* category = name != nullptr ? std::strchr(name + 1, ';') : nullptr;
        whole = category != nullptr && point < 0x110000;
        if (!whole) {
            break;
        }
        // A range stands as its first and its last point.
        std::string field(name + 1, category);
        if (field.find(", First>") != std::string::npos) {
            first = point;
            continue;
        }
        unsigned long low = field.find(", Last>") != std::string::npos ? first : point;
        std::string cat(category + 1, 2);
        for (unsigned long c = low; c <= point; ++c) {
            ucd.hidden[c] = cat == "Cc" || cat == "Cf" || cat == "Zl" || cat == "Zp";
            ucd.mark[c] = cat == "Mn" || cat == "Mc" || cat == "Me";
        }
    }
    std::fclose(data);
    std::FILE* derived = std::fopen("/usr/share/unicode/DerivedCoreProperties.txt", "r");
    if (!whole || derived == nullptr) {
        if (derived != nullptr) {
            std::fclose(derived);
        }
        return ucd;
    }
    while (whole && std::fgets(line, sizeof line, derived) != nullptr) {
        if (line[0] == '#' || std::strstr(line, "; Default_Ignorable_Code_Point ") == nullptr) {
            continue;
        }
        char* end = nullptr;
        unsigned long low = std::strtoul(line, &end, 16);
        unsigned long high =
            end[0] == '.' && end[1] == '.' ? std::strtoul(end + 2, nullptr, 16) : low;
        whole = high < 0x110000;
        for (unsigned long c = low; whole && c <= high; ++c) {
            ucd.hidden[c] = true;
        }
    }
    std::fclose(derived);
    ucd.read = whole;
    return ucd;
}
