#pragma once
// The member grid's current row, as the address entry controls see it: row n shows member n of
// CurrentChannel, so it names the member whose own host address a box must not count as a
// duplicate. The main window owns the grid and installs the provider when it loads; until then
// (and in a window without a grid) the row is 0, the header, which names no member.

#include <functional>

using GridRowProvider = std::function<int()>;

int CurrentGridRow();

// Installs the provider and returns the previous one (empty: row 0).
GridRowProvider SetCurrentGridRowProvider(GridRowProvider provider);
