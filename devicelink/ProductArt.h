#pragma once
// The product's own pictures: the program icon and the maker's logo of the main window.

#include <QPixmap>

// A square icon of the given size in pixels.
QPixmap ProgramIcon(int size);

// The badge shown beside the channel's synchronization picture.
QPixmap ProductLogo();
