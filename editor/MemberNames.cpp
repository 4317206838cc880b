#include "editor/MemberNames.h"

#include "core/ChannelFile.h"
#include "core/Globals.h"

bool IsDuplicateMemberName(const QString& name, int exceptIndex)
{
    return HoldsMemberName(CurrentChannel, name, exceptIndex);
}

QString MemberNameRefusal(const QString& name)
{
    // The channel file's own rule: the name must come back from the file as it was typed.
    return MemberNameProblem(name);
}
