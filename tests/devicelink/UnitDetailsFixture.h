#pragma once
// The set-up that the View Details tests share: the unicast channel "North" (Alpha, the unit under
// test, Beta and Gamma), the unit simulator (tools/unitsim) on a pseudo-terminal registered as
// COM1 and started with an EEPROM image, the main window started on the channel, and the right
// click that opens View Details.

#include "core/Addresses.h"
#include "core/CfgImage.h"
#include "core/ChannelFile.h"
#include "core/Globals.h"
#include "devicelink/ReportOutput.h"
#include "devicelink/fComm.h"
#include "devicelink/fCommSelect.h"
#include "devicelink/fDetailedCompare.h"
#include "devicelink/SyncPictures.h"
#include "devicelink/fLegend.h"
#include "editor/fMainAlone.h"
#include "editor/fSelectProjectDir.h"
#include "platform/ui/Environment.h"
#include "platform/ui/FlexGrid.h"
#include "platform/ui/MsgBox.h"
#include "tests/devicelink/MemoryPort.h"
#include "tests/devicelink/UnitSimProcess.h"
#include "tests/editor/MemberPopup.h"
#include "tests/support/TestPaths.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

inline const MacAddress UnitMac{{0x00, 0x0A, 0x9E, 0x85, 0x12, 0x34}};
inline const QStringList MacOption{QStringLiteral("--mac"), QStringLiteral("00:0A:9E:85:12:34")};

// Member i of the current channel.
MemberRecord& M(int i);

// Adds a member to the current channel: a /24 host behind the gateway 10.1.0.254, MAC refresh 30.
void AddMember(const QString& name, IpAddress host, std::uint8_t targets, const MacAddress& mac = {});

// Unicast channel "North": Alpha (the unit under test, all in channel), Beta (central site
// targets), Gamma.
void NorthChannel();

// What member i of the current channel would hold after a download.
UnitConfigImage MemberImage(int i);

// The grid's rows below the header, "name | unit | database".
QStringList GridRows(const FlexGrid& grid);

// The titles of the message boxes shown, in order.
QStringList Titles(const MsgBoxResponder& boxes);

class UnitDetailsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        ResetLink();  // a blocking delay that costs nothing: DTR means nothing on a pseudo-terminal
        fComm& link = fComm::Instance();
        link.MSComm1.UsePort(MakeQtSerialPort());
        SerialLink::SetDeviceResolver({});
        AppStartMode = 0;
        ManufactureMode = false;
        CfgImage = UnitConfigImage{};
        SetPictureFolder(SourceDir() + QStringLiteral("/resources"));
        previousExit = fMainAlone::SetExitHook([] {});
        previousCommEnd = fCommSelect::SetEndHook([] { ADD_FAILURE() << "the COM port choice ended the program"; });
        SetReportTextFolder(temp.path());
        previousClock = SetReportClock([] { return QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53)); });
        previousLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        previousOpener = SetShellOpener([this](const QString& target) {
            opened << target;
            return true;
        });
        NorthChannel();
    }
    void TearDown() override
    {
        fDetailedCompare::unload();
        fLegend::unload();
        CurrentChannel.Changed = 0;  // no save question on the way out
        fMainAlone::unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetChannelView(nullptr);
        fComm& link = fComm::Instance();
        link.StayAliveTmr.stop();
        link.MSComm1.SetPortOpen(false);
        fMainAlone::SetExitHook(previousExit);
        fCommSelect::SetEndHook(previousCommEnd);
        SetReportTextFolder({});
        SetReportClock(previousClock);
        QLocale::setDefault(previousLocale);
        SetShellOpener(previousOpener);
        SetPrintDialogRunner({});
        AppStartMode = 0;
        ManufactureMode = false;
    }

    // Starts the unit with this EEPROM image (none: the unit makes its factory image).
    void StartUnit(const UnitConfigImage* eeprom, const QStringList& options = {})
    {
        QFile::remove(unit.EepromFile());
        if (eeprom) {
            QFile f(unit.EepromFile());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            const auto bytes = eeprom->ToBytes();
            f.write(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
        }
        QString why;
        ASSERT_TRUE(unit.Start(1, MacOption + options, why)) << why.toStdString();
    }

    // Saves CurrentChannel as the project's channel file and starts the main window stand-alone
    // on it, shown and active.
    fMainAlone& OpenMainWindow()
    {
        const QString project = temp.filePath(QStringLiteral("project"));
        QDir().mkpath(project);
        EXPECT_TRUE(SaveChannelFile(project + QLatin1Char('/') + CurrentChannel.Name + QStringLiteral(".uxp")));
        StoreDirPath(project);
        AppStartMode = 0;
        fMainAlone& w = fMainAlone::instance();
        ComPortNumber = 1;
        w.show();
        QApplication::setActiveWindow(&w);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        return w;
    }

    // A right click on the member's row, then "View Details" in the popup.
    static void ViewDetails(fMainAlone& w, int row) { ChooseMemberCommand(w, row, "MenuSDetails"); }

    // Alpha's unit holds a gateway of its own and a target that is no member's.
    void ViewDifferingUnit(fMainAlone*& window)
    {
        UnitConfigImage image = MemberImage(1);
        image.Gateway = MakeIp(10, 1, 0, 253);
        image.TargetIps[1] = MakeIp(10, 9, 9, 9);
        StartUnit(&image);
        window = &OpenMainWindow();
        ViewDetails(*window, 1);
    }

    static fDetailedCompare& Compare()
    {
        EXPECT_TRUE(fDetailedCompare::isLoaded());
        return fDetailedCompare::instance();
    }

    QTemporaryDir temp;
    UnitSimProcess unit;  // its own registry, where the main window keeps its settings too
    MsgBoxResponder boxes;
    QStringList opened;

private:
    fMainAlone::ExitHook previousExit;
    std::function<void()> previousCommEnd;
    ReportClock previousClock;
    QLocale previousLocale;
    ShellOpener previousOpener;
};
