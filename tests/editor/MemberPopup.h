#pragma once
// A member command chosen as a person chooses it: a right click on the member's name in the grid,
// then a click on the popup's item.

class fMainAlone;

// Member `row`'s popup, then its item `item` ("MenuSDownload", "MenuSDetails", ...), which must be
// shown and enabled.
void ChooseMemberCommand(fMainAlone& w, int row, const char* item);
