// regions.h -- 8-connected areas of cells with the same terrain code, kept
// current through terrain_changes, so that the path finder answers "no path"
// at once for a goal the start cannot reach.
#pragma once
#include <cstdint>

extern uint32_t region_full_labellings;    // times every cell was labelled afresh (bench and test figure)

void regions_relabel();             // labels every cell of the map afresh
void regions_update();              // the labels follow the terrain: cell by cell where few cells changed, else afresh
int32_t region_of(int cell);        // the region of a cell as last updated; equal for two cells exactly when they share one
