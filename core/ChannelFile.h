#pragma once
// Channel files: the line-oriented text files (".uxp", CR LF, Windows-1252) in which a channel
// lives in stand-alone use, and the older lower-case ".ux" files that can be imported.
//
// A line is a key, a colon and a value. The header lines come first, then nine lines per member
// whose values end in "," and the member number:
//   Channel:<name>            GlobalIPMask:<ip style 0>   IPMode:<2|3>
//   Multicast:<ip style 0>    CentralMember:<name>        (empty line)
//   Member:<name>,n  MemberIP:<ip>,n  MemberIPMask:<ip>,n  Gateway:<ip>,n  Targets:<t>,n
//   MacAddress:<mac style 2>,n  DownLoaded:<state>,n  MAC Refresh:<seconds>,n  (empty line)
// A member whose LNS records were read only in part has no line for a value neither read nor
// set since; a value without its line is read as a new member's.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// Why a channel name cannot be a channel file name in the project directory, or "" when it can.
// Names become file names: not empty, no path separators or characters file names cannot hold,
// no ".", and no ";" (a channel file's value ends at a ";"); and the file, Windows-1252 text,
// must hold every character (another would come back as "?"). New Channel refuses such a name,
// the writer refuses to save under it, and the reader refuses such a name stored in a file, as a
// save writes the file of that name (a file that stores no name is named after itself).
QString ChannelNameProblem(const QString& name);

// Why a member name cannot be stored in a channel file unchanged, or "" when it can: a member
// line ends the name at its first "," (the member number follows) or ";" (a remark follows), a
// control character would split or spoil the line, and the file holds Windows-1252 characters
// only; "<none>" (in any spelling SameMemberName matches) stands for no central site. The empty
// name is no problem of the file's.
QString MemberNameProblem(const QString& name);

// Writes CurrentChannel to `path`. The new content goes to a temporary file beside it, which
// then replaces the old file, so a failure never loses the channel already there. A channel
// whose name, member names or central site the file cannot hold unchanged is not written at all.
// On failure: a beep and a "File Error" box with the reason, and false. Changed is left to the
// caller.
bool SaveChannelFile(const QString& path);

// Where a channel read from a file takes its name.
enum class ChannelNameFrom {
    // The file's own name up to its first "." (the name the channel list shows for it): the
    // channel is listed, saved and read again as that file, whatever its "Channel:" line says.
    FileName,
    // The file's "Channel:" line when it holds a name, else the file's own name: an import names
    // the channel it goes to so.
    ChannelLine,
};

// Reads a channel file into CurrentChannel and the registered view. The channel-wide values
// start as a new channel's and the file's lines then set what they hold; the name is taken as
// `nameFrom` says. A stored name that differs from the file's name only by the file name's final
// blanks leaves the channel the file's name. The reader accepts what the writer stores: a member
// name, central site or channel name the writer refuses makes the file invalid. The central site
// takes the spelling of the member it names (SameMemberName). False after a "File Error" box when
// the file cannot be read or is not a valid channel file; CurrentChannel is then as it was and
// the view usable.
bool LoadChannelFile(const QString& path, ChannelNameFrom nameFrom = ChannelNameFrom::FileName);

// Reads a legacy channel file (lower-case keys, no channel name, no member numbers). With
// append the members read follow the existing ones; without, the member table is emptied first.
// Member names are unique in a channel (SameMemberName): a member whose name the channel already
// holds (or an earlier line of the file gave) is left out, with the gateway line that belongs to
// it, and its name added to `leftOut`; so is a member whose name a channel file cannot hold
// (MemberNameProblem), its name added to `unstorable`. False after a "File Error" box,
// CurrentChannel then as it was.
bool LoadLegacyChannelFile(const QString& path, bool append, QStringList* leftOut = nullptr,
                           QStringList* unstorable = nullptr);

// Line kinds of both formats; 0 is a line to skip (empty, comment, unknown key).
enum class LineKind : int {
    Skip = 0,
    Channel = 1,
    GlobalIpMask = 2,
    IpMode = 3,
    Multicast = 4,
    CentralMember = 5,
    Member = 6,
    MemberIp = 7,
    MemberIpMask = 8,
    Gateway = 9,
    Targets = 10,
    LegacyMask = 11,
    LegacyIpMode = 12,
    LegacyGateway = 13,
    LegacyMulticast = 14,
    LegacyMember = 15,
    MacAddress = 16,
    DownLoaded = 17,
    MacRefresh = 18,
};

// The kind of a line: its key is the text before the first ":" (compared case-sensitively); a
// ";" before the first ":" makes it a comment.
LineKind ChannelLineKind(const QString& line);

// The value of a line of the given kind: from the kind's fixed column up to the end of the line
// or the first ";", trailing blanks removed but from the central site, which keeps the spelling
// of the member it names. "" for kind 0.
QString ChannelLineValue(const QString& line, LineKind kind);

// The characters before the first ","; the whole text when there is none.
QString ValueBeforeComma(const QString& text);

// The characters after the first "," read as a whole number; empty when there is no comma or
// no whole number after it.
std::optional<std::int16_t> IndexAfterComma(const QString& text);
