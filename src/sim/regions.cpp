// regions.cpp -- terrain regions for the path finder.
//
// Every cell carries a label; labels are joined by a union-find, so a
// region is the set of cells whose labels have one root. A full labelling
// is one raster pass (each cell joined to those of its west, north-west,
// north and north-east neighbours that share its code) and a pass that
// flattens the labels. After that the labels follow the terrain by comparing it with the
// copy they were made from: where few cells changed, each changed cell is
// taken out of its old region and put into its new one. Taking a cell out
// cannot split its region when its neighbours of the old code are connected
// around it (on the ring of its eight neighbours); when they are not, a
// search from two parts at once, bounded, tells whether they still meet or
// which part is now a region of its own (the part that runs out of cells:
// all of it was seen, and it is labelled afresh). Putting a cell in joins
// the regions of its neighbours of the new code. Many changes at once, or a
// search that goes too far, label the map afresh.
#include "sim/regions.h"
#include <cstdint>
#include <cstring>
#include <vector>
#include "world/grid.h"

uint32_t region_full_labellings = 0;

namespace {

enum { FEW_CHANGES = 64 };

std::vector<int32_t> label;         // by cell
std::vector<int32_t> parent;        // by label; a root is its own parent
std::vector<uint8_t> labelled;      // the terrain the labels describe
uint32_t labelled_changes = 0;
const uint8_t *labelled_terrain = nullptr;
int labelled_w = -1, labelled_h = -1;

int32_t root_of(int32_t l)
{
    while (parent[l] != l) {
        parent[l] = parent[parent[l]];
        l = parent[l];
    }
    return l;
}

int32_t join(int32_t a, int32_t b)
{
    a = root_of(a);
    b = root_of(b);
    if (a == b)
        return a;
    if (b < a)
        std::swap(a, b);
    parent[b] = a;
    return a;
}

int32_t new_label()
{
    parent.push_back(static_cast<int32_t>(parent.size()));
    return static_cast<int32_t>(parent.size()) - 1;
}

// the ring of a cell's eight neighbours, clockwise from the north-west
const int ring_dx[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
const int ring_dy[8] = {-1, -1, -1, 0, 1, 1, 1, 0};

// Which of the ring's cells are of `code` (bit i for ring place i).
unsigned ring_of_code(int x, int y, uint8_t code)
{
    unsigned bits = 0;
    for (int i = 0; i < 8; i++) {
        int nx = x + ring_dx[i], ny = y + ring_dy[i];
        if (nx >= 0 && ny >= 0 && nx < map_width && ny < map_height && labelled[nx + ny * map_width] == code)
            bits |= 1u << i;
    }
    return bits;
}

// The part of the ring cells in `bits` 8-connected (without the centre) to
// the lowest of them: neighbours on the ring touch, and so do two side cells
// (north, east, south, west) next to one another across a corner.
unsigned ring_part(unsigned bits)
{
    unsigned reached = bits & (0u - bits), before = 0;
    while (reached != before) {
        before = reached;
        for (int i = 0; i < 8; i++) {
            if (!(reached & 1u << i))
                continue;
            unsigned touch = 1u << ((i + 1) % 8) | 1u << ((i + 7) % 8);
            if (i % 2)
                touch |= 1u << ((i + 2) % 8) | 1u << ((i + 6) % 8);
            reached |= touch & bits;
        }
    }
    return reached;
}

// A search from two cells of one code at once, one cell from each side in
// turn, over cells of that code: they meet, or one side runs out of cells
// (it is a region of its own: all of it was seen), or the search gives up.
enum Meeting { MET, FIRST_CLOSED, SECOND_CLOSED, TOO_FAR };
enum { SEARCH_LIMIT = 4096 };

std::vector<uint32_t> seen_by;      // by cell: the search side that saw it last
uint32_t side_stamp = 0;
std::vector<int> side_cells[2];

Meeting meet(int a, int b, uint8_t code)
{
    if (seen_by.size() != labelled.size())
        seen_by.assign(labelled.size(), 0);
    if (side_stamp > UINT32_MAX - 4) {
        seen_by.assign(labelled.size(), 0);
        side_stamp = 0;
    }
    uint32_t stamp[2] = {side_stamp + 1, side_stamp + 2};
    side_stamp += 2;
    size_t next[2] = {0, 0};
    for (int s = 0; s < 2; s++) {
        side_cells[s].assign(1, s ? b : a);
        seen_by[s ? b : a] = stamp[s];
    }
    for (;;) {
        for (int s = 0; s < 2; s++) {
            if (next[s] == side_cells[s].size())
                return s ? SECOND_CLOSED : FIRST_CLOSED;
            int c = side_cells[s][next[s]++], cx = c % map_width, cy = c / map_width;
            for (int i = 0; i < 8; i++) {
                int nx = cx + ring_dx[i], ny = cy + ring_dy[i];
                if (nx < 0 || ny < 0 || nx >= map_width || ny >= map_height)
                    continue;
                int n = nx + ny * map_width;
                if (labelled[n] != code || seen_by[n] == stamp[s])
                    continue;
                if (seen_by[n] == stamp[1 - s])
                    return MET;
                seen_by[n] = stamp[s];
                side_cells[s].push_back(n);
            }
        }
        if (side_cells[0].size() + side_cells[1].size() > SEARCH_LIMIT)
            return TOO_FAR;
    }
}

void label_afresh(const std::vector<int> &cells)
{
    int32_t l = new_label();
    for (int c : cells)
        label[c] = l;
}

// Cell c has left the region `root` of code `code`, and its neighbours of
// that code around it fall into several parts: each part either meets the
// one kept as the region or is a region of its own, labelled afresh. False
// when a search went too far to tell.
bool settle_split(int c, uint8_t code, int32_t root, unsigned bits)
{
    int x = c % map_width, y = c / map_width, kept = -1;
    while (bits) {
        unsigned part = ring_part(bits);
        bits &= ~part;
        int i = __builtin_ctz(part), n = x + ring_dx[i] + (y + ring_dy[i]) * map_width;
        if (root_of(label[n]) != root)
            continue;       // already found to be a region of its own
        if (kept < 0) {
            kept = n;
            continue;
        }
        Meeting m = meet(kept, n, code);
        if (m == TOO_FAR)
            return false;
        if (m == FIRST_CLOSED) {
            label_afresh(side_cells[0]);
            kept = n;
        } else if (m == SECOND_CLOSED) {
            label_afresh(side_cells[1]);
        }
    }
    return true;
}

// Moves one cell to its new code; false when the labels could not follow.
bool change_cell(int c)
{
    int x = c % map_width, y = c / map_width;
    uint8_t old_code = labelled[c];
    int32_t old_root = root_of(label[c]);
    unsigned ring = ring_of_code(x, y, old_code);
    labelled[c] = terrain[c];
    int32_t l = -1;
    for (int i = 0; i < 8; i++) {
        int nx = x + ring_dx[i], ny = y + ring_dy[i];
        if (nx < 0 || ny < 0 || nx >= map_width || ny >= map_height)
            continue;
        int n = nx + ny * map_width;
        if (labelled[n] == terrain[c])
            l = l < 0 ? root_of(label[n]) : join(l, label[n]);
    }
    label[c] = l >= 0 ? l : new_label();
    return ring_part(ring) == ring || settle_split(c, old_code, old_root, ring);
}

// The cells whose terrain differs from the labelled copy, up to FEW_CHANGES
// of them; false when there are more.
bool changed_cells(std::vector<int> &out)
{
    out.clear();
    size_t n = labelled.size(), i = 0;
    const uint8_t *now = terrain, *was = labelled.data();
    for (; i + 8 <= n; i += 8) {
        uint64_t a, b;
        memcpy(&a, now + i, 8);
        memcpy(&b, was + i, 8);
        if (a == b)
            continue;
        for (size_t k = i; k < i + 8; k++)
            if (now[k] != was[k])
                out.push_back(static_cast<int>(k));
        if (out.size() > FEW_CHANGES)
            return false;
    }
    for (; i < n; i++)
        if (now[i] != was[i])
            out.push_back(static_cast<int>(i));
    return out.size() <= FEW_CHANGES;
}

bool labels_describe_this_map()
{
    return labelled_terrain == terrain && labelled_w == map_width && labelled_h == map_height &&
           labelled.size() == static_cast<size_t>(map_width) * map_height;
}

// The label a cell takes from the row above and its west neighbour, all of
// one code with it or not. North touches north-west, north-east and west,
// and west touches north-west, so they were joined before: only a
// north-east neighbour with a west or north-west one needs a join. Written
// with selects rather than branches: on broken ground the codes change
// from cell to cell and branches would mostly guess wrong.
inline int32_t label_from_neighbours(const uint8_t *t, const int32_t *above, const int32_t *here, int x, int w)
{
    uint8_t code = t[x];
    bool wst = x > 0 && t[x - 1] == code;
    bool nw = x > 0 && t[x - 1 - w] == code;
    bool n = t[x - w] == code;
    bool ne = x + 1 < w && t[x + 1 - w] == code;
    int32_t lw = wst ? here[x - 1] : -1;
    int32_t side = nw ? above[x - 1] : lw;
    side = wst ? lw : side;
    int32_t pick = ne ? above[x + 1] : side;
    pick = n ? above[x] : pick;
    if (!n && ne && side >= 0)
        return join(side, above[x + 1]);
    return pick >= 0 ? pick : new_label();
}

} // namespace

void regions_relabel()
{
    region_full_labellings++;
    int w = map_width, h = map_height;
    size_t n = static_cast<size_t>(w) * h;
    label.resize(n);
    parent.clear();
    parent.reserve(n / 4);
    labelled.assign(terrain, terrain + n);
    for (int x = 0; x < w; x++)
        label[x] = x > 0 && terrain[x] == terrain[x - 1] ? label[x - 1] : new_label();
    for (int y = 1; y < h; y++) {
        const uint8_t *t = terrain + static_cast<size_t>(y) * w;
        int32_t *here = label.data() + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; x++)
            here[x] = label_from_neighbours(t, here - w, here, x, w);
    }
    for (size_t l = 0; l < parent.size(); l++)
        parent[l] = parent[parent[l]];      // a root is never above its members: one pass
    for (size_t c = 0; c < n; c++)
        label[c] = parent[label[c]];
    labelled_changes = terrain_changes;
    labelled_terrain = terrain;
    labelled_w = w;
    labelled_h = h;
}

void regions_update()
{
    if (!terrain || map_width <= 0 || map_height <= 0)
        return;
    if (!labels_describe_this_map()) {
        regions_relabel();
        return;
    }
    if (labelled_changes == terrain_changes)
        return;
    static std::vector<int> changed;
    bool few = changed_cells(changed);
    for (size_t i = 0; few && i < changed.size(); i++)
        few = change_cell(changed[i]);
    if (!few) {
        regions_relabel();
        return;
    }
    labelled_changes = terrain_changes;
}

int32_t region_of(int cell)
{
    return root_of(label[cell]);
}
