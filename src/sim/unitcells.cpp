// unitcells.cpp -- the unit step's cell index.
//
// Built at the start of every unit step and every projectile step, in list
// order: each unit gets its place in the list (its ordinal) and is filed on
// its cell (units off the map, or whose pixel lies outside its cell, on a
// list of their own, which every question looks at). During the step only the unit being stepped moves,
// and it is filed again after its step; a unit leaving the list is marked
// gone. The answer is the candidate with the smallest ordinal among the units
// on the cells in reach, each tested with the very condition of the plain
// walk, so it is the unit that walk would find; a shot is given the units of
// the cells its hit boxes can reach in list order, and tests each as before.
// While no index is built (a short list, or outside the steps) the plain walk
// answers.
#include "sim/unitcells.h"
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>
#include "sim/units.h"
#include "world/grid.h"

int unit_cells_min_units = 64;

namespace {

struct Filed {
    Unit *unit;         // null once it left the list
    int cell;           // the cell it is filed on; -1 off the map
    int next;           // the next ordinal on the same cell
};

bool active = false;
Unit *list_head = nullptr;          // what `units` must be for the index to speak for it
std::vector<Filed> filed;           // by ordinal
std::vector<int> off_map;           // ordinals of units off the map
std::vector<uint32_t> cell_stamp;   // build number that last filed on the cell
std::vector<int> cell_first;        // the first ordinal on the cell
uint32_t build_number = 0;
int cursor = 0;                     // where ordinal_of found the last unit

// A unit whose pixel lies outside its cell (a record from outside) could be
// on any cell: it is kept with those off the map.
int cell_of(const Unit *u)
{
    if (u->pix_x < 0 || u->pix_x > 31 || u->pix_y < 0 || u->pix_y > 31)
        return -1;
    return cell_inside(u->tile_x, u->tile_y) ? cell_index(u->tile_x, u->tile_y) : -1;
}

void file_on(int ordinal, int cell)
{
    filed[ordinal].cell = cell;
    if (cell < 0) {
        off_map.push_back(ordinal);
        return;
    }
    if (cell_stamp[cell] != build_number) {
        cell_stamp[cell] = build_number;
        cell_first[cell] = -1;
    }
    filed[ordinal].next = cell_first[cell];
    cell_first[cell] = ordinal;
}

void unfile(int ordinal)
{
    int cell = filed[ordinal].cell;
    if (cell < 0) {
        for (size_t i = 0; i < off_map.size(); i++)
            if (off_map[i] == ordinal) {
                off_map.erase(off_map.begin() + static_cast<long>(i));
                return;
            }
        return;
    }
    for (int *link = &cell_first[cell]; *link >= 0; link = &filed[*link].next)
        if (*link == ordinal) {
            *link = filed[ordinal].next;
            return;
        }
}

// The step visits the units in list order, so the search starts where the
// last one was found: a step costs one pass, not one per unit.
int ordinal_of(const Unit *u)
{
    int n = static_cast<int>(filed.size());
    for (int k = 0; k < n; k++) {
        int i = (cursor + k) % n;
        if (filed[i].unit == u) {
            cursor = i;
            return i;
        }
    }
    return -1;
}

bool in_reach(const Unit *o, const Unit *u, int cells)
{
    return o != u && o->owner != u->owner && o->carrier == 255 &&
           abs(o->tile_x - u->tile_x) < cells && abs(o->tile_y - u->tile_y) < cells;
}

Unit *plain_walk(const Unit *u, int cells)
{
    for (Unit *o = units; o; o = o->next)
        if (in_reach(o, u, cells))
            return o;
    return nullptr;
}

void consider(int ordinal, const Unit *u, int cells, int &best)
{
    if (best >= 0 && ordinal > best)
        return;
    const Unit *o = filed[ordinal].unit;
    if (o && in_reach(o, u, cells))
        best = ordinal;
}

} // namespace

void unit_cells_clear()
{
    active = false;
    filed.clear();
    off_map.clear();
}

void unit_cells_build()
{
    unit_cells_clear();
    int n = unit_list_length();
    if (n < unit_cells_min_units || !terrain || map_width <= 0 || map_height <= 0)
        return;
    size_t cells = static_cast<size_t>(map_width) * map_height;
    if (cell_stamp.size() != cells) {
        cell_stamp.assign(cells, 0);
        cell_first.assign(cells, -1);
    }
    if (++build_number == 0) {
        cell_stamp.assign(cells, 0);
        build_number = 1;
    }
    filed.reserve(static_cast<size_t>(n));
    for (Unit *u = units; u; u = u->next) {
        filed.push_back(Filed{u, -1, -1});
        file_on(static_cast<int>(filed.size()) - 1, cell_of(u));
    }
    list_head = units;
    cursor = 0;
    active = true;
}

void unit_cells_moved(Unit *u)
{
    if (!active)
        return;
    int ordinal = ordinal_of(u);
    if (ordinal < 0 || filed[ordinal].cell == cell_of(u))
        return;
    unfile(ordinal);
    file_on(ordinal, cell_of(u));
}

void unit_cells_forget(const Unit *u)
{
    if (!active)
        return;
    int ordinal = ordinal_of(u);
    if (ordinal < 0)
        return;
    unfile(ordinal);
    filed[ordinal].unit = nullptr;
    if (list_head == u)
        list_head = u->next;
}

// Calls visit(ordinal) for every unit filed on the cells x0..x1 x y0..y1
// (clipped to the map) and every unit off the map.
template <typename Visit>
void each_filed(int64_t x0, int64_t y0, int64_t x1, int64_t y1, Visit visit)
{
    x0 = std::max<int64_t>(x0, 0);
    y0 = std::max<int64_t>(y0, 0);
    x1 = std::min<int64_t>(x1, map_width - 1);
    y1 = std::min<int64_t>(y1, map_height - 1);
    for (int64_t y = y0; y <= y1; y++)
        for (int64_t x = x0; x <= x1; x++) {
            int c = static_cast<int>(x + y * map_width);
            if (cell_stamp[c] != build_number)
                continue;
            for (int k = cell_first[c]; k >= 0; k = filed[k].next)
                visit(k);
        }
    for (int k : off_map)
        visit(k);
}

Unit *first_enemy_within(const Unit *u, int cells)
{
    if (!active || units != list_head)
        return plain_walk(u, cells);
    int best = -1;
    each_filed(static_cast<int64_t>(u->tile_x) - (cells - 1), static_cast<int64_t>(u->tile_y) - (cells - 1),
               static_cast<int64_t>(u->tile_x) + (cells - 1), static_cast<int64_t>(u->tile_y) + (cells - 1),
               [&](int k) { consider(k, u, cells, best); });
    return best >= 0 ? filed[best].unit : nullptr;
}

void units_on_cells(int64_t x0, int64_t y0, int64_t x1, int64_t y1, std::vector<Unit *> &out)
{
    out.clear();
    if (!active || units != list_head) {
        for (Unit *u = units; u; u = u->next)
            out.push_back(u);
        return;
    }
    static std::vector<int> picked;
    picked.clear();
    each_filed(x0, y0, x1, y1, [](int k) {
        if (filed[k].unit)
            picked.push_back(k);
    });
    std::sort(picked.begin(), picked.end());
    for (int k : picked)
        out.push_back(filed[k].unit);
}
