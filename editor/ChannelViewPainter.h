#pragma once
// The channel view painter: brings the main window into line with CurrentChannel. Code that
// changes the channel sets its repaint bits (ChangeBits for the channel-wide controls, RowBits
// for one member's cells) and calls RefreshChannelView, which paints exactly what is marked,
// recomputes the members' expected CRC and synchronization state, clears the bits it handled and
// sets the channel synchronization picture. ClearGrid empties the grid and the member table
// before a channel is loaded.

#include "core/CfgImage.h"

#include <QString>

#include <vector>

class fMainAlone;

// Heading of the member grid: seven left-aligned columns whose trailing blanks set the widths.
inline const QString MemberGridFormat = QStringLiteral(
    "<Member Name  |<Host IP Address              |<IP Subnet Mask              |<Gateway IP Address         "
    "|<Targets                 |<MAC Refresh|<IP Sync");

// Text of a new grid row's name cell until the first paint of the member's name.
inline const QString NewRowPlaceholder = QStringLiteral("EMPTY9358");

// keepChanged true: the repaint follows a load or a download and leaves Changed as it was.
// keepChanged false: the repaint shows an edit (Changed := 1, repainted members DownLoaded := 2).
// Returns at once, painting nothing, while ViewBusy is set.
void RefreshChannelView(fMainAlone& frm, bool keepChanged);

// The members' configuration images as the channel gives them when this is made. An edit that
// can change what other units are to hold (a host address their target lists take, the central
// site) takes them first; MarkChanged then marks the sync cell of every member whose image the
// edit changed, so that the repaint marking changes gives it the stored state "Unknown" as it
// does the edited member. The working image CfgImage is left as it was.
class MemberCfgImages {
public:
    MemberCfgImages();
    // True when a member was marked.
    bool MarkChanged() const;

private:
    std::vector<UnitConfigImage::Bytes> images_;
};

// Removes every member row (the header stays), clears the cells, sets the header and the editor
// column widths again, and empties the member table. ViewBusy, Changed and ChangeBits stay. A
// download window left open (not downloading) closes: its member goes with the table.
void ClearGrid(fMainAlone& frm);

// The header and the widths of the columns edited in place (host, mask, gateway, MAC refresh).
void SetMemberGridHeader(fMainAlone& frm);
