#!/usr/bin/env python3
"""Writes src/char_tables.cpp from the Unicode Character Database in /usr/share/unicode
(Debian's unicode-data), then formats it with clang-format. Run from the project root."""
import pathlib
import subprocess
import sys

UCD = pathlib.Path("/usr/share/unicode")
OUT = pathlib.Path("src/char_tables.cpp")


def categories():
    """Code point ranges of each general category, from UnicodeData.txt."""
    found = {}
    first = None
    for line in (UCD / "UnicodeData.txt").read_text().splitlines():
        fields = line.split(";")
        point, name, category = int(fields[0], 16), fields[1], fields[2]
        if name.endswith(", First>"):
            first = point
            continue
        start = first if name.endswith(", Last>") else point
        first = None
        found.setdefault(category, []).append((start, point))
    return found


def property_ranges(file_name, wanted):
    ranges = []
    for line in (UCD / file_name).read_text().splitlines():
        line = line.split("#")[0].strip()
        if not line:
            continue
        points, name = (part.strip() for part in line.split(";")[:2])
        if name != wanted:
            continue
        low, _, high = points.partition("..")
        ranges.append((int(low, 16), int(high or low, 16)))
    return ranges


def unicode_version():
    """From the first line of DerivedCoreProperties.txt: "# DerivedCoreProperties-15.0.0.txt"."""
    first = (UCD / "DerivedCoreProperties.txt").read_text().splitlines()[0]
    return first.split("-")[-1].removesuffix(".txt")


def merged(ranges):
    out = []
    for low, high in sorted(ranges):
        if out and low <= out[-1][1] + 1:
            out[-1] = (out[-1][0], max(out[-1][1], high))
        else:
            out.append((low, high))
    return out


def table(ranges):
    return "\n".join("    {0x%X, 0x%X}," % r for r in ranges)


def main():
    found = categories()
    # Below 0x20 is_hidden decides by itself.
    hidden = [(low, high) for low, high in found["Cc"] if high >= 0x20]
    hidden = [(max(low, 0x20), high) for low, high in hidden]
    for category in ("Cf", "Zl", "Zp"):
        hidden += found.get(category, [])
    hidden += property_ranges("DerivedCoreProperties.txt", "Default_Ignorable_Code_Point")
    marks = found.get("Mn", []) + found.get("Mc", []) + found.get("Me", [])
    text = f"""// Unicode's character tables that decide how a word is shown, checked against the Unicode
// Character Database by text_test. Written by tools/make_char_tables.py: change that, not this.
#include "char_tables.hpp"

#include <cstddef>

namespace
{{

struct range {{
    char32_t first;
    char32_t last;
}};

// Unicode's format characters (Cf), the line and paragraph separators (Zl, Zp), the C1 controls,
// and every Default_Ignorable_Code_Point: none of them shows as itself.
constexpr range HIDDEN[] = {{
{table(merged(hidden))}
}};

// Unicode's combining marks: general categories Mn, Mc and Me.
constexpr range MARKS[] = {{
{table(merged(marks))}
}};

template <std::size_t N> bool in_table(const range (&table)[N], char32_t c)
{{
    std::size_t low = 0;
    std::size_t high = N;
    while (low < high) {{
        std::size_t middle = low + (high - low) / 2;
        if (c < table[middle].first) {{
            high = middle;
        }} else if (c > table[middle].last) {{
            low = middle + 1;
        }} else {{
            return true;
        }}
    }}
    return false;
}}

}} // namespace

bool is_hidden(char32_t c)
{{
    return c < 0x20 || in_table(HIDDEN, c);
}}

bool is_combining_mark(char32_t c)
{{
    return in_table(MARKS, c);
}}

const char* char_tables_unicode_version()
{{
    return "{unicode_version()}";
}}
"""
    OUT.write_text(text)
    subprocess.run(["clang-format", "-i", str(OUT)], check=True)


if __name__ == "__main__":
    sys.exit(main())
