// A host program for the Windows zip: sets each entry's Unix owner (Info-ZIP's "ux" field) to
// uid 0 and gid 0, and its DOS time to its "UT" field's time in UTC, in the local headers and in
// the central directory. CMake before 4.3 writes the builder's ids there (policy CMP0206), and DOS
// times in the zone that cpack runs in. Then it puts the entries in the order of their names:
// CPack takes the order in which the file system lists a folder, which tmpfs and ext4 differ in.
//   zip_entries FILE.zip
#include <algorithm>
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

// One entry: where its central record and its local record (header, data and any descriptor)
// are, and its name.
struct entry {
    std::size_t central;
    std::size_t central_length;
    std::size_t local;
    std::size_t local_length;
    bytes name;
};

std::size_t end_of_central_directory(const bytes& b)
{
    std::size_t eocd = b.size() < 22 ? 0 : b.size() - 22;
    while (eocd > 0 && read_le(b, eocd, 4) != 0x06054b50) {
        --eocd;
    }
    if (read_le(b, eocd, 4) != 0x06054b50) {
        throw "no end of central directory";
    }
    return eocd;
}

// The same zip with its entries in the order of their names: the local records, then the central
// records, each with its new place, then the end record.
bytes sorted_by_name(const bytes& b)
{
    std::size_t eocd = end_of_central_directory(b);
    std::size_t count = read_le(b, eocd + 10, 2);
    std::size_t central_start = read_le(b, eocd + 16, 4);
    std::vector<entry> entries;
    for (std::size_t e = 0, at = central_start; e < count; ++e) {
        std::size_t name = read_le(b, at + 28, 2);
        std::size_t length = 46 + name + read_le(b, at + 30, 2) + read_le(b, at + 32, 2);
        entries.push_back({at, length, read_le(b, at + 42, 4), 0,
                           bytes(b.begin() + static_cast<std::ptrdiff_t>(at + 46),
                                 b.begin() + static_cast<std::ptrdiff_t>(at + 46 + name))});
        at += length;
    }
    // A local record runs to the next one in the file, the last to the central directory.
    std::vector<std::size_t> starts;
    for (const entry& e : entries) {
        starts.push_back(e.local);
    }
    starts.push_back(central_start);
    std::sort(starts.begin(), starts.end());
    for (entry& e : entries) {
        e.local_length = *std::upper_bound(starts.begin(), starts.end(), e.local) - e.local;
    }
    std::sort(entries.begin(), entries.end(),
              [](const entry& x, const entry& y) { return x.name < y.name; });
    bytes out;
    std::vector<std::size_t> new_local;
    for (const entry& e : entries) {
        new_local.push_back(out.size());
        auto from = b.begin() + static_cast<std::ptrdiff_t>(e.local);
        out.insert(out.end(), from, from + static_cast<std::ptrdiff_t>(e.local_length));
    }
    std::size_t new_central = out.size();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::size_t at = out.size();
        auto from = b.begin() + static_cast<std::ptrdiff_t>(entries[i].central);
        out.insert(out.end(), from, from + static_cast<std::ptrdiff_t>(entries[i].central_length));
        write_le(out, at + 42, 4, static_cast<std::uint32_t>(new_local[i]));
    }
    std::size_t new_eocd = out.size();
    out.insert(out.end(), b.begin() + static_cast<std::ptrdiff_t>(eocd), b.end());
    write_le(out, new_eocd + 16, 4, static_cast<std::uint32_t>(new_central));
    return out;
}

void fix(bytes& b)
{
    std::size_t eocd = end_of_central_directory(b);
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
        b = sorted_by_name(b);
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
