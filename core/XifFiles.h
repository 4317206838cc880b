#pragma once
// The unit's external interface file (".xif") in the LonWorks folder: reading its program ID,
// finding the file of a program ID in a folder tree, and running the outside converter that
// writes its binary form.

#include <QString>
#include <QStringList>

#include <chrono>

// The program ID of an interface file: the program-ID line's eight hexadecimal fields written
// one after another (16 digits, as the file writes them), or, when the line starts with a
// character before "8", the fields read as character codes ("00" a blank) followed by eight
// blanks. Empty when the path does not end in ".xif" (in any case) or the file cannot be read or
// has no program-ID line.
QString ReadXifProgramId(const QString& path);

// The first interface file in `directory` (Windows-style or native, with or without the final
// separator; folder names matched without regard to case) whose program ID equals `programId`
// in upper case; the files of a folder first, then its sub-folders in name order. Returns the
// file's native path, or empty when no file of the tree matches.
QString FindXifFile(const QString& directory, const QString& programId);

// True when the path (Windows-style or native) names a directory.
bool IsDirectory(const QString& path);

// Runs `program` with `arguments` (each one argument of the process as it stands: no shell reads
// it) and waits until it ends, at most the time limit. Returns its exit code; a program that
// cannot be started, crashes or is stopped at the time limit gives one of the codes below.
int ExecAndWait(const QString& program, const QStringList& arguments);
inline constexpr int ExecNotStarted = -1;
inline constexpr int ExecCrashed = -2;
inline constexpr int ExecTimedOut = -3;

// The time limit of ExecAndWait (one minute unless set); returns the previous one.
std::chrono::milliseconds SetExecTimeLimit(std::chrono::milliseconds limit);
