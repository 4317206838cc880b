/*
 * Builds the isolated world every main-window test runs in, plus helpers the tests share. SetUp
 * points the registry at a temporary folder, makes a project folder, resets the program's globals
 * and installs an exit hook that counts instead of ending, plus a COM-port hook that fails the
 * test. TearDown unloads the windows, flushes their deletions and then restores each hook, global
 * and environment value. writeChannel fills CurrentChannel through MakeChannel, saves it as a file
 * and puts the test's own record back. OnNextModal polls for a modal dialog, so a test can act on
 * it while the call that opened it blocks.
 */
#include "tests/editor/MainWindowFixture.h"

#include "core/Addresses.h"
#include "core/ChannelFile.h"
#include "core/Globals.h"
#include "devicelink/fCommSelect.h"
#include "devicelink/SyncPictures.h"
#include "devicelink/fLegend.h"
#include "editor/fSelectProjectDir.h"
#include "platform/registry/Registry.h"
#include "tests/support/TestPaths.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <memory>

void FlushDeletes()
{
    // Deletions posted with deleteLater run now rather than on a later event-loop turn, so
    // unloaded windows are gone before the caller goes on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TypeCentralSite(fMainAlone& w, const QString& name)
{
    QLineEdit* central = w.ComboIPCentral()->lineEdit();
    QTest::mouseClick(central, Qt::LeftButton);
    // Ctrl+A selects the old text so the typed name replaces it instead of being added to it.
    QTest::keyClick(central, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(central, name);
    QTest::keyClick(central, Qt::Key_Tab);
}

void OnNextModal(const char* className, std::function<void(QDialog&)> action)
{
    auto* poll = new QTimer(qApp);
    // The lambda is not mutable, so the count lives in a shared int that every timeout of the
    // copied lambda increments.
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, tries, className, action] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->inherits(className) && dialog->isVisible()) {
            // The timer is stopped before the action runs, so an action that opens a modal of its
            // own cannot make this lambda fire again.
            poll->stop();
            poll->deleteLater();
            action(*dialog);
            return;
        }
        if (++*tries > 500) {  // five seconds: give up and let the test fail on its own checks
            poll->stop();
            poll->deleteLater();
            ADD_FAILURE() << "no modal " << className << " appeared";
            // Rejecting whatever modal is up ends its loop, so the test goes on to fail instead of
            // hanging.
            if (dialog)
                dialog->reject();
        }
    });
    poll->start(10);
}

void MakeChannel(const QString& name, int members, IpModeCode mode, const QString& central)
{
    CurrentChannel = ChannelRecord{};
    CurrentChannel.Name = name;
    CurrentChannel.GlobalIpMask = MakeIp(255, 255, 255, 0);
    CurrentChannel.IpMode = static_cast<std::uint8_t>(mode);
    CurrentChannel.MulticastIp = MakeIp(224, 0, 1, 16);
    CurrentChannel.CentralMember = central;
    CurrentChannel.MemberCount = static_cast<std::int16_t>(members);
    // Members are indexed from 1; for member n the host is 10.0.0.n and the last MAC byte is n.
    for (int n = 1; n <= members; ++n) {
        MemberRecord& m = CurrentChannel.Members[n];
        m.Name = QStringLiteral("M%1").arg(n);
        m.HostIp = MakeIp(10, 0, 0, static_cast<std::uint8_t>(n));
        m.SubnetMask = CurrentChannel.GlobalIpMask;
        m.Gateway = MakeIp(10, 0, 0, 254);
        // With central "M2" and four members the targets are {1, 0, 1, 1}; with no central site
        // every member gets 0.
        m.Targets = central == NoCentralMember || m.Name == central ? 0 : 1;
        m.MacRefresh = 30;
        m.Mac = MakeMac(0x00, 0x0A, 0x9E, 0x85, 0x12, static_cast<std::uint8_t>(n));
        m.DownLoaded = static_cast<std::int16_t>(SyncStatusCode::InSync);
        m.RowBits = RowBit::WholeRow;
    }
    CurrentChannel.ChangeBits = ChangeBit::AllChannelWide;
}

void MainWindowFixture::SetUp()
{
    ASSERT_TRUE(temp_.isValid());
    // The old value is kept so TearDown can restore it for tests that run later.
    previousRegistry_ = qgetenv("KESTRA_FIN_REGISTRY");
    qputenv("KESTRA_FIN_REGISTRY", (temp_.path() + QStringLiteral("/registry")).toLocal8Bit());
    project_ = temp_.path() + QStringLiteral("/project");
    QDir().mkpath(project_);
    SetPictureFolder(SourceDir() + QStringLiteral("/resources"));
    CurrentChannel = ChannelRecord{};
    AppStartMode = 0;
    ManufactureMode = false;
    ViewBusy = false;
    ProjectDir = project_ + QLatin1Char('/');
    previousHook_ = fMainAlone::SetExitHook([this] { ++exits; });
    // A serial port for the COM port choice that the window loads unseen.
    kfreg::RegisterPort("/dev/pts/90", 1);
    previousCommEnd_ = fCommSelect::SetEndHook([] { ADD_FAILURE() << "the COM port choice ended the program"; });
}

void MainWindowFixture::TearDown()
{
    CurrentChannel.Changed = 0;  // no save question on the way out
    fMainAlone::unload();
    fLegend::unload();
    fSelectProjectDir::unload();
    FlushDeletes();
    fMainAlone::SetExitHook(previousHook_);
    fCommSelect::SetEndHook(previousCommEnd_);
    SetChannelView(nullptr);
    AppStartMode = 0;
    ManufactureMode = false;
    qputenv("KESTRA_FIN_REGISTRY", previousRegistry_);
}

void MainWindowFixture::writeChannel(const QString& name, int members, IpModeCode mode, const QString& central)
{
    // The copy keeps writing a file from changing the record the test is working on.
    const ChannelRecord keep = CurrentChannel;
    MakeChannel(name, members, mode, central);
    ASSERT_TRUE(SaveChannelFile(channelPath(name)));
    CurrentChannel = keep;
}

void MainWindowFixture::storeProjectDir()
{
    StoreDirPath(project_);
}

fMainAlone& MainWindowFixture::loadStandAlone()
{
    storeProjectDir();
    AppStartMode = 0;
    return fMainAlone::instance();
}

fMainAlone& MainWindowFixture::loadPlugIn()
{
    // Unlike loadStandAlone, this stores no project directory.
    AppStartMode = 1;
    return fMainAlone::instance();
}
