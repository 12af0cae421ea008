// unitcells.h -- which units stand on which cell during a unit or projectile
// step, so that a guarding unit finds "the first enemy in the list within
// reach", and a shot the units it may hit, by looking at the cells around it
// instead of walking the whole list.
#pragma once
#include <cstdint>
#include <vector>

struct Unit;

extern int unit_cells_min_units;    // lists at least this long are indexed (0: always; a huge value: never)

void unit_cells_build();            // indexes every unit of `units` in list order, or switches the index off
void unit_cells_clear();            // switches the index off (the step is over)
void unit_cells_moved(Unit *u);     // u may stand on another cell now: files it there
void unit_cells_forget(const Unit *u);  // u leaves the list: never answered again
void units_on_cells(int64_t x0, int64_t y0, int64_t x1, int64_t y1, std::vector<Unit *> &out);
                                    // the units filed on the cells x0..x1 x y0..y1 and those off the map (or
                                    // off their cell's pixels), in list order; every unit while no index speaks
Unit *first_enemy_within(const Unit *u, int cells);  // the first unit in list order that is not u, has
                                    // another owner, is on the ground and lies less than `cells` away in x and y
