#pragma once
// Rules for the names of the channel's members, shared by the add and rename dialogs. Names are
// the keys by which the central site, the router map and LNS devices find a member, so they are
// unique within the channel without regard to letter case or the blanks around them, "<none>"
// (no central site) is none of them, and they must survive a round trip through the channel
// file, whose member lines end a name at the first "," or ";" and end a line at a line break.

#include <QString>

// True when a member other than `exceptIndex` (1 to MemberCount; 0 excepts none) of
// CurrentChannel already has this name, compared as SameMemberName compares names.
bool IsDuplicateMemberName(const QString& name, int exceptIndex = 0);

// Why a typed name cannot be stored, or an empty text when it can (the empty name and duplicates
// are the dialogs' own tests). The dialogs trim the typed text first: blanks around a name are
// easily typed and never seen, and the channel file drops a final blank of the central site.
QString MemberNameRefusal(const QString& name);

// Title of the boxes that refuse a name or a member.
inline const QString NoticeTitle = QStringLiteral("Notice!");
