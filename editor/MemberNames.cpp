#include "editor/MemberNames.h"

#include "core/Globals.h"

#include <algorithm>

bool IsDuplicateMemberName(const QString& name, int exceptIndex)
{
    const QString wanted = name.toLower();
    const int members = std::clamp<int>(CurrentChannel.MemberCount, 0, MaxMembers);
    for (int n = 1; n <= members; ++n)
        if (n != exceptIndex && CurrentChannel.Members[n].Name.toLower() == wanted)
            return true;
    return false;
}

QString MemberNameRefusal(const QString& name)
{
    // The channel file cuts a member name at its first "," (the member number follows it) and
    // at its first ";" (a remark follows it): such a name would come back changed.
    if (name.contains(QLatin1Char(',')) || name.contains(QLatin1Char(';')))
        return QStringLiteral("A Member Name can not contain \",\" or \";\".");
    // A line break or another control character would split or spoil the member's line.
    if (std::any_of(name.begin(), name.end(), [](QChar c) { return c.category() == QChar::Other_Control; }))
        return QStringLiteral("A Member Name can not contain a line break, a tab or another control character.");
    return {};
}
