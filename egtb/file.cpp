// The table file: a 64-byte header, then the entries compressed by zstd as one frame.
//   0  "MVRAKMTB"        8 bytes
//   8  version           u32 (1)
//  12  entry bytes       u32 (1 or 2)
//  16  material name     16 bytes, "KQRvK" and zeros
//  32  entries           u64
//  40  payload bytes     u64 (the zstd frame that follows)
//  48  checksum          u64, FNV-1a of the entries as stored, before compression
//  56  longest mate      u32, in moves
//  60  header check      u32, the low half of FNV-1a of bytes 0..59
// Numbers are little-endian. An entry is 0 for a draw, m (1 <= m < L) for a mate in m moves,
// L + m for being mated in m moves; L is 128 for one-byte entries, 32768 for two.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "egtb/internal.h"

namespace egtb {

namespace {

constexpr char MAGIC[8] = {'M', 'V', 'R', 'A', 'K', 'M', 'T', 'B'};

void put(uint8_t *at, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; i++) at[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint64_t get(const uint8_t *at, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; i++) v |= static_cast<uint64_t>(at[i]) << (8 * i);
    return v;
}

struct CloseFile {
    void operator()(std::FILE *f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

} // namespace

uint64_t checksum_of(const uint8_t *data, size_t n) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; i++) {
        h ^= data[i];
        h *= 1099511628211ull;
    }
    return h;
}

std::string write_table(const std::string &path, const Material &m, const std::vector<Value> &values,
                        uint64_t &bytes_out) {
    int longest = 0;
    for (Value v : values)
        if (v != BROKEN && v != 0) longest = std::max(longest, (plies_of(v) + 1) / 2);
    const Coding c = coding_of(longest);
    std::vector<uint8_t> raw(values.size() * c.bytes);
    for (size_t i = 0; i < values.size(); i++) put(&raw[i * c.bytes], encode(c, values[i]), c.bytes);
    std::vector<uint8_t> packed;
    const std::string packing = compress_entries(raw, packed);
    if (!packing.empty()) return path + ": " + packing;
    const size_t n = packed.size();
    uint8_t h[HEADER_BYTES] = {};
    std::memcpy(h, MAGIC, 8);
    put(h + 8, FILE_VERSION, 4);
    put(h + 12, static_cast<uint64_t>(c.bytes), 4);
    const std::string name = material_name(m);
    std::memcpy(h + 16, name.data(), std::min<size_t>(name.size(), 15));
    put(h + 32, values.size(), 8);
    put(h + 40, n, 8);
    put(h + 48, checksum_of(raw.data(), raw.size()), 8);
    put(h + 56, static_cast<uint64_t>(longest), 4);
    put(h + 60, checksum_of(h, 60), 4);
    const std::string temp = path + ".part";
    {
        File f(std::fopen(temp.c_str(), "wb"));
        if (!f) return "Couldn't write " + temp;
        if (std::fwrite(h, 1, sizeof h, f.get()) != sizeof h ||
            std::fwrite(packed.data(), 1, n, f.get()) != n)
            return "Couldn't write " + temp;
        if (std::fflush(f.get()) != 0) return "Couldn't write " + temp;
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) return "Couldn't rename " + temp + " to " + path;
    bytes_out = HEADER_BYTES + n;
    return "";
}

std::string read_table(const std::string &path, const Material &m, FileHeader &hd,
                       std::vector<uint8_t> &entries) {
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) return path + ": no such file";
    uint8_t h[HEADER_BYTES];
    if (std::fread(h, 1, sizeof h, f.get()) != sizeof h) return path + ": truncated header";
    if (std::memcmp(h, MAGIC, 8) != 0) return path + ": not an endgame table";
    if (get(h + 60, 4) != (checksum_of(h, 60) & 0xffffffffu)) return path + ": damaged header";
    hd.version = static_cast<uint32_t>(get(h + 8, 4));
    if (hd.version != FILE_VERSION)
        return path + ": version " + std::to_string(hd.version) + ", this engine reads version " +
               std::to_string(FILE_VERSION);
    hd.entry_bytes = static_cast<uint32_t>(get(h + 12, 4));
    char name[17] = {};
    std::memcpy(name, h + 16, 16);
    hd.name = name;
    hd.entries = get(h + 32, 8);
    hd.payload = get(h + 40, 8);
    hd.checksum = get(h + 48, 8);
    hd.longest = static_cast<uint32_t>(get(h + 56, 4));
    const Layout l = layout_of(m);
    if (hd.name != material_name(m)) return path + ": holds " + hd.name + ", not " + material_name(m);
    if (hd.entries != l.size || (hd.entry_bytes != 1 && hd.entry_bytes != 2) ||
        static_cast<int>(hd.entry_bytes) != coding_of(static_cast<int>(hd.longest)).bytes)
        return path + ": header does not fit the table";
    if (std::fseek(f.get(), 0, SEEK_END) != 0) return path + ": cannot be read";
    const long size = std::ftell(f.get());
    if (size < 0 || static_cast<uint64_t>(size) != HEADER_BYTES + hd.payload)
        return path + ": " + std::to_string(size) + " bytes where the header says " +
               std::to_string(HEADER_BYTES + hd.payload) + " (truncated or damaged)";
    std::vector<uint8_t> packed(hd.payload);
    std::fseek(f.get(), HEADER_BYTES, SEEK_SET);
    if (std::fread(packed.data(), 1, packed.size(), f.get()) != packed.size())
        return path + ": cannot be read";
    entries.assign(hd.entries * hd.entry_bytes, 0);
    const std::string unpacking = decompress_entries(packed, entries);
    if (!unpacking.empty()) return path + ": " + unpacking;
    if (checksum_of(entries.data(), entries.size()) != hd.checksum)
        return path + ": damaged data (check sum)";
    return "";
}

} // namespace egtb
