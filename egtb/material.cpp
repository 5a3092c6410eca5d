// Materials: their names, the order of a table's two sides, and the list of every table of up
// to N men in the order the generator needs (a table's captures and promotions lead to tables
// with fewer men, or with fewer pawns).
#include <algorithm>

#include "egtb/internal.h"

namespace egtb {

namespace {

constexpr char letters[5] = {'Q', 'R', 'B', 'N', 'P'};
constexpr int white_codes[5] = {WQUEEN, WROOK, WBISHOP, WKNIGHT, WPAWN};

std::string side_letters(const std::vector<int> &codes) {
    std::string s;
    for (int c : codes) s += letters[piece_rank(c)];
    return s;
}

// The ranks of a side's pieces; a side leads with more pieces, then with the stronger first.
std::vector<int> ranks_of(const std::vector<int> &codes) {
    std::vector<int> r;
    for (int c : codes) r.push_back(piece_rank(c));
    return r;
}

int pawn_count(const Material &m) {
    int n = 0;
    for (int c : m.white) n += c == WPAWN;
    for (int c : m.black) n += c == BPAWN;
    return n;
}

} // namespace

bool Material::pawns() const { return pawn_count(*this) > 0; }

int piece_rank(int code) {
    switch (code) {
    case WQUEEN:
    case BQUEEN:
        return 0;
    case WROOK:
    case BROOK:
        return 1;
    case WBISHOP:
    case BBISHOP:
        return 2;
    case WKNIGHT:
    case BKNIGHT:
        return 3;
    default:
        return 4;
    }
}

void sort_material(Material &m) {
    auto by_rank = [](int a, int b) { return piece_rank(a) < piece_rank(b); };
    std::stable_sort(m.white.begin(), m.white.end(), by_rank);
    std::stable_sort(m.black.begin(), m.black.end(), by_rank);
}

bool black_leads(const Material &m) {
    if (m.white.size() != m.black.size()) return m.black.size() > m.white.size();
    return ranks_of(m.black) < ranks_of(m.white);
}

std::string material_name(const Material &m) {
    std::string name = "K";
    name += side_letters(m.white);
    name += "vK";
    name += side_letters(m.black);
    return name;
}

bool parse_material(const std::string &name, Material &m) {
    m = {};
    const size_t v = name.find('v');
    if (name.size() < 4 || name[0] != 'K' || v == std::string::npos || v + 1 >= name.size() ||
        name[v + 1] != 'K')
        return false;
    for (size_t i = 1; i < name.size(); i++) {
        if (i == v || i == v + 1) continue;
        const char *p = std::find(letters, letters + 5, name[i]);
        if (p == letters + 5) return false;
        const int code = white_codes[p - letters];
        if (i < v) m.white.push_back(code);
        else m.black.push_back(code + 1);
    }
    Material sorted = m;
    sort_material(sorted);
    return m.men() <= MAX_MEN && sorted.white == m.white && sorted.black == m.black && !black_leads(m) &&
           m.men() >= 3;
}

std::vector<Material> all_materials(int max_men) {
    std::vector<Material> out;
    std::vector<std::string> names;
    const int extra = max_men - 2;
    // Every multiset of pieces for White, then for Black, of at most "extra" pieces in all.
    std::vector<std::vector<int>> sets = {{}};
    for (int k = 1; k <= extra; k++) {
        std::vector<int> idx(k, 0);
        for (;;) {
            std::vector<int> s;
            for (int i : idx) s.push_back(white_codes[i]);
            sets.push_back(s);
            int j = k - 1;
            while (j >= 0 && idx[j] == 4) j--;
            if (j < 0) break;
            idx[j]++;
            for (int t = j + 1; t < k; t++) idx[t] = idx[j];
        }
    }
    for (const auto &w : sets)
        for (const auto &b : sets) {
            if (w.size() + b.size() == 0 || static_cast<int>(w.size() + b.size()) > extra) continue;
            Material m;
            m.white = w;
            for (int c : b) m.black.push_back(c + 1);
            sort_material(m);
            if (black_leads(m)) continue;
            const std::string name = material_name(m);
            if (std::find(names.begin(), names.end(), name) != names.end()) continue;
            names.push_back(name);
            out.push_back(m);
        }
    std::stable_sort(out.begin(), out.end(), [](const Material &a, const Material &b) {
        if (a.men() != b.men()) return a.men() < b.men();
        return pawn_count(a) < pawn_count(b);
    });
    return out;
}

} // namespace egtb
