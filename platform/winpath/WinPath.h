#pragma once
// The LonWorks folder layout is named the Windows way: "\" between folders and names that match
// without regard to case ("types\User\Oru" and "types\user\ORU" are one folder). NativePath turns
// such a path into the path of this file system: "\" becomes "/", and each part that exists on
// disk in another case takes the spelling on disk; parts that do not exist stay as written.

#include <QString>

QString NativePath(const QString& windowsPath);
