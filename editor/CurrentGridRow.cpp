/*
 * Keeps one installed provider of the grid's current row; with none installed, CurrentGridRow
 * answers 0.
 */
#include "editor/CurrentGridRow.h"

#include <utility>

namespace {

GridRowProvider gridRowProvider;

}  // namespace

int CurrentGridRow()
{
    return gridRowProvider ? gridRowProvider() : 0;
}

GridRowProvider SetCurrentGridRowProvider(GridRowProvider provider)
{
    return std::exchange(gridRowProvider, std::move(provider));
}
