// A serial download started from the main window, with the simulated unit's configuration mode
// (tools/unitsim) answering over an in-memory port, while the user keeps using the main window:
// the serial waits let its events run, and nothing that changes the open channel or its member
// table may act until the download has written its result.

#include "core/Addresses.h"
#include "core/CfgImage.h"
#include "core/ChannelFile.h"
#include "core/Globals.h"
#include "core/LNSPlugInAPI.h"
#include "devicelink/fComm.h"
#include "devicelink/fDownload.h"
#include "devicelink/fDownloadStat.h"
#include "devicelink/fFlash.h"
#include "editor/IpBoxLarge.h"
#include "editor/fMainAlone.h"
#include "editor/fSelectProjectDir.h"
#include "platform/ui/FlexGrid.h"
#include "tests/devicelink/MemoryPort.h"
#include "tests/editor/LnsNetworkFixture.h"
#include "tests/editor/MainWindowFixture.h"
#include "tests/editor/MemberPopup.h"
#include "tools/unitsim/ConfigMode.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <tuple>
#include <utility>

namespace {

const MacAddress UnitMac{{0x00, 0x0A, 0x9E, 0x85, 0x12, 0x34}};

IpAddress CrcOf(std::uint32_t crc)
{
    return IpAddress{{std::uint8_t(crc >> 24), std::uint8_t(crc >> 16), std::uint8_t(crc >> 8), std::uint8_t(crc)}};
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What an address box's four fields show.
QString ShownAddress(QWidget* box)
{
    QStringList octets;
    for (int i = 0; i < 4; ++i)
        octets << static_cast<IpBoxLarge*>(box)->N1(i)->text();
    return octets.join(QLatin1Char('.'));
}

// While it lives, any modal dialog that opens is closed at once: a command that should have
// been refused must not leave the test waiting on its dialog.
class CloseAnyModal {
public:
    CloseAnyModal()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ++closed;
                dialog->reject();
            }
        });
        timer_.start(20);
    }
    int closed = 0;

private:
    QTimer timer_;
};

// The simulated unit's configuration mode behind COM1, over an in-memory port.
class UnitBehindCom1 {
protected:
    void installUnit()
    {
        ResetLink();
        SerialLink::SetDeviceResolver([](int n) { return QStringLiteral("/dev/memory%1").arg(n); });
        port = &InstallMemoryPort();
        unit = std::make_unique<ConfigMode>(std::vector<std::string>{"--mac", "00:0A:9E:85:12:34"});
        port->Unit = [this](const QByteArray& w) {
            const std::string answer = unit->receive(std::string_view(w.data(), size_t(w.size())));
            // Once the host record has gone out, the user acts on the main window, whose events
            // run while the link waits for the unit.
            if (duringExchange && unit->framesTaken(1) == 1) {
                QTimer::singleShot(0, std::exchange(duringExchange, nullptr));
            }
            return QByteArray::fromStdString(answer);
        };
    }
    static void removeUnit()
    {
        fDownload::unload();
        fDownloadStat::unload();
        fComm::Instance().StayAliveTmr.stop();
        fComm::Instance().MSComm1.SetPortOpen(false);
        SerialLink::SetDeviceResolver({});
    }

    MemoryPort* port = nullptr;
    std::unique_ptr<ConfigMode> unit;
    std::function<void()> duringExchange;  // run once, in the link's wait after the host record
};

class DownloadFromMainWindow : public MainWindowFixture, protected UnitBehindCom1 {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        installUnit();
        writeChannel(QStringLiteral("North"), 3);
        writeChannel(QStringLiteral("South"), 3);
    }
    void TearDown() override
    {
        removeUnit();
        MainWindowFixture::TearDown();
    }

    // The window on `channel` (North unless said), shown and active, COM1 chosen.
    fMainAlone& open(const QString& channel = QStringLiteral("North"))
    {
        fMainAlone& w = loadStandAlone();
        ComPortNumber = 1;
        w.show();
        QApplication::setActiveWindow(&w);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        EXPECT_EQ(CurrentChannel.Name, channel);
        return w;
    }

    // A right click on the member's row, then "Down&Load" in the popup, then "Load".
    static void download(fMainAlone& w, int row)
    {
        ChooseMemberCommand(w, row, "MenuSDownload");
        fDownload* window = fDownload::loaded();
        ASSERT_NE(window, nullptr);
        QTest::mouseClick(window->GoButton(), Qt::LeftButton);
    }

    // Member 1 of North holds what the unit now holds.
    void expectNorthMember1Downloaded() const
    {
        EXPECT_EQ(CurrentChannel.Name, "North");
        EXPECT_EQ(CurrentChannel.MemberCount, 3);
        const MemberRecord& m = CurrentChannel.Members[1];
        EXPECT_EQ(m.Name, "M1");
        EXPECT_EQ(m.Mac, UnitMac);
        EXPECT_EQ(m.DownLoaded, 3);
        EXPECT_EQ(m.UnitCrc, CrcOf(unit->eepromCrc()));
        EXPECT_EQ(unit->framesTaken(7), 1) << "the unit stored its configuration";
    }

    QStringList downloadRunningBoxes() const
    {
        QStringList texts;
        for (const MsgBoxRecord& box : boxes.boxes())
            if (box.title == "Download Running")
                texts << box.text;
        return texts;
    }
};

// Plug-in mode on an LNS network: Hall (multicast) holds U1 and U2 with their host addresses, Far
// holds F1; no router, so the download goes over the serial port. U1 is the unit behind COM1.
class SerialDownloadInPlugIn : public LnsChannel, protected UnitBehindCom1 {
protected:
    void SetUp() override
    {
        LnsChannel::SetUp();
        installUnit();
    }
    void TearDown() override
    {
        removeUnit();
        LnsChannel::TearDown();
    }

    static QJsonObject Plant()
    {
        QJsonArray devices;
        for (const auto& [name, mac, host] : {std::tuple{"U1", "0.10.158.133.18.52", "10 . 0 . 0 . 1"},
                                              std::tuple{"U2", "0.10.158.1.2.4", "10 . 0 . 0 . 2"}}) {
            QJsonObject u = Unit(name, mac);
            u["records"] = QJsonObject{{"ORU_ETHER_PARAMETERS", QJsonArray{host, "255 . 255 . 255 . 0", "0 . 0 . 0 . 0"}}};
            devices << u;
        }
        devices << Unit("F1", "0.10.158.1.3.1", true, "Far");
        return Network(devices, {},
                       {"Backbone",
                        QJsonObject{{"name", "Hall"},
                                    {"records", QJsonObject{{"ORU_ETHER_CHANNEL", QJsonArray{"255.255.255.0", "224.0.1.16", "2,<none>"}}}}},
                        "Far", "Empty"});
    }
};

}  // namespace

TEST_F(DownloadFromMainWindow, ChoosingAnotherChannelDuringTheExchangeIsRefusedAndTheResultGoesToTheMemberDownloaded)
{
    fMainAlone& w = open();
    const QByteArray south = FileBytes(channelPath("South"));
    bool tried = false;
    duringExchange = [&] {
        tried = true;
        // The user picks South in the channel list.
        w.ComboCChannel()->setFocus();
        QTest::keyClick(w.ComboCChannel(), Qt::Key_Down);
    };
    download(w, 1);
    ASSERT_TRUE(tried);
    EXPECT_FALSE(fDownload::Running());
    EXPECT_EQ(downloadRunningBoxes(), QStringList{"A download is running. Wait until it ends, or cancel it, and try again."});
    expectNorthMember1Downloaded();
    EXPECT_EQ(w.ComboCChannel()->currentText(), "North");
    EXPECT_EQ(w.fg()->TextMatrix(1, 0), "M1");

    // Save writes North; South's file is as it was.
    w.bSave()->click();
    EXPECT_TRUE(FileBytes(channelPath("North")).contains("MacAddress:00:0A:9E:85:12:34,1"));
    EXPECT_TRUE(FileBytes(channelPath("North")).contains("DownLoaded:3,1"));
    EXPECT_EQ(FileBytes(channelPath("South")), south);

    // Once the download has ended, the channel list works again.
    boxes.clear();
    w.ComboCChannel()->setFocus();
    QTest::keyClick(w.ComboCChannel(), Qt::Key_Down);
    EXPECT_TRUE(downloadRunningBoxes().isEmpty());
    EXPECT_EQ(CurrentChannel.Name, "South");
}

TEST_F(DownloadFromMainWindow, EveryCommandThatChangesTheChannelOrItsMembersOrUsesThePortWaitsForTheDownload)
{
    const auto typeIntoAddressBox = [](QWidget* box, const char* lastOctet) {
        QLineEdit* last = static_cast<IpBoxLarge*>(box)->N1(3);
        last->setFocus();
        last->selectAll();
        QTest::keyClicks(last, QString::fromLatin1(lastOctet));  // three digits end the entry
    };
    const struct {
        const char* what;
        std::function<void(fMainAlone&)> act;
        IpModeCode mode = IpModeCode::UnicastReplicated;
    } cases[] = {
        // The channel-wide controls.
        {"Type into the central-site box",
         [](fMainAlone& w) {
             QLineEdit* central = w.ComboIPCentral()->lineEdit();
             central->setFocus();
             central->selectAll();
             QTest::keyClick(central, Qt::Key_M);
         }},
        {"Pick a central site from the list", [](fMainAlone& w) { QTest::keyClick(w.ComboIPCentral(), Qt::Key_Down); }},
        {"Choose another IP mode", [](fMainAlone& w) { QTest::keyClick(w.ComboIPMode(), Qt::Key_Down); }},
        {"Enter a global mask", [&](fMainAlone& w) { typeIntoAddressBox(w.IpSubBox(), "128"); }},
        {"Enter a multicast address", [&](fMainAlone& w) { typeIntoAddressBox(w.IpMulticastBox(), "200"); },
         IpModeCode::Multicast},
        {"Set Project Directory", [](fMainAlone& w) { w.menuAction("SelectProjectDir")->trigger(); }},
        {"New Channel", [](fMainAlone& w) { w.menuAction("mChannel")->trigger(); }},
        {"Reload", [](fMainAlone& w) { w.menuAction("MenuSReload")->trigger(); }},
        {"Import", [](fMainAlone& w) { w.menuAction("MenuImport")->trigger(); }},
        {"Add Member", [](fMainAlone& w) { QTest::mouseClick(w.bAddMember(), Qt::LeftButton); }},
        {"Rename Member", [](fMainAlone& w) { w.menuAction("MenuRename")->trigger(); }},
        {"Delete Member", [](fMainAlone& w) { w.menuAction("MenuSDeleteMember")->trigger(); }},
        {"Edit the member's host address", [](fMainAlone& w) {
             w.fg()->setFocus();
             w.fg()->setRow(1);
             w.fg()->setCol(1);
             QTest::keyClick(w.fg(), Qt::Key_1);
         }},
        // These two use the serial port the download holds.
        {"Ping", [](fMainAlone& w) { w.menuAction("MenuSPing")->trigger(); }},
        {"View Details", [](fMainAlone& w) { w.menuAction("MenuSDetails")->trigger(); }},
        // These load a unit over a serial port or choose the port.
        {"Flash Loader", [](fMainAlone& w) { w.menuAction("MenuFlash")->trigger(); }},
        {"Com Port", [](fMainAlone& w) { w.menuAction("MenuComm")->trigger(); }},
        {"Flash Load in the flash loader left open", [](fMainAlone&) {
             fFlash& flash = fFlash::instance();
             flash.show();
             QTest::mouseClick(flash.FlashButton(), Qt::LeftButton);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeChannel(QStringLiteral("North"), 3, c.mode);
        fMainAlone& w = open();
        unit = std::make_unique<ConfigMode>(std::vector<std::string>{"--mac", "00:0A:9E:85:12:34"});
        boxes.clear();
        CloseAnyModal dialogs;
        bool tried = false;
        duringExchange = [&] {
            tried = true;
            c.act(w);
        };
        download(w, 1);
        ASSERT_TRUE(tried);
        EXPECT_EQ(downloadRunningBoxes().size(), 1);
        EXPECT_EQ(dialogs.closed, 0) << "no dialog of the command opened";
        EXPECT_TRUE(fileDialogs.requests().isEmpty());
        expectNorthMember1Downloaded();
        EXPECT_EQ(CurrentChannel.Members[2].Name, "M2");
        EXPECT_FALSE(w.IpHostBox()->isVisible()) << "no cell editor opened";
        EXPECT_EQ(CurrentChannel.Members[1].HostIp, MakeIp(10, 0, 0, 1));
        // The channel and its controls are as they were, and the unit holds member 1's image.
        EXPECT_EQ(CurrentChannel.IpMode, static_cast<std::uint8_t>(c.mode));
        EXPECT_EQ(CurrentChannel.CentralMember, "<none>");
        EXPECT_EQ(CurrentChannel.GlobalIpMask, MakeIp(255, 255, 255, 0));
        EXPECT_EQ(CurrentChannel.MulticastIp, MakeIp(224, 0, 1, 16));
        EXPECT_EQ(w.ComboIPMode()->currentIndex(), c.mode == IpModeCode::Multicast ? 1 : 0);
        EXPECT_EQ(w.ComboIPCentral()->currentText(), "<none>");
        EXPECT_EQ(ShownAddress(w.IpSubBox()), "255.255.255.0");
        EXPECT_EQ(ShownAddress(w.IpMulticastBox()), "224.0.1.16");
        CfgImage.Mac = UnitMac;
        BuildMemberCfgImage(1);
        EXPECT_EQ(unit->eeprom(), CfgImage.ToBytes());
        CurrentChannel.Changed = 0;
        fFlash::unload();
        fMainAlone::unload();
        FlushDeletes();
    }
}

// A download window opened on a member and left open goes with its channel, whatever replaces the
// channel: its Load would otherwise act on the member of the next channel that holds the grid's row.
TEST_F(DownloadFromMainWindow, WhateverReplacesTheChannelClosesTheDownloadWindowLeftOpenOnIt)
{
    const QString yard = projectDir() + QStringLiteral("-yard");
    ASSERT_TRUE(QDir().mkpath(yard));
    MakeChannel(QStringLiteral("Yard"), 2, IpModeCode::UnicastReplicated, NoCentralMember);
    ASSERT_TRUE(SaveChannelFile(yard + QStringLiteral("/Yard.uxp")));
    CurrentChannel = ChannelRecord{};

    const struct {
        const char* what;
        std::function<void(fMainAlone&)> act;
        const char* channel;  // the channel shown afterwards
    } cases[] = {
        {"Channel Name list",
         [](fMainAlone& w) {
             w.ComboCChannel()->setFocus();
             QTest::keyClick(w.ComboCChannel(), Qt::Key_Down);
         },
         "South"},
        {"Reload", [](fMainAlone& w) { w.menuAction("MenuSReload")->trigger(); }, "North"},
        {"New Channel",
         [](fMainAlone& w) {
             OnNextModal("fNewChannel", [](QDialog& dialog) {
                 dialog.findChild<QLineEdit*>(QStringLiteral("TextChannel"))->setText(QStringLiteral("Fresh"));
                 QMetaObject::invokeMethod(&dialog, "OKButton_Click");
             });
             w.menuAction("mChannel")->trigger();
         },
         "Fresh"},
        {"Set Project Directory",
         [&yard](fMainAlone& w) {
             OnNextModal("fSelectProjectDir", [&yard](QDialog& dialog) {
                 auto& chooser = static_cast<fSelectProjectDir&>(dialog);
                 chooser.setDir1Path(yard);
                 chooser.OkBtn_Click();
             });
             w.menuAction("SelectProjectDir")->trigger();
         },
         "Yard"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fMainAlone& w = open();
        boxes.clear();
        // A double click on M1's name opens its download window, which stays open.
        FlexGrid& grid = *w.fg();
        const QPoint name = grid.viewport()->mapFrom(&grid, grid.CellRect(1, 0).center());
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, name);
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, name);
        const QPointer<fDownload> window = fDownload::loaded();
        ASSERT_FALSE(window.isNull());
        ASSERT_TRUE(window->isVisible());
        EXPECT_EQ(window->Frame1()->title(), "North - M1");

        c.act(w);
        ASSERT_EQ(CurrentChannel.Name, c.channel);
        EXPECT_TRUE(boxes.boxes().isEmpty());
        EXPECT_EQ(fDownload::loaded(), nullptr);
        EXPECT_TRUE(window.isNull() || !window->isVisible());
        FlushDeletes();
        EXPECT_TRUE(window.isNull());
        EXPECT_EQ(unit->framesTaken(1), 0) << "nothing went to a unit";

        fMainAlone::unload();
        FlushDeletes();
        fDownload::unload();
        FlushDeletes();
        ProjectDir = projectDir() + QLatin1Char('/');
        QFile::remove(channelPath(QStringLiteral("Fresh")));
    }
}

TEST_F(DownloadFromMainWindow, ClosingTheWindowDuringADownloadAsksToCancelTheDownloadFirst)
{
    fMainAlone& w = open();
    bool tried = false;
    duringExchange = [&] {
        tried = true;
        w.close();
    };
    download(w, 1);
    ASSERT_TRUE(tried);
    EXPECT_EQ(downloadRunningBoxes(), QStringList{"A download is running. Cancel the download first, then close the window."});
    EXPECT_EQ(exits, 0);
    ASSERT_TRUE(fMainAlone::isLoaded());
    EXPECT_TRUE(w.isVisible());
    expectNorthMember1Downloaded();

    // Afterwards the window closes as usual, with the save question for the downloaded member.
    boxes.clear();
    boxes.answer(MsgResult::No);
    EXPECT_TRUE(w.close());
    EXPECT_EQ(exits, 1);
}

// The LNS application configures Far while U1 of Hall is being downloaded over COM1: refused with
// 20006; the unit is checked against U1 and stores U1's configuration, and U1 records it.
TEST_F(SerialDownloadInPlugIn, AConfigureDuringTheExchangeIsRefusedAndTheUnitGetsItsOwnMember)
{
    const auto plugIn = std::make_unique<LNSPlugInAPI>();
    fMainAlone& w = open(Plant());
    configure(w, "Hall");
    ComPortNumber = 1;
    int error = -1;
    duringExchange = [&] {
        error = 0;
        try {
            plugIn->SendCommand(13, 12, QStringLiteral("Test/Far"));
        } catch (const lns::LnsError& e) {
            error = e.Number();
        }
    };
    FlexGrid& grid = *w.fg();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.viewport()->mapFrom(&grid, grid.CellRect(1, 0).center()));
    w.menuAction("MenuSDownload")->trigger();
    fDownload* d = fDownload::loaded();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->PortCombo()->currentText(), "Serial");
    ASSERT_EQ(d->DestCombo()->currentIndex(), 0);
    QTest::mouseClick(d->GoButton(), Qt::LeftButton);

    EXPECT_EQ(error, 20006);
    for (const MsgBoxRecord& box : boxes.boxes())
        EXPECT_EQ(box.title, "Instructions") << box.text.toStdString();
    EXPECT_EQ(CurrentChannel.Name, "Hall");
    const MemberRecord& m = CurrentChannel.Members[1];
    EXPECT_EQ(m.Name, "U1");
    EXPECT_EQ(m.Mac, UnitMac);
    EXPECT_EQ(m.DownLoaded, 3);
    EXPECT_EQ(unit->framesTaken(7), 1) << "the unit stored its configuration";
    const auto& eeprom = unit->eeprom();
    EXPECT_EQ((IpAddress{{eeprom[391], eeprom[392], eeprom[393], eeprom[394]}}), MakeIp(10, 0, 0, 1)) << "U1's host address";
    plugIn->Release();
}

// Networks "Test" and "Other" hold the same Hall, each with a save setting of its own. Other
// becomes the open network while U1's properties are being written after its serial download: the
// setting goes back into Test, and Other stays as it was.
TEST_F(SerialDownloadInPlugIn, TheSaveSettingAfterTheDownloadGoesBackIntoTheNetworkOfTheChannel)
{
    QJsonObject test = Plant();
    test["saveSetting"] = 3;
    fMainAlone& w = open(test);
    QJsonObject other = Plant();
    other["saveSetting"] = 5;
    addNetwork("Other", other);
    const QJsonObject otherBefore = dump("Other");
    configure(w, "Hall");
    ComPortNumber = 1;
    bool opened = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (opened || net->system().SaveSetting() != 1)
            return;
        opened = true;
        openAsCurrentNetwork(QStringLiteral("Other"));
    });
    poll.start(10);
    ChooseMemberCommand(w, 1, "MenuSDownload");
    fDownload* d = fDownload::loaded();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->PortCombo()->currentText(), "Serial");
    QTest::mouseClick(d->GoButton(), Qt::LeftButton);
    poll.stop();

    ASSERT_TRUE(opened);
    EXPECT_EQ(CurrentChannel.Members[1].DownLoaded, 3);
    EXPECT_EQ(dump().value("saveSetting").toInt(), 3);
    EXPECT_EQ(dump("Other"), otherBefore);
}

// W1 of Wing, read only in part, gets the factory defaults from the unit behind COM1. Its unit's
// properties hold the configuration it gets when it is commissioned; one built on values its load
// could not read would be the empty slot's zeros: they stay as they are, and the download says so,
// as the save that follows does.
TEST_F(SerialDownloadInPlugIn, AFactoryDownloadOfAMemberReadInPartLeavesItsUnitsProperties)
{
    fMainAlone& w = open(WingNetwork());
    configure(w, "Wing");
    ComPortNumber = 1;
    const QJsonObject before = DumpedDevice(dump(), "W1").value("properties").toObject();
    ChooseMemberCommand(w, 1, "MenuSDownload");
    fDownload* d = fDownload::loaded();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->PortCombo()->currentText(), "Serial");
    PickWithMouse(d->DataBaseCombo(), 1);
    ASSERT_EQ(d->DataBaseCombo()->currentText(), "Factory Defaults!");
    QTest::mouseClick(d->GoButton(), Qt::LeftButton);

    EXPECT_EQ(unit->framesTaken(7), 1) << "the unit stored its factory defaults";
    EXPECT_EQ(CurrentChannel.Members[1].DownLoaded, 4);
    EXPECT_EQ(DumpedDevice(dump(), "W1").value("properties").toObject(), before);
    ASSERT_EQ(boxes.boxes().size(), 2);
    EXPECT_EQ(boxes.boxes()[0].title, "Instructions");
    EXPECT_EQ(boxes.boxes()[1].title, "Download");
    EXPECT_TRUE(boxes.boxes()[1].text.contains("\rW1")) << boxes.boxes()[1].text.toStdString();

    QTest::mouseClick(w.bSave(), Qt::LeftButton);
    EXPECT_EQ(DumpedDevice(dump(), "W1").value("properties").toObject(), before);
    ASSERT_EQ(boxes.boxes().size(), 3);
    EXPECT_EQ(boxes.boxes()[2].title, "Save");
}

// W3 of Wing sends to its central site W1, whose host address W1's load could not read. A
// download of W3's configuration is refused with a box naming W1, and nothing reaches the unit.
// A download of the factory defaults goes to the unit; W3's unit properties stay as they are,
// and the download says so, naming W1.
TEST_F(SerialDownloadInPlugIn, ADownloadOfAUnitWhoseTargetListTakesAnUnreadHostAddressNamesItsMember)
{
    for (const bool factory : {false, true}) {
        SCOPED_TRACE(factory ? "factory defaults" : "channel data");
        boxes.clear();
        fMainAlone& w = open(WingCentralW1("1"));
        configure(w, "Wing");
        ComPortNumber = 1;
        const int stored = unit->framesTaken(7);
        const QJsonObject before = DumpedDevice(dump(), "W3").value("properties").toObject();
        ChooseMemberCommand(w, 3, "MenuSDownload");
        fDownload* d = fDownload::loaded();
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(d->PortCombo()->currentText(), "Serial");
        if (factory)
            PickWithMouse(d->DataBaseCombo(), 1);
        QTest::mouseClick(d->GoButton(), Qt::LeftButton);

        EXPECT_EQ(DumpedDevice(dump(), "W3").value("properties").toObject(), before);
        ASSERT_FALSE(boxes.boxes().isEmpty());
        const MsgBoxRecord& box = boxes.boxes().last();
        if (factory) {
            EXPECT_EQ(unit->framesTaken(7), stored + 1) << "the unit stored its factory defaults";
            EXPECT_EQ(box.title, "Download");
            EXPECT_TRUE(box.text.endsWith("\rW3 (its target list holds the host address of W1)")) << box.text.toStdString();
        } else {
            EXPECT_EQ(unit->framesTaken(7), stored);
            EXPECT_EQ(boxes.boxes().size(), 1);
            EXPECT_EQ(box.title, "Can Not Download");
            EXPECT_TRUE(box.text.contains("The target list of 'W3' holds the host address of 'W1', whose LNS records could be "
                                          "read only in part."))
                << box.text.toStdString();
        }
    }
}

// Hub sends M2 and M3 to the central site M1. The user types "M9", a name no member bears, into
// the central-site box and saves: the file keeps what was typed. The target list of M2 would start
// with no address, so a download of M2, alone or with the whole channel, is refused before
// anything reaches the unit.
TEST_F(DownloadFromMainWindow, ADownloadToACentralSiteThatNamesNoMemberIsRefused)
{
    writeChannel(QStringLiteral("Hub"), 3, IpModeCode::UnicastReplicated, QStringLiteral("M1"));
    for (const int dest : {0, 1}) {
        SCOPED_TRACE(dest == 0 ? "This" : "Channel!");
        boxes.clear();
        fMainAlone& w = open(QStringLiteral("Hub"));
        ASSERT_EQ(CurrentChannel.Members[2].Targets, static_cast<std::uint8_t>(TargetsCode::CentralSite));

        TypeCentralSite(w, "M9");
        QTest::mouseClick(w.bSave(), Qt::LeftButton);
        ASSERT_TRUE(FileBytes(channelPath("Hub")).contains("CentralMember:M9"));
        ASSERT_TRUE(boxes.boxes().isEmpty()) << boxes.boxes().value(0).text.toStdString();

        ChooseMemberCommand(w, 2, "MenuSDownload");
        fDownload* d = fDownload::loaded();
        ASSERT_NE(d, nullptr);
        PickWithMouse(d->DestCombo(), dest);
        QTest::mouseClick(d->GoButton(), Qt::LeftButton);

        ASSERT_EQ(boxes.boxes().size(), 1);
        EXPECT_EQ(boxes.boxes()[0].title, "Can Not Download");
        EXPECT_EQ(boxes.boxes()[0].text, "Minimum data has not been met !\r\n\r\nCentral Site is not a vaild Name: 'M9'");
        EXPECT_EQ(unit->framesTaken(1), 0) << "nothing went to the unit";
        fMainAlone::unload();
        FlushDeletes();
    }
}

// Loop: M1..M4 on 10.0.0.1..4 send to the central site M2, which sends to all. However M3 then
// becomes the central site, its unit is sent every other member's address, as the grid shows it
// ("All in Channel"), and the member is in sync with what its unit holds.
TEST_F(DownloadFromMainWindow, TheCentralMemberIsSentEveryOtherMemberHoweverItBecameTheCentralSite)
{
    const auto rename = [](fMainAlone& w, int row, const QString& name) {
        OnNextModal("fRename", [name](QDialog& dialog) {
            auto* box = dialog.findChild<QLineEdit*>();
            QTest::keyClicks(box, name);
            QTest::keyClick(box, Qt::Key_Return);
        });
        ChooseMemberCommand(w, row, "MenuRename");
        ASSERT_EQ(CurrentChannel.Members[row].Name, name);
    };
    const struct {
        const char* road;
        std::function<void(fMainAlone&)> make;
    } roads[] = {
        {"typed", [](fMainAlone& w) { TypeCentralSite(w, "M3"); }},
        {"renamed",
         [&rename](fMainAlone& w) {
             rename(w, 2, QStringLiteral("X2"));
             rename(w, 3, QStringLiteral("M2"));
         }},
        {"picked", [](fMainAlone& w) { PickWithMouse(w.ComboIPCentral(), 3); }},
    };
    for (const auto& r : roads) {
        SCOPED_TRACE(r.road);
        writeChannel(QStringLiteral("Loop"), 4, IpModeCode::UnicastReplicated, QStringLiteral("M2"));
        unit = std::make_unique<ConfigMode>(std::vector<std::string>{"--mac", "00:0A:9E:85:12:34"});
        fMainAlone& w = open(QStringLiteral("Loop"));
        r.make(w);
        ASSERT_EQ(CurrentChannel.CentralMember, CurrentChannel.Members[3].Name);
        EXPECT_EQ(w.fg()->TextMatrix(3, 4), "All in Channel");

        download(w, 3);
        ASSERT_EQ(unit->framesTaken(7), 1) << "the unit stored its configuration";
        const UnitConfigImage stored = UnitConfigImage::FromBytes(unit->eeprom());
        EXPECT_EQ(stored.HostIp, MakeIp(10, 0, 0, 3));
        EXPECT_EQ(stored.TargetCount, 3);
        EXPECT_EQ(stored.TargetIps[0], MakeIp(10, 0, 0, 1));
        EXPECT_EQ(stored.TargetIps[1], MakeIp(10, 0, 0, 2));
        EXPECT_EQ(stored.TargetIps[2], MakeIp(10, 0, 0, 4));
        EXPECT_EQ(stored.TargetIps[3], IpAddress{});
        EXPECT_EQ(CurrentChannel.Members[3].DownLoaded, static_cast<std::int16_t>(SyncStatusCode::InSync));
        EXPECT_EQ(CurrentChannel.Members[3].ExpectedCrc, CrcOf(unit->eepromCrc()));

        // Saved and read again, the channel's image of M3 is still what its unit holds.
        boxes.clear();
        QTest::mouseClick(w.bSave(), Qt::LeftButton);
        w.menuAction("MenuSReload")->trigger();
        ASSERT_EQ(CurrentChannel.CentralMember, CurrentChannel.Members[3].Name);
        EXPECT_EQ(GetMemberCfgCrc(3), CrcOf(unit->eepromCrc()));
        EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.boxes().value(0).text.toStdString();
        CurrentChannel.Changed = 0;
        fMainAlone::unload();
        FlushDeletes();
    }
}
