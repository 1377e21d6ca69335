// A host program for the Windows zip: sets each entry's Unix owner (Info-ZIP's "ux" field) to
// uid 0 and gid 0, and its DOS time to its "UT" field's time in UTC, in the local headers and in
// the central directory. CMake before 4.3 writes the builder's ids there (policy CMP0206), and DOS
// times in the zone that cpack runs in. Sizes do not change, so nothing else moves.
//   zip_entries FILE.zip
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <vector>

namespace
{

using bytes = std::vector<unsigned char>;

std::uint32_t read_le(const bytes& b, std::size_t at, int n)
{
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) {
        v = v << 8 | b.at(at + static_cast<std::size_t>(i));
    }
    return v;
}

void write_le(bytes& b, std::size_t at, int n, std::uint32_t v)
{
    for (int i = 0; i < n; ++i, v >>= 8) {
        b.at(at + static_cast<std::size_t>(i)) = static_cast<unsigned char>(v & 0xFF);
    }
}

// The DOS time and date of `seconds` since 1970, in UTC.
void put_dos_time(bytes& b, std::size_t time_at, std::uint32_t seconds)
{
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&t, &utc);
    auto time = static_cast<std::uint32_t>(utc.tm_hour << 11 | utc.tm_min << 5 | utc.tm_sec / 2);
    auto date =
        static_cast<std::uint32_t>((utc.tm_year - 80) << 9 | (utc.tm_mon + 1) << 5 | utc.tm_mday);
    write_le(b, time_at, 2, time);
    write_le(b, time_at + 2, 2, date);
}

// Walks one extra field: zeroes the owner, and dates the entry by its UTC time.
void fix_extra(bytes& b, std::size_t at, std::size_t length, std::size_t time_at)
{
    std::size_t end = at + length;
    while (at + 4 <= end) {
        std::uint32_t id = read_le(b, at, 2);
        std::size_t size = read_le(b, at + 2, 2);
        std::size_t data = at + 4;
        if (data + size > end) {
            throw "an extra field runs past its end";
        }
        if (id == 0x7875 && size >= 1) {
            // version, then the uid's size and bytes, then the gid's.
            std::size_t p = data + 1;
            for (int id_field = 0; id_field < 2 && p < data + size; ++id_field) {
                std::size_t n = b.at(p++);
                for (std::size_t i = 0; i < n && p < data + size; ++i) {
                    b.at(p++) = 0;
                }
            }
        } else if (id == 0x5455 && size >= 5 && (b.at(data) & 1) != 0) {
            put_dos_time(b, time_at, read_le(b, data + 1, 4));
        }
        at = data + size;
    }
}

void fix(bytes& b)
{
    std::size_t eocd = b.size() < 22 ? 0 : b.size() - 22;
    while (eocd > 0 && read_le(b, eocd, 4) != 0x06054b50) {
        --eocd;
    }
    if (read_le(b, eocd, 4) != 0x06054b50) {
        throw "no end of central directory";
    }
    std::size_t entries = read_le(b, eocd + 10, 2);
    std::size_t at = read_le(b, eocd + 16, 4);
    for (std::size_t e = 0; e < entries; ++e) {
        if (read_le(b, at, 4) != 0x02014b50) {
            throw "a central directory entry is missing";
        }
        std::size_t name = read_le(b, at + 28, 2);
        std::size_t extra = read_le(b, at + 30, 2);
        std::size_t comment = read_le(b, at + 32, 2);
        std::size_t local = read_le(b, at + 42, 4);
        fix_extra(b, at + 46 + name, extra, at + 12);
        if (read_le(b, local, 4) != 0x04034b50) {
            throw "a local header is missing";
        }
        fix_extra(b, local + 30 + read_le(b, local + 26, 2), read_le(b, local + 28, 2), local + 10);
        at += 46 + name + extra + comment;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: zip_entries FILE.zip\n", stderr);
        return 2;
    }
    bytes b;
    if (std::FILE* in = std::fopen(argv[1], "rb")) {
        int c;
        while ((c = std::getc(in)) != EOF) {
            b.push_back(static_cast<unsigned char>(c));
        }
        std::fclose(in);
    } else {
        std::fprintf(stderr, "zip_entries: cannot read %s\n", argv[1]);
        return 1;
    }
    try {
        fix(b);
    } catch (const char* why) {
        std::fprintf(stderr, "zip_entries: %s: %s\n", argv[1], why);
        return 1;
    } catch (...) {
        std::fprintf(stderr, "zip_entries: %s: cut short\n", argv[1]);
        return 1;
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr || std::fwrite(b.data(), 1, b.size(), out) != b.size() ||
        std::fclose(out) != 0) {
        std::fprintf(stderr, "zip_entries: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
