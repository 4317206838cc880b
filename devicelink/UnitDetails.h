#pragma once
// View Details: reads the network configuration that one unit really holds and shows it beside
// what the database holds for that member, in the comparison window, with a verdict whether the
// two agree. The unit is read over its serial configuration-mode link (or, in plug-in mode and
// when it is commissioned, over LNS). Afterwards the member's stored download state is updated
// and its row in the main window repainted.

#include "core/CfgImage.h"

// The View Details command of the member popup: works on the member of the main grid's current
// row. Every failure ends in a message box and leaves the member as it was.
void RunViewDetails();

// QueryHost, QueryMac and QueryTarget over the open serial link, each filling its part of
// CfgImage; false at the first that fails. The image argument is not used (the link always fills
// CfgImage); callers pass the configuration image.
bool QueryUnitOverSerial(UnitConfigImage& image);
