#include "core/ChannelFile.h"

#include "core/Addresses.h"
#include "core/ChannelView.h"
#include "core/Globals.h"
#include "core/Windows1252.h"
#include "platform/ui/MsgBox.h"
#include "platform/wholefile/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <limits>

namespace {

const QString FileErrorTitle = QStringLiteral("File Error");
const QString LineEnd = QStringLiteral("\r\n");

void ShowFileError(const QString& text)
{
    Beep();
    MsgBox(text, MsgButtons::OK, FileErrorTitle);
}

// Line values end before their final blanks.
QString WithoutFinalBlanks(QString text)
{
    while (text.endsWith(QChar(u' ')))
        text.chop(1);
    return text;
}

// ---- Writing ---------------------------------------------------------------------------------

QString ChannelFileText(const ChannelRecord& channel)
{
    QString text;
    const auto line = [&text](const QString& content) { text += content + LineEnd; };
    line("Channel:" + channel.Name);
    line("GlobalIPMask:" + IpToStr(channel.GlobalIpMask, 0));
    line("IPMode:" + QString::number(channel.IpMode));
    line("Multicast:" + IpToStr(channel.MulticastIp, 0));
    line("CentralMember:" + channel.CentralMember);
    line({});
    const int count = std::clamp<int>(channel.MemberCount, 0, MaxMembers);
    for (int n = 1; n <= count; ++n) {
        const MemberRecord& m = channel.Members[n];
        const QString index = "," + QString::number(n);
        // A value the member's LNS load could not read and nobody set is no setting of the
        // member's: its line is left out, as its cell shows nothing, and an import keeps for it
        // what the unit's records hold.
        const MemberValues known = m.KnownValues();
        const auto valueLine = [&](MemberValue v, const QString& content) {
            if (known.Has(v))
                line(content + index);
        };
        line("Member:" + m.Name + index);
        valueLine(MemberValue::HostIp, "MemberIP:" + IpToStr(m.HostIp, 0));
        valueLine(MemberValue::SubnetMask, "MemberIPMask:" + IpToStr(m.SubnetMask, 0));
        valueLine(MemberValue::Gateway, "Gateway:" + IpToStr(m.Gateway, 0));
        valueLine(MemberValue::Targets, "Targets:" + QString::number(m.Targets));
        valueLine(MemberValue::Mac, "MacAddress:" + MacToStr(m.Mac, 2));
        valueLine(MemberValue::DownLoaded, "DownLoaded:" + QString::number(m.DownLoaded));
        valueLine(MemberValue::MacRefresh, "MAC Refresh:" + QString::number(m.MacRefresh));
        line({});
    }
    return text;
}

// Why a text cannot stand in a channel file line unchanged, or "": a control character would
// split or spoil the line, and a character outside the code page would come back as "?".
QString LineTextProblem(const QString& text)
{
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; }))
        return QStringLiteral("a line break, a tab or another control character");
    if (const QString outside = FirstCharOutsideWindows1252(text); !outside.isEmpty())
        return QStringLiteral("\"%1\", a character a channel file cannot hold").arg(outside);
    return {};
}

// Why a central site cannot stand in its line, or "". Its value ends at a ";" (a remark
// follows): the rest would be lost, and the site read back as another name, perhaps a member's.
QString CentralSiteProblem(const QString& central)
{
    if (const QString problem = LineTextProblem(central); !problem.isEmpty())
        return QStringLiteral("The central site contains %1.").arg(problem);
    if (central.contains(QLatin1Char(';')))
        return QStringLiteral("The central site contains \";\", at which a channel file value ends.");
    return {};
}

// Why the channel cannot be written as a file that reads back as it is, or "".
QString UnwritableReason(const ChannelRecord& channel)
{
    if (const QString problem = ChannelNameProblem(channel.Name); !problem.isEmpty())
        return problem;
    const int count = std::clamp<int>(channel.MemberCount, 0, MaxMembers);
    for (int n = 1; n <= count; ++n)
        if (const QString problem = MemberNameProblem(channel.Members[n].Name); !problem.isEmpty())
            return QStringLiteral("Member %1: %2").arg(n).arg(problem);
    return CentralSiteProblem(channel.CentralMember);
}

// ---- Reading ---------------------------------------------------------------------------------

struct KeyOfKind {
    const char* key;
    LineKind kind;
};

constexpr KeyOfKind LineKeys[] = {
    {"Channel", LineKind::Channel},
    {"GlobalIPMask", LineKind::GlobalIpMask},
    {"IPMode", LineKind::IpMode},
    {"Multicast", LineKind::Multicast},
    {"CentralMember", LineKind::CentralMember},
    {"Member", LineKind::Member},
    {"MemberIP", LineKind::MemberIp},
    {"MemberIPMask", LineKind::MemberIpMask},
    {"Gateway", LineKind::Gateway},
    {"Targets", LineKind::Targets},
    {"mask", LineKind::LegacyMask},
    {"ipmode", LineKind::LegacyIpMode},
    {"gateway", LineKind::LegacyGateway},
    {"multicast", LineKind::LegacyMulticast},
    {"MacAddress", LineKind::MacAddress},
    {"DownLoaded", LineKind::DownLoaded},
    {"HeartBeat", LineKind::MacRefresh},
    {"MAC Refresh", LineKind::MacRefresh},
};

// The lines of a file: CR LF ends a line (a bare LF is accepted as well, as files copied
// between systems sometimes have it).
QStringList FileLines(const QByteArray& bytes)
{
    QStringList lines = DecodeWindows1252(bytes).split(QChar(u'\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString& line : lines)
        if (line.endsWith(QChar(u'\r')))
            line.chop(1);
    return lines;
}

// Reads the whole file; on failure the "File Error" box with the system's reason.
std::optional<QStringList> ReadFileLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowFileError(file.errorString());
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        ShowFileError(file.errorString());
        return std::nullopt;
    }
    return FileLines(bytes);
}

// A whole number, blanks around it allowed (values keep their leading blanks).
std::optional<long> WholeNumber(const QString& text)
{
    bool ok = false;
    const long value = text.trimmed().toLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

// Thrown inside a reader when a line makes the file invalid; the reader turns it into the box.
struct InvalidLine {
    QString reason;
};

std::uint8_t ByteValue(const QString& value)
{
    const auto number = WholeNumber(value);
    if (!number || *number < 0 || *number > 255)
        throw InvalidLine{QStringLiteral("\"%1\" is not a number from 0 to 255.").arg(value)};
    return static_cast<std::uint8_t>(*number);
}

std::int16_t StateValue(const QString& value)
{
    const auto number = WholeNumber(value);
    if (!number || *number < std::numeric_limits<std::int16_t>::min() ||
        *number > std::numeric_limits<std::int16_t>::max())
        throw InvalidLine{QStringLiteral("\"%1\" is not a number.").arg(value)};
    return static_cast<std::int16_t>(*number);
}

IpAddress IpValue(const QString& value)
{
    const auto ip = ParseIp(value);
    if (!ip)
        throw InvalidLine{QStringLiteral("\"%1\" is not a valid IP address.").arg(value)};
    return *ip;
}

MacAddress MacValue(const QString& value)
{
    const auto mac = ParseMac(value, true);
    if (!mac)
        throw InvalidLine{QStringLiteral("\"%1\" is not a valid MAC address.").arg(value)};
    return *mac;
}

// The member a member line is about: its number after the comma, 1 to 96. The number is the one
// after the last comma, so a member name holding a comma still finds its member (the name itself
// comes back cut before its first comma).
MemberRecord& NumberedMember(ChannelRecord& channel, const QString& value)
{
    const qsizetype lastComma = value.lastIndexOf(QChar(u','));
    const auto n = lastComma < 0 ? std::nullopt : IndexAfterComma(value.mid(lastComma));
    if (!n)
        throw InvalidLine{QStringLiteral("the member number (\",n\") is missing.")};
    if (!IsMemberSlot(*n))
        throw InvalidLine{QStringLiteral("member number %1 is outside 1 to %2.").arg(*n).arg(MaxMembers)};
    return channel.Members[*n];
}

// The next free member slot; a 97th member makes the file invalid.
MemberRecord& AddMember(ChannelRecord& channel)
{
    if (channel.MemberCount >= MaxMembers)
        throw InvalidLine{QStringLiteral("more than %1 members.").arg(MaxMembers)};
    ++channel.MemberCount;
    MemberRecord& member = channel.Members[channel.MemberCount];
    member.RowBits = RowBit::WholeRow;
    return member;
}

void ApplyChannelLine(ChannelRecord& channel, const QString& line)
{
    const LineKind kind = ChannelLineKind(line);
    const QString value = ChannelLineValue(line, kind);
    channel.ChangeBits = ChangeBit::AllChannelWide;
    const QString before = ValueBeforeComma(value);
    // A member line sets that value of the member it numbers.
    const auto member = [&](MemberValue given) -> MemberRecord& {
        MemberRecord& m = NumberedMember(channel, value);
        m.ValuesSet.Add(given);
        return m;
    };
    switch (kind) {
    case LineKind::Channel:
        if (value.isEmpty())
            break;  // no name stored: the channel keeps the name of its file
        if (const QString problem = ChannelNameProblem(value); !problem.isEmpty())
            throw InvalidLine{problem};
        // A value loses its final blanks: a name stored with them ("Foo " in "Foo .uxp") is the
        // name of the file it was read from, which keeps it, so that the channel is listed,
        // saved and read again under that one name.
        if (WithoutFinalBlanks(channel.Name) == value)
            break;
        channel.Name = value;
        break;
    case LineKind::GlobalIpMask: channel.GlobalIpMask = IpValue(value); break;
    case LineKind::IpMode: channel.IpMode = ByteValue(value); break;
    case LineKind::Multicast: channel.MulticastIp = IpValue(value); break;
    case LineKind::CentralMember:
        // What the writer refuses to store makes the file invalid, so that every file read can
        // be saved again.
        if (const QString problem = CentralSiteProblem(value); !problem.isEmpty())
            throw InvalidLine{problem};
        channel.CentralMember = value;
        break;
    case LineKind::Member: {
        MemberRecord& named = NumberedMember(channel, value);
        if (const QString problem = MemberNameProblem(before); !problem.isEmpty())
            throw InvalidLine{problem};
        AddMember(channel);
        named.Name = before;
        break;
    }
    case LineKind::MemberIp:
        member(MemberValue::HostIp).HostIp = IpValue(before);
        if (channel.MemberCount >= 1)
            channel.Members[channel.MemberCount].RowBits |= RowBit::HostIp;
        break;
    case LineKind::MemberIpMask: member(MemberValue::SubnetMask).SubnetMask = IpValue(before); break;
    case LineKind::Gateway: member(MemberValue::Gateway).Gateway = IpValue(before); break;
    case LineKind::Targets: member(MemberValue::Targets).Targets = ByteValue(before); break;
    case LineKind::MacAddress: member(MemberValue::Mac).Mac = MacValue(before); break;
    case LineKind::DownLoaded: member(MemberValue::DownLoaded).DownLoaded = StateValue(before); break;
    case LineKind::MacRefresh: member(MemberValue::MacRefresh).MacRefresh = ByteValue(before); break;
    default: break;  // empty lines, comments, other keys and the legacy kinds
    }
}

// What a legacy file's reading keeps from line to line.
struct LegacyReading {
    // The first member slot filled from this file: a gateway line applies only to a member read
    // from the same file, never to one that was there before an appending import.
    int firstRead = 1;
    // The last member line was left out: its gateway line goes with it.
    bool lastMemberLeftOut = false;
    QStringList leftOut;     // names the channel held already
    QStringList unstorable;  // names a channel file cannot hold
};

void ApplyLegacyLine(ChannelRecord& channel, const QString& line, LegacyReading& reading)
{
    const LineKind kind = ChannelLineKind(line);
    const QString value = ChannelLineValue(line, kind);
    channel.ChangeBits = ChangeBit::AllChannelWide;
    switch (kind) {
    case LineKind::LegacyMask: channel.GlobalIpMask = IpValue(value); break;
    case LineKind::LegacyIpMode:
        if (value == QLatin1String("multicast"))
            channel.IpMode = static_cast<std::uint8_t>(IpModeCode::Multicast);
        else if (value == QLatin1String("unicast") || value == QLatin1String("unicast/replicated"))
            channel.IpMode = static_cast<std::uint8_t>(IpModeCode::UnicastReplicated);
        break;
    case LineKind::LegacyMulticast: channel.MulticastIp = IpValue(value); break;
    case LineKind::LegacyMember: {
        const IpAddress host = IpValue(ValueBeforeComma(value));
        const QString head = line.left(10);
        const qsizetype colon = head.indexOf(QChar(u':'));
        const QString name = colon < 0 ? head : head.left(colon);
        const bool unstorable = !MemberNameProblem(name).isEmpty();
        reading.lastMemberLeftOut = unstorable || HoldsMemberName(channel, name);
        if (reading.lastMemberLeftOut) {
            (unstorable ? reading.unstorable : reading.leftOut) << name;
            break;
        }
        MemberRecord& member = AddMember(channel);
        member.Name = name;
        member.HostIp = host;
        member.ValuesSet.Add(MemberValue::HostIp);
        break;
    }
    case LineKind::LegacyGateway:
        // A gateway line belongs to the member read last; before the first member it has none.
        if (channel.MemberCount >= reading.firstRead && !reading.lastMemberLeftOut) {
            MemberRecord& member = channel.Members[channel.MemberCount];
            member.Gateway = IpValue(ValueBeforeComma(value));
            member.ValuesSet.Add(MemberValue::Gateway);
        }
        break;
    default: break;
    }
}

// Applies every line to `channel`; on an invalid line the "File Error" box and false.
template <typename ApplyLine>
bool ApplyLines(ChannelRecord& channel, const QStringList& lines, const QString& path, ApplyLine apply)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        try {
            apply(channel, lines[i]);
        } catch (const InvalidLine& invalid) {
            ShowFileError(QStringLiteral("%1 is not a valid channel file.\nLine %2: %3")
                              .arg(QDir::toNativeSeparators(path))
                              .arg(i + 1)
                              .arg(invalid.reason));
            return false;
        }
    }
    return true;
}

// The central site names its member as member names are compared; it takes the member's own
// spelling, which the rest of the program matches exactly. Older files can hold members whose
// names differ only by case or blanks: the member of the site's exact spelling is the site, else
// the first whose name differs only by blanks around it, else the first in another case.
void MatchCentralSite(ChannelRecord& channel)
{
    if (SameMemberName(channel.CentralMember, NoCentralMember)) {
        channel.CentralMember = NoCentralMember;
        return;
    }
    const int count = std::clamp<int>(channel.MemberCount, 0, MaxMembers);
    const QString site = channel.CentralMember;
    // 0 the site's exact spelling, 1 the same but for blanks around it, 2 the same in another
    // case, 3 another name.
    const auto distance = [&site](const QString& name) {
        if (name == site)
            return 0;
        if (name.trimmed() == site.trimmed())
            return 1;
        return SameMemberName(name, site) ? 2 : 3;
    };
    int closest = 0;
    int closestDistance = 3;
    for (int n = 1; n <= count && closestDistance > 0; ++n) {
        if (const int d = distance(channel.Members[n].Name); d < closestDistance) {
            closest = n;
            closestDistance = d;
        }
    }
    if (closest > 0)
        channel.CentralMember = channel.Members[closest].Name;
}

void AddMemberNamesToCentralCombo(ChannelView& view)
{
    for (int n = 1; n <= CurrentChannel.MemberCount; ++n)
        view.AddCentralComboItem(CurrentChannel.Members[n].Name);
}

}  // namespace

bool SaveChannelFile(const QString& path)
{
    // A file its own reader would refuse, or read back changed, is not written at all.
    if (const QString reason = UnwritableReason(CurrentChannel); !reason.isEmpty()) {
        ShowFileError(QStringLiteral("The channel cannot be saved as %1.\n%2")
                          .arg(QDir::toNativeSeparators(path), reason));
        return false;
    }
    WholeFile file(path);
    if (!file.open() || !file.write(EncodeWindows1252(ChannelFileText(CurrentChannel))) || !file.commit()) {
        ShowFileError(file.errorString());
        return false;
    }
    return true;
}

bool LoadChannelFile(const QString& path, ChannelNameFrom nameFrom)
{
    ChannelView* view = CurrentView();
    ViewBusy = true;
    if (view)
        view->HideMemberGrid();
    const auto giveUp = [view] {
        ViewBusy = false;
        if (view)
            view->ShowMemberGrid();
        return false;
    };

    const auto lines = ReadFileLines(path);
    if (!lines)
        return giveUp();
    // The file is read into a copy, so an invalid file leaves the channel being edited as it was.
    ChannelRecord loaded = CurrentChannel;
    ClearMemberTable(loaded);
    // Nothing of the channel open before stays: what the file does not say is a new channel's.
    SetNewChannelDefaults(loaded);
    const QString fileName = QFileInfo(path).fileName().section(QLatin1Char('.'), 0, 0);
    loaded.Name = fileName;
    if (!ApplyLines(loaded, *lines, path, ApplyChannelLine))
        return giveUp();
    // A copy exported under another name still names the channel it was taken from; read as
    // that file, it is saved back into itself and never over the other channel's file.
    if (nameFrom == ChannelNameFrom::FileName)
        loaded.Name = fileName;
    // A name taken from the file's own name that no channel file can hold would open a channel
    // that can never be saved.
    if (const QString problem = ChannelNameProblem(loaded.Name); !problem.isEmpty()) {
        ShowFileError(
            QStringLiteral("%1 cannot be opened as a channel.\n%2").arg(QDir::toNativeSeparators(path), problem));
        return giveUp();
    }
    MatchCentralSite(loaded);

    if (view)
        view->ClearGrid();
    ClearMemberTable();
    CurrentChannel = std::move(loaded);

    if (view) {
        view->FocusChannelCombo();
        view->ClearCentralCombo();
        view->AddCentralComboItem(NoCentralMember);
        AddMemberNamesToCentralCombo(*view);
        view->ScrollGridToTop();
        if (CurrentChannel.IpMode == static_cast<std::uint8_t>(IpModeCode::UnicastReplicated)) {
            view->SetCentralComboEnabled(true);
        } else {
            view->SelectFirstCentralComboItem();
            view->SetCentralComboEnabled(false);
        }
        view->ShowMemberGrid();
        view->FitGridRowsToHostBox();
    }
    ViewBusy = false;
    if (view)
        view->RefreshChannelView(true);
    return true;
}

bool LoadLegacyChannelFile(const QString& path, bool append, QStringList* leftOut, QStringList* unstorable)
{
    const auto lines = ReadFileLines(path);
    if (!lines)
        return false;
    QStringList lowered;
    lowered.reserve(lines->size());
    for (const QString& line : *lines)
        lowered << line.toLower();

    ChannelRecord loaded = CurrentChannel;
    if (!append)
        ClearMemberTable(loaded);
    LegacyReading reading;
    reading.firstRead = loaded.MemberCount + 1;
    const auto applyLegacy = [&reading](ChannelRecord& channel, const QString& line) {
        ApplyLegacyLine(channel, line, reading);
    };
    if (!ApplyLines(loaded, lowered, path, applyLegacy))
        return false;
    if (leftOut)
        *leftOut << reading.leftOut;
    if (unstorable)
        *unstorable << reading.unstorable;

    ChannelView* view = CurrentView();
    if (!append) {
        if (view)
            view->ClearGrid();
        ClearMemberTable();
    }
    CurrentChannel = std::move(loaded);

    if (view) {
        view->ClearCentralCombo();
        view->AddCentralComboItem(NoCentralMember);
        view->RefreshChannelView(false);
        AddMemberNamesToCentralCombo(*view);
        view->ScrollGridToTop();
    }
    // The central site applies only to Unicast/Replicated, as the IP-mode combo now shows it.
    const int modeIndex = view ? view->IpModeComboIndex()
                               : (CurrentChannel.IpMode == static_cast<std::uint8_t>(IpModeCode::UnicastReplicated) ? 0 : 1);
    if (modeIndex == 0) {
        CurrentChannel.IpMode = static_cast<std::uint8_t>(IpModeCode::UnicastReplicated);
        if (view)
            view->SetCentralComboEnabled(true);
    } else {
        CurrentChannel.IpMode = static_cast<std::uint8_t>(IpModeCode::Multicast);
        if (view) {
            view->SelectFirstCentralComboItem();
            view->SetCentralComboEnabled(false);
        }
    }
    return true;
}

QString ChannelNameProblem(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("Channel name must not be empty.");
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|;.");
    for (const QChar c : name) {
        if (forbidden.contains(c) || c.unicode() < 32)
            return QStringLiteral("Channel name must not contain any of the characters . / \\ : * ? \" < > | ;");
    }
    if (const QString outside = FirstCharOutsideWindows1252(name); !outside.isEmpty())
        return QStringLiteral("Channel name must not contain \"%1\": a channel file cannot hold this character.")
            .arg(outside);
    return {};
}

QString MemberNameProblem(const QString& name)
{
    if (SameMemberName(name, NoCentralMember))
        return QStringLiteral("A Member Name can not be \"%1\": it stands for no central site.").arg(NoCentralMember);
    if (name.contains(QLatin1Char(',')) || name.contains(QLatin1Char(';')))
        return QStringLiteral("A Member Name can not contain \",\" or \";\".");
    if (std::any_of(name.begin(), name.end(), [](QChar c) { return c.category() == QChar::Other_Control; }))
        return QStringLiteral("A Member Name can not contain a line break, a tab or another control character.");
    if (const QString outside = FirstCharOutsideWindows1252(name); !outside.isEmpty())
        return QStringLiteral("A Member Name can not contain \"%1\": a channel file cannot hold this character.")
            .arg(outside);
    return {};
}

LineKind ChannelLineKind(const QString& line)
{
    const qsizetype colon = line.indexOf(QChar(u':'));
    const qsizetype semicolon = line.indexOf(QChar(u';'));
    if (semicolon >= 0 && (colon < 0 || semicolon < colon))
        return LineKind::Skip;  // a comment
    const QString key = colon < 0 ? line : line.left(colon);
    for (const KeyOfKind& entry : LineKeys)
        if (key == QLatin1String(entry.key))
            return entry.kind;
    if (line.startsWith(QLatin1String("member")))
        return LineKind::LegacyMember;
    return LineKind::Skip;
}

QString ChannelLineValue(const QString& line, LineKind kind)
{
    QString value;
    if (kind == LineKind::Skip)
        return value;
    if (kind == LineKind::LegacyMember) {
        const qsizetype colon = line.indexOf(QChar(u':'), 6);
        if (colon < 0)
            return value;
        value = line.mid(colon + 1);
    } else {
        // The column follows the key; of the two keys of the MAC refresh kind, the line's own.
        qsizetype column = -1;
        for (const KeyOfKind& entry : LineKeys) {
            if (entry.kind != kind)
                continue;
            const QLatin1String key(entry.key);
            if (column < 0 || line.startsWith(key))
                column = key.size() + 1;
        }
        value = line.mid(column);
    }
    const qsizetype semicolon = value.indexOf(QChar(u';'));
    if (semicolon >= 0)
        value.truncate(semicolon);
    // The central site names a member by its exact spelling, final blanks included: "M1 " and
    // "M1" can be two members, and the site must come back to the one it was saved with.
    if (kind == LineKind::CentralMember)
        return value;
    return WithoutFinalBlanks(value);
}

QString ValueBeforeComma(const QString& text)
{
    const qsizetype comma = text.indexOf(QChar(u','));
    return comma < 0 ? text : text.left(comma);
}

std::optional<std::int16_t> IndexAfterComma(const QString& text)
{
    const qsizetype comma = text.indexOf(QChar(u','));
    if (comma < 0)
        return std::nullopt;
    const auto number = WholeNumber(text.mid(comma + 1));
    if (!number || *number < std::numeric_limits<std::int16_t>::min() ||
        *number > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    return static_cast<std::int16_t>(*number);
}
