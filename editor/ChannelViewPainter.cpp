#include "editor/ChannelViewPainter.h"

#include "core/Addresses.h"
#include "core/CfgImage.h"
#include "core/Globals.h"
#include "core/LnsGlobals.h"
#include "core/LnsValues.h"
#include "devicelink/SyncPictures.h"
#include "devicelink/fDownload.h"
#include "editor/fMainAlone.h"
#include "platform/ui/FlexGrid.h"
#include "platform/ui/MsgBox.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>

namespace {

const QColor Commissioned(0, 255, 0);
const QColor NotCommissioned(255, 255, 200);

enum Column : int { ColName, ColHost, ColMask, ColGateway, ColTargets, ColMacRefresh, ColSync };

// Clears ViewBusy however the repaint ends.
struct ViewBusyGuard {
    ViewBusyGuard() { ViewBusy = true; }
    ~ViewBusyGuard() { ViewBusy = false; }
    ViewBusyGuard(const ViewBusyGuard&) = delete;
    ViewBusyGuard& operator=(const ViewBusyGuard&) = delete;
};

// The CRC library is part of the installation; when it is missing the expected CRCs cannot be
// computed. The repaint goes on with the states it has and says so once per run.
void ReportCrcFailure(const CrcLibraryError& error)
{
    static bool reported = false;
    if (reported)
        return;
    reported = true;
    lns::EndReadTransaction(ChannelLns.Network);  // the box may wait long; a load's snapshot ends here
    Beep();
    MsgBox(error.text(), MsgButtons::OK, QStringLiteral("Error"), MsgIcon::Critical);
}

void RecomputeExpectedCrc(int n)
{
    try {
        CurrentChannel.Members[n].ExpectedCrc = GetMemberCfgCrc(n);
    } catch (const CrcLibraryError& error) {
        ReportCrcFailure(error);
    }
}

std::uint8_t SyncStatusOf(int n)
{
    try {
        return GetMemberSyncStatus(n, false);
    } catch (const CrcLibraryError& error) {
        ReportCrcFailure(error);
        return CurrentChannel.Members[n].SyncStatus;
    }
}

void SetIpBoxValue(QWidget* box, const IpAddress& ip)
{
    box->setProperty("IpValue", IpToStr(ip, 0));
}

// Channel-wide control of one ChangeBits bit.
void PaintChannelBit(fMainAlone& frm, std::uint8_t bit)
{
    ChannelRecord& ch = CurrentChannel;
    switch (bit) {
    case ChangeBit::Name:
        frm.ComboCChannel()->setCurrentText(ch.Name);
        break;
    case ChangeBit::GlobalMask:
        SetIpBoxValue(frm.IpSubBox(), ch.GlobalIpMask);
        for (int n = 1; n <= ch.MemberCount; ++n)
            ch.Members[n].RowBits |= RowBit::SubnetMask;
        break;
    case ChangeBit::IpMode:
        if (ch.IpMode == static_cast<std::uint8_t>(IpModeCode::Multicast))
            frm.ComboIPMode()->setCurrentText(QStringLiteral("Multicast"));
        else if (ch.IpMode == static_cast<std::uint8_t>(IpModeCode::UnicastReplicated))
            frm.ComboIPMode()->setCurrentText(QStringLiteral("Unicast/Replicated"));
        frm.IpMulticastBox()->setEnabled(ch.IpMode != static_cast<std::uint8_t>(IpModeCode::UnicastReplicated));
        for (int n = 1; n <= ch.MemberCount; ++n)
            ch.Members[n].RowBits |= RowBit::Targets;
        break;
    case ChangeBit::Multicast:
        SetIpBoxValue(frm.IpMulticastBox(), ch.MulticastIp);
        break;
    case ChangeBit::CentralMember:
        frm.SetCentralText(ch.CentralMember);
        break;
    default:
        break;
    }
}

// One cell of member n's row. A value that the member's load could not read and nobody set is
// no setting of the member's: its cell shows nothing.
void PaintCell(fMainAlone& frm, int n, int col)
{
    FlexGrid& fg = *frm.fg();
    const ChannelRecord& ch = CurrentChannel;
    const MemberRecord& m = ch.Members[n];
    const MemberValues known = m.KnownValues();
    const auto unknown = [&](MemberValue v) {
        if (known.Has(v))
            return false;
        fg.setTextMatrix(n, col, QString());
        return true;
    };
    switch (col) {
    case ColName:
        fg.setTextMatrix(n, col, m.Name);
        if (IsPlugInMode() && !m.Device.IsNothing())
            fg.setCellBackColor(n, col, IsCommissioned(m.Device) ? Commissioned : NotCommissioned);
        break;
    case ColHost:
        if (unknown(MemberValue::HostIp))
            break;
        fg.setTextMatrix(n, col, IpToStr(m.HostIp, 1));
        break;
    case ColMask:
        if (unknown(MemberValue::SubnetMask))
            break;
        if (IpEqual(m.SubnetMask, ch.GlobalIpMask))
            fg.setTextMatrix(n, col, IpEqual(m.SubnetMask, IpAddress{}) ? QStringLiteral("EMPTY")
                                                                          : QStringLiteral("GLOBAL"));
        else
            fg.setTextMatrix(n, col, IpToStr(m.SubnetMask, 1));
        break;
    case ColGateway:
        if (unknown(MemberValue::Gateway))
            break;
        fg.setTextMatrix(n, col, IpToStr(m.Gateway, 1));
        break;
    case ColTargets:
        if (ch.IpMode == static_cast<std::uint8_t>(IpModeCode::Multicast)) {
            fg.setTextMatrix(n, col, QStringLiteral("All in Channel"));
            fg.setCellBackColor(n, col, fg.BackColorFixed());
        } else if (m.Name == ch.CentralMember) {
            fg.setTextMatrix(n, col, QStringLiteral("All in Channel"));
            fg.setCellBackColor(n, col, QApplication::palette().color(QPalette::Button));
        } else {
            if (!unknown(MemberValue::Targets))
                fg.setTextMatrix(n, col, m.Targets == 0 ? QStringLiteral("All in Channel") : QStringLiteral("Central Site"));
            fg.setCellBackColor(n, col, fg.BackColor());
        }
        break;
    case ColMacRefresh:
        if (unknown(MemberValue::MacRefresh))
            break;
        fg.setTextMatrix(n, col, m.MacRefresh == 0 ? QStringLiteral("Disabled")
                                                   : QStringLiteral(" %1 Seconds").arg(m.MacRefresh));
        break;
    case ColSync: {
        const auto status = static_cast<SyncStatusCode>(m.SyncStatus);
        QString picture;
        switch (status) {
        case SyncStatusCode::InSync: picture = PictureInSync; break;
        case SyncStatusCode::FactoryInSync: picture = PictureFactoryInSync; break;
        case SyncStatusCode::FactorySettings: picture = PictureFactory; break;
        case SyncStatusCode::NotCommissioned:
        case SyncStatusCode::OutOfSync:
        case SyncStatusCode::Unknown: picture = PictureOutOfSync; break;
        default: return;  // no state of the unit's: the cell stays as it is
        }
        if (status == SyncStatusCode::OutOfSync || status == SyncStatusCode::Unknown
            || status == SyncStatusCode::InSync)
            fg.setTextMatrix(n, col, QString());
        fg.setCellPictureAlignment(n, col, GridAlign::CenterTop);
        fg.setCellAlignment(n, col, GridAlign::CenterTop);
        fg.setCellPicture(n, col, SyncPicture(picture));
        break;
    }
    default:
        break;
    }
}

bool ChannelInSync()
{
    const ChannelRecord& ch = CurrentChannel;
    if (IsPlugInMode()) {
        for (int n = 1; n <= ch.MemberCount; ++n)
            if (ch.Members[n].SyncStatus != static_cast<std::uint8_t>(SyncStatusCode::InSync))
                return false;
        return true;
    }
    if (ch.Changed == 1)
        return false;
    for (int n = 1; n <= ch.MemberCount; ++n) {
        const auto stored = ch.Members[n].DownLoaded;
        if (stored == static_cast<std::int16_t>(SyncStatusCode::Unknown)
            || stored == static_cast<std::int16_t>(SyncStatusCode::FactorySettings))
            return false;
    }
    return true;
}

}  // namespace

void RefreshChannelView(fMainAlone& frm, bool keepChanged)
{
    if (ViewBusy)
        return;
    const ViewBusyGuard busy;
    ChannelRecord& ch = CurrentChannel;
    FlexGrid& fg = *frm.fg();
    const int memberCount = std::clamp<int>(ch.MemberCount, 0, MaxMembers);

    // 2. What the repaint must give back.
    const std::uint8_t changedBefore = ch.Changed;
    const int currentRow = fg.Row();
    const int currentCol = fg.Col();

    // 3. Channel-wide controls. A bit is cleared only after its control has been written, so
    //    the IP-mode combo's own selection handling sees the bit and leaves the record alone.
    const bool channelWide = ch.ChangeBits != 0;
    if (channelWide) {
        for (int i = 0; i <= 4; ++i) {
            const std::uint8_t bit = ch.ChangeBits & BitValue[static_cast<std::size_t>(i)];
            if (bit == 0)
                continue;
            if (!keepChanged)
                ch.Changed = 1;
            PaintChannelBit(frm, bit);
            ch.ChangeBits &= static_cast<std::uint8_t>(~bit);
        }
        // 4. Every member's image depends on the channel values.
        for (int n = 1; n <= memberCount; ++n) {
            RecomputeExpectedCrc(n);
            ch.Members[n].SyncStatus = SyncStatusOf(n);
            ch.Members[n].RowBits |= RowBit::SyncPicture;
        }
    }

    // 5. Members.
    const int rowHeight = frm.IpHostBox()->height();
    for (int n = 1; n <= memberCount; ++n) {
        MemberRecord& m = ch.Members[n];
        if (n > fg.Rows() - 1) {
            fg.AddItem(NewRowPlaceholder);
            fg.setRowHeight(-1, rowHeight);
            if (memberCount > 6)
                fg.setTopRow(fg.Rows() - 1);
        }
        if (m.RowBits == 0)
            continue;
        if (!keepChanged) {
            ch.Changed = 1;
            m.DownLoaded = static_cast<std::int16_t>(SyncStatusCode::Unknown);
        }
        fg.setRow(n);
        RecomputeExpectedCrc(n);
        const std::uint8_t state = SyncStatusOf(n);
        if (state != m.SyncStatus) {
            m.SyncStatus = state;
            m.RowBits |= RowBit::SyncPicture;
        }
        for (int c = 0; c <= 6; ++c) {
            const std::uint8_t bit = BitValue[static_cast<std::size_t>(c)];
            if ((m.RowBits & bit) == 0)
                continue;
            fg.setCol(c);
            PaintCell(frm, n, c);
            m.RowBits &= static_cast<std::uint8_t>(~bit);
        }
    }

    // 6.
    if (keepChanged)
        ch.Changed = changedBefore;

    // 7. The channel picture.
    const QString picture = ChannelInSync() ? PictureChannelInSync : PictureChannelOutOfSync;
    frm.LgSync()->setPixmap(SyncPicture(picture));
    frm.LgSync()->setProperty("PictureFile", picture);

    // Every cell shows its whole text, whatever the font.
    fg.WidenColsToText();

    // 8. The current cell as it was.
    if (currentRow >= 1)
        fg.setRow(currentRow);
    if (currentCol >= 0)
        fg.setCol(currentCol);
}

namespace {

// Members 1 to MemberCount's images, without the MAC (the builder leaves it as it finds it).
std::vector<UnitConfigImage::Bytes> CurrentMemberImages()
{
    const UnitConfigImage kept = CfgImage;
    std::vector<UnitConfigImage::Bytes> images;
    const int count = std::clamp<int>(CurrentChannel.MemberCount, 0, MaxMembers);
    images.reserve(static_cast<std::size_t>(count));
    for (int n = 1; n <= count; ++n) {
        BuildMemberCfgImage(n);
        CfgImage.Mac = MacAddress{};
        images.push_back(CfgImage.ToBytes());
    }
    CfgImage = kept;
    return images;
}

}  // namespace

MemberCfgImages::MemberCfgImages() : images_(CurrentMemberImages()) {}

bool MemberCfgImages::MarkChanged() const
{
    const std::vector<UnitConfigImage::Bytes> now = CurrentMemberImages();
    bool marked = false;
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (i < images_.size() && images_[i] == now[i])
            continue;
        CurrentChannel.Members[i + 1].RowBits |= RowBit::SyncPicture;
        marked = true;
    }
    return marked;
}

void SetMemberGridHeader(fMainAlone& frm)
{
    FlexGrid& fg = *frm.fg();
    fg.setFormatString(MemberGridFormat);
    fg.setColWidth(ColHost, frm.IpHostBox()->width());
    fg.setColWidth(ColMask, frm.IpSubCombo()->width());
    fg.setColWidth(ColGateway, frm.IpGatewayBox()->width());
    fg.setColWidth(ColMacRefresh, frm.HbCombo()->width());
}

void ClearGrid(fMainAlone& frm)
{
    // Every load, switch, reload, import and new channel empties the member table here. A download
    // window left open on a member of the channel shown goes with the channel: its Load would act
    // on whichever member of the next channel held the grid's row. A download under way stays; it
    // finds its member again after each wait, by channel and name, and stops when it is gone.
    if (!fDownload::Running())
        fDownload::unload();
    FlexGrid& fg = *frm.fg();
    const int k = fg.Rows() - 1;
    for (int i = 0; i < k; ++i)
        fg.RemoveItem(1);
    fg.Clear();
    SetMemberGridHeader(frm);
    ClearMemberTable();
}
