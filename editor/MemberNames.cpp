#include "editor/MemberNames.h"

#include "core/ChannelFile.h"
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
    // The channel file's own rule: the name must come back from the file as it was typed.
    return MemberNameProblem(name);
}
