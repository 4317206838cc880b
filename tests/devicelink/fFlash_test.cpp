// The flash-loader window: choosing the load script and the port, binding the library, the
// library's message boxes shown on the GUI thread, and whole loads against the simulated unit.

#include "devicelink/PyrolinkBinding.h"
#include "core/LNSPlugInAPI.h"
#include "devicelink/fDllStatus.h"
#include "devicelink/fDownload.h"
#include "devicelink/fFlash.h"
#include "devicelink/SyncPictures.h"
#include "core/ChannelFile.h"
#include "core/ChannelView.h"
#include "core/Globals.h"
#include "editor/fMainAlone.h"
#include "editor/fSelectProjectDir.h"
#include "platform/ui/FlexGrid.h"
#include "platform/ui/Environment.h"
#include "platform/ui/MsgBox.h"
#include "tests/editor/LnsNetworkFixture.h"
#include "tests/editor/MainWindowFixture.h"
#include "tests/support/ScopedRegistry.h"
#include "tests/support/TestPaths.h"

#include "core/CRegistry.h"
#include "platform/registry/Registry.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>


namespace {

const QString PlugInKey = QStringLiteral("SOFTWARE\\LonWorks\\LCA\\Plug-Ins\\Kestra_Fin");

class FlashWindowTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        fFlash::unload();
        fDllStatus::unload();
        SetPyrolinkLibraryFile({});
    }

    // A load script the file dialog can offer.
    QString makeScript(const QString& name)
    {
        const QString path = scratch.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("end\r");
        return path;
    }

    ScopedRegistry registry;
    QTemporaryDir scratch;
    MsgBoxResponder responder;
};

// Answers the next file dialog of fFlash once it shows: picks path, or cancels when path is empty.
void AnswerFileDialog(const QString& path)
{
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, path] {
        auto* dialog = fFlash::instance().FlashFileDialog();
        if (!dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        // The dialog leaves a file name box that has the focus alone, as a person types there.
        if (QWidget* typing = dialog->focusWidget())
            typing->clearFocus();
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept();  // as the Open button does
    });
    timer->start();
}

TEST_F(FlashWindowTest, CancelledFileChoiceLeavesTheWindowUnshownAndUnchanged)
{
    fFlash& flash = fFlash::instance();
    flash.FlashName()->setText(QStringLiteral("earlier.ldr"));
    flash.ComPortCombo()->addItem(QStringLiteral("COM9:"));

    AnswerFileDialog({});
    EXPECT_EQ(flash.Form_Setup(), 0);

    EXPECT_FALSE(flash.isVisible());
    EXPECT_EQ(flash.FlashName()->text(), QStringLiteral("earlier.ldr"));
    EXPECT_TRUE(flash.loadPath().isEmpty());
    ASSERT_EQ(flash.ComPortCombo()->count(), 1);
    EXPECT_EQ(flash.ComPortCombo()->currentText(), QStringLiteral("COM9:"));
    EXPECT_TRUE(responder.boxes().isEmpty());
}

// The chosen script becomes the load path and the text of FlashName; the port list holds the
// registry's serial ports with ":" in registry order, the stored choice selected, else the first.
TEST_F(FlashWindowTest, ChosenScriptAndPortListWithTheStoredChoice)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, int>> ports;  // device, COM number, in registry order
        QString stored;
        QStringList list;
        QString selected;
    };
    const Case cases[] = {
        {"only COM3, COM1: stored", {{"/dev/pts/71", 3}}, QStringLiteral("COM1:"), {QStringLiteral("COM3:")},
         QStringLiteral("COM3:")},
        {"stored choice present", {{"/dev/pts/71", 1}, {"/dev/pts/72", 12}, {"/dev/pts/73", 2}},
         QStringLiteral("COM12:"), {QStringLiteral("COM1:"), QStringLiteral("COM12:"), QStringLiteral("COM2:")},
         QStringLiteral("COM12:")},
        {"nothing stored", {{"/dev/pts/72", 5}, {"/dev/pts/71", 4}}, QString(),
         {QStringLiteral("COM5:"), QStringLiteral("COM4:")}, QStringLiteral("COM5:")},
        {"choice stored without colon", {{"/dev/pts/71", 1}, {"/dev/pts/72", 2}}, QStringLiteral("COM2"),
         {QStringLiteral("COM1:"), QStringLiteral("COM2:")}, QStringLiteral("COM1:")},
        {"no ports", {}, QStringLiteral("COM1:"), {}, QString()},
    };
    const QString script = makeScript(QStringLiteral("unit.ldr"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRegistry().DeleteMachineKey(QStringLiteral("HARDWARE\\DEVICEMAP\\SERIALCOMM"));  // the last case's ports
        for (const auto& [device, number] : c.ports)
            ASSERT_EQ(kfreg::RegisterPort(device, number), kfreg::Status::Ok);
        CRegistry().SetMachineSetting(PlugInKey, QStringLiteral("ComPort"), c.stored);

        fFlash& flash = fFlash::instance();
        AnswerFileDialog(script);
        ASSERT_EQ(flash.Form_Setup(), 1);

        EXPECT_EQ(flash.loadPath(), script);
        EXPECT_EQ(flash.FlashName()->text(), script);
        QStringList list;
        for (int i = 0; i < flash.ComPortCombo()->count(); ++i)
            list << flash.ComPortCombo()->itemText(i);
        EXPECT_EQ(list, c.list);
        EXPECT_EQ(flash.ComPortCombo()->currentText(), c.selected);
        EXPECT_TRUE(responder.boxes().isEmpty());
    }
}

// "Flash Loader" of the main window's File menu shows the window once a script was chosen.
TEST_F(FlashWindowTest, MainWindowMenuShowsTheWindowAfterTheScriptChoice)
{
    ASSERT_EQ(kfreg::RegisterPort("/dev/pts/71", 1), kfreg::Status::Ok);
    const auto previousExit = fMainAlone::SetExitHook([] {});
    AppStartMode = 1;  // plug-in mode: the window loads hidden and opens no project directory
    QAction* menu = fMainAlone::instance().findChild<QAction*>(QStringLiteral("MenuFlash"));
    ASSERT_NE(menu, nullptr);

    AnswerFileDialog({});
    menu->trigger();
    EXPECT_FALSE(fFlash::instance().isVisible());

    AnswerFileDialog(makeScript(QStringLiteral("unit.ldr")));
    menu->trigger();
    EXPECT_TRUE(fFlash::instance().isVisible());
    EXPECT_EQ(fFlash::instance().ComPortCombo()->currentText(), QStringLiteral("COM1:"));

    fMainAlone::unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fMainAlone::SetExitHook(previousExit);
    AppStartMode = 0;
}

TEST_F(FlashWindowTest, FileDialogOffersLoadScripts)
{
    const QFileDialog* dialog = fFlash::instance().FlashFileDialog();
    EXPECT_EQ(dialog->objectName(), QStringLiteral("FlashFileDialog"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("File to Flash Load"));
    EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("Flash Files (*.LDR)")});
    EXPECT_EQ(fFlash::instance().windowTitle(), QStringLiteral("Flash Update Loader"));
}

// A missing library or function: the binding's error box, no status window, no load, and the
// button usable again.
TEST_F(FlashWindowTest, MissingLibraryOrFunctionIsReportedAndTheWindowStaysUsable)
{
    const QString qtCore = QLibraryInfo::path(QLibraryInfo::LibrariesPath) + QStringLiteral("/libQt6Core.so.6");
    ASSERT_TRUE(QFileInfo::exists(qtCore)) << qPrintable(qtCore);
    struct Case {
        QString file;
        QString named;  // what the box must name
    };
    const Case cases[] = {
        {scratch.filePath(QStringLiteral("nowhere/libpyrolink.so")), QStringLiteral("libpyrolink.so")},
        {qtCore, QStringLiteral("InitCom")},  // a library, but not one with the loader's functions
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.file));
        responder.clear();
        SetPyrolinkLibraryFile(c.file);
        fFlash& flash = fFlash::instance();
        QTest::mouseClick(flash.FlashButton(), Qt::LeftButton);

        ASSERT_EQ(responder.boxes().size(), 1);
        EXPECT_EQ(responder.boxes().front().title, QStringLiteral("Error"));
        EXPECT_TRUE(responder.boxes().front().text.contains(c.named)) << qPrintable(responder.boxes().front().text);
        EXPECT_EQ(responder.boxes().front().owner, &flash);
        EXPECT_EQ(responder.beeps(), 1);
        EXPECT_FALSE(fDllStatus::isLoaded());
        EXPECT_TRUE(flash.FlashButton()->isEnabled());
        EXPECT_EQ(BindPyrolink(), nullptr);
    }
}

// ---- Whole loads into the simulated unit ----

constexpr int UnitCom = 7;
constexpr std::uint32_t FlashSize = 0x80000;
constexpr std::uint32_t ImageAddress = 0x10000;

// The simulated unit on a pseudo-terminal registered as COM7, running until the object ends.
class SimulatedUnit {
public:
    explicit SimulatedUnit(QStringList arguments)
    {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(ProgramDir() + QStringLiteral("/unitsim"),
                       arguments << QStringLiteral("--register-com") << QString::number(UnitCom));
        if (!process_.waitForStarted(10000))
            return;
        while (!process_.canReadLine())  // its first line names the terminal
            if (!process_.waitForReadyRead(10000))
                return;
        port_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
    }
    ~SimulatedUnit() { stop(); }

    bool started() const { return !port_.isEmpty(); }
    QString error() const { return process_.program() + QStringLiteral(": ") + process_.errorString(); }

    // Ends the simulator; it writes its flash dump as it goes.
    void stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }

private:
    QProcess process_;
    QString port_;
};

// What the status window showed while a load ran, sampled as a person would see it.
struct LoadWatch {
    QStringList texts;           // each text of DllMes, in order
    QList<int> progress;         // each value of the progress bar, in order
    bool buttonEverEnabled = false;  // FlashButton usable while the status window was there
    int statusWindowShows = 0;
};

class FlashLoadTest : public FlashWindowTest {
protected:
    QString file(const QString& name) const { return scratch.filePath(name); }

    void SetUp() override
    {
        FlashWindowTest::SetUp();
        // Flash programmed before: the load must erase it.
        writeBytes(file(QStringLiteral("flash-before.bin")), QByteArray(FlashSize, '\0'));
        CRegistry().SetMachineSetting(PlugInKey, QStringLiteral("ComPort"), QStringLiteral("COM%1:").arg(UnitCom));
    }

    static void writeBytes(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    static QByteArray readBytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // An S-record file of image at ImageAddress, made by srec_cat.
    QString makeSRecordFile(const QByteArray& image)
    {
        const QString binary = file(QStringLiteral("firmware.bin"));
        const QString out = file(QStringLiteral("Firmware.s28"));
        writeBytes(binary, image);
        QProcess srecCat;
        srecCat.start(QStringLiteral("srec_cat"),
                      {binary, QStringLiteral("-binary"), QStringLiteral("-offset"), QString::number(ImageAddress),
                       QStringLiteral("-o"), out, QStringLiteral("-motorola"), QStringLiteral("-address-length=3")});
        EXPECT_TRUE(srecCat.waitForFinished(30000));
        EXPECT_EQ(srecCat.exitCode(), 0) << srecCat.readAllStandardError().toStdString();
        return out;
    }

    QString makeLoadScript(const QStringList& lines)
    {
        const QString path = file(QStringLiteral("Unit.ldr"));
        QByteArray text;
        for (const QString& line : lines)
            text += line.toLocal8Bit() + '\r';
        writeBytes(path, text);
        return path;
    }

    // A load script that erases the flash and programs `image` (128 KiB): long enough for the test
    // to act while it runs.
    QString makeLongLoadScript(const QByteArray& image)
    {
        const QString srecords = makeSRecordFile(image);
        return makeLoadScript({QStringLiteral("eraseflash"), QStringLiteral("fsr16 %1 10000 30000 10000").arg(srecords),
                               QStringLiteral("end")});
    }

    QStringList simulatorArguments() const
    {
        return {QStringLiteral("--flash-size"), QString::number(FlashSize), QStringLiteral("--flash-width"),
                QStringLiteral("2"), QStringLiteral("--flash-image"), file(QStringLiteral("flash-before.bin")),
                QStringLiteral("--flash-dump"), file(QStringLiteral("flash.bin")), QStringLiteral("--eeprom"),
                file(QStringLiteral("eeprom.bin"))};
    }

    static QByteArray randomImage(int size)
    {
        QByteArray image(size, '\0');
        for (auto& c : image)
            c = static_cast<char>(QRandomGenerator::global()->bounded(256));
        return image;
    }

    // Prepares fFlash on script and clicks Flash Load; the load runs inside the click. onSample
    // runs on every sample of the status window (the status window is loaded then).
    LoadWatch runLoad(const QString& script, const std::function<void(LoadWatch&)>& onSample = {})
    {
        fFlash& flash = fFlash::instance();
        AnswerFileDialog(script);
        EXPECT_EQ(flash.Form_Setup(), 1);
        flash.show();
        EXPECT_EQ(flash.ComPortCombo()->currentText(), QStringLiteral("COM%1:").arg(UnitCom));

        LoadWatch watch;
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            if (!fDllStatus::isLoaded())
                return;
            fDllStatus& status = fDllStatus::instance();
            watch.statusWindowShows += status.isVisible() ? 1 : 0;
            watch.buttonEverEnabled |= flash.FlashButton()->isEnabled();
            const QString text = status.DllMes()->text();
            if (!text.isEmpty() && (watch.texts.isEmpty() || watch.texts.back() != text))
                watch.texts << text;
            const int value = status.ProgressBar1()->value();
            if (watch.progress.isEmpty() || watch.progress.back() != value)
                watch.progress << value;
            if (onSample)
                onSample(watch);
        });
        sampler.start(5);
        QTest::mouseClick(flash.FlashButton(), Qt::LeftButton);
        return watch;
    }
};

// The whole load: the unit switched to its boot loader, its flash erased and programmed from the
// S-record file; the status window follows the library, the library's box says how it ended.
TEST_F(FlashLoadTest, LoadsTheImageIntoTheUnitsFlash)
{
    const QByteArray image = randomImage(0x2000);
    const QString srecords = makeSRecordFile(image);
    const QString script = makeLoadScript({QStringLiteral("setloader"), QStringLiteral("eraseflash"),
                                           QStringLiteral("fsr16 %1 10000 12000 10000").arg(srecords),
                                           QStringLiteral("reboot"), QStringLiteral("end")});
    SimulatedUnit unit(simulatorArguments());
    ASSERT_TRUE(unit.started()) << qPrintable(unit.error());

    bool pictured = false;
    const LoadWatch watch = runLoad(script, [&](LoadWatch& seen) {
        // A picture of both windows part-way, for a person to look at.
        if (!pictured && !seen.progress.isEmpty() && seen.progress.back() > 0) {
            pictured = true;
            const QString dir = ArtefactDir(QStringLiteral("flash-loader"));
            fFlash::instance().grab().save(dir + QStringLiteral("/fFlash.png"));
            fDllStatus::instance().grab().save(dir + QStringLiteral("/fDllStatus.png"));
        }
    });
    unit.stop();

    ASSERT_EQ(responder.boxes().size(), 1);
    EXPECT_EQ(responder.boxes().front().title, QStringLiteral("Status"));
    EXPECT_EQ(responder.boxes().front().text, QStringLiteral("Update Complete"));
    EXPECT_EQ(responder.boxes().front().owner, &fFlash::instance());

    EXPECT_GT(watch.statusWindowShows, 0);
    EXPECT_FALSE(watch.buttonEverEnabled);
    EXPECT_TRUE(watch.texts.contains(QStringLiteral("Processing Files"))) << qPrintable(watch.texts.join('|'));
    EXPECT_TRUE(watch.texts.contains(QStringLiteral("Erasing Flash Memory"))) << qPrintable(watch.texts.join('|'));
    EXPECT_TRUE(watch.texts.contains(QStringLiteral("Programing file ") + srecords.toLower()))
        << qPrintable(watch.texts.join('|'));
    EXPECT_TRUE(std::any_of(watch.progress.begin(), watch.progress.end(), [](int p) { return p > 0 && p < 100; }))
        << "progress never shown part-way";

    EXPECT_FALSE(fDllStatus::isLoaded());
    EXPECT_TRUE(fFlash::instance().FlashButton()->isEnabled());

    QByteArray expected(FlashSize, '\xFF');
    expected.replace(ImageAddress, image.size(), image);
    const QByteArray flash = readBytes(file(QStringLiteral("flash.bin")));
    ASSERT_EQ(flash.size(), expected.size());
    EXPECT_TRUE(flash == expected) << "the unit's flash does not hold the image";
}

// Cancel while the image is programmed, or at once after the start (before the library's worker
// has begun): the library ends the load with its box, then the status window closes; the rest of
// the image never reaches the flash.
TEST_F(FlashLoadTest, CancelEndsTheLoadWithUserForcedTermination)
{
    const QByteArray image = randomImage(0x20000);
    const QString script = makeLongLoadScript(image);
    for (const int cancelAtProgress : {10, -1}) {  // -1: at the first look at the status window
        SCOPED_TRACE(cancelAtProgress);
        responder.clear();
        SimulatedUnit unit(simulatorArguments() << QStringLiteral("--start-in-bootloader"));
        ASSERT_TRUE(unit.started()) << qPrintable(unit.error());

        bool cancelled = false;
        runLoad(script, [&](LoadWatch& watch) {
            const int progress = watch.progress.isEmpty() ? 0 : watch.progress.back();
            if (!cancelled && progress >= cancelAtProgress) {
                cancelled = true;
                QTest::mouseClick(fDllStatus::instance().findChild<QPushButton*>(QStringLiteral("CancelDll")),
                                  Qt::LeftButton);
            }
        });
        unit.stop();

        ASSERT_TRUE(cancelled);
        ASSERT_EQ(responder.boxes().size(), 1);
        EXPECT_EQ(responder.boxes().front().title, QStringLiteral("Error"));
        EXPECT_EQ(responder.boxes().front().text, QStringLiteral("User Forced Termination"));
        EXPECT_EQ(responder.boxes().front().owner, &fFlash::instance());
        EXPECT_FALSE(fDllStatus::isLoaded());
        EXPECT_TRUE(fFlash::instance().FlashButton()->isEnabled());
        const QByteArray flash = readBytes(file(QStringLiteral("flash.bin")));
        ASSERT_EQ(flash.size(), static_cast<qsizetype>(FlashSize));
        EXPECT_NE(flash.mid(0x2FF00, 0x100), image.right(0x100));
    }
}

// The window unloaded while its load runs (the program ending): it is hidden at once and goes
// once the library has ended the load and the port is closed.
TEST_F(FlashLoadTest, UnloadDuringALoadWaitsForTheLoadToEnd)
{
    const QString script = makeLongLoadScript(randomImage(0x20000));
    SimulatedUnit unit(simulatorArguments() << QStringLiteral("--start-in-bootloader"));
    ASSERT_TRUE(unit.started()) << qPrintable(unit.error());

    bool unloaded = false;
    bool cancelled = false;
    runLoad(script, [&](LoadWatch& watch) {
        if (!unloaded) {
            unloaded = true;
            fFlash::unload();
            EXPECT_TRUE(fFlash::isLoaded());
            EXPECT_FALSE(fFlash::instance().isVisible());
        }
        if (!cancelled && !watch.progress.isEmpty() && watch.progress.back() >= 10) {
            cancelled = true;
            fDllStatus::instance().findChild<QPushButton*>(QStringLiteral("CancelDll"))->click();
        }
    });

    ASSERT_TRUE(unloaded && cancelled);
    EXPECT_FALSE(fFlash::isLoaded());
    EXPECT_FALSE(fDllStatus::isLoaded());
    ASSERT_EQ(responder.boxes().size(), 1);
    EXPECT_EQ(responder.boxes().front().text, QStringLiteral("User Forced Termination"));
}

// File > Exit and the close box of the main window while a load runs: each refused with a box
// saying to let the load finish or cancel it, so that no process goes on with nothing on screen;
// the LNS application's hiding of the window is refused too, and its release leaves the window
// to the user. Once the load has ended (cancelled here) the window closes and the program ends.
TEST_F(FlashLoadTest, ExitDuringALoadIsRefusedUntilTheLoadHasEnded)
{
    const QString script = makeLongLoadScript(randomImage(0x20000));
    SimulatedUnit unit(simulatorArguments() << QStringLiteral("--start-in-bootloader"));
    ASSERT_TRUE(unit.started()) << qPrintable(unit.error());
    int exits = 0;
    const auto previousExit = fMainAlone::SetExitHook([&exits] { ++exits; });
    AppStartMode = 1;  // plug-in mode: the window loads without a project directory
    MainWindowAsPlugIn host;
    SetPlugInWindowHost([&host]() -> PlugInWindow& { return host; });
    fMainAlone& w = fMainAlone::instance();
    w.show();
    const auto plugIn = std::make_unique<LNSPlugInAPI>();

    bool closed = false;
    bool cancelled = false;
    int hidingError = -1;
    runLoad(script, [&](LoadWatch& watch) {
        if (!closed) {
            closed = true;
            w.menuAction("MenuExit")->trigger();
            w.close();
            hidingError = ErrorOf([&] { plugIn->SetVisible(false); });
            plugIn->Release();
        }
        if (!cancelled && !watch.progress.isEmpty() && watch.progress.back() >= 10) {
            cancelled = true;
            fDllStatus::instance().findChild<QPushButton*>(QStringLiteral("CancelDll"))->click();
        }
    });
    ASSERT_TRUE(closed && cancelled);
    QStringList refusals;
    for (const MsgBoxRecord& box : responder.boxes())
        if (box.title == QStringLiteral("Flash Load Running"))
            refusals << box.text;
    EXPECT_EQ(refusals, QStringList(2, QStringLiteral("A flash load is running. Let it finish, or cancel it, then close the window.")));
    EXPECT_EQ(hidingError, 20006);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(exits, 0);
    ASSERT_TRUE(fMainAlone::isLoaded());
    EXPECT_TRUE(w.isVisible());

    EXPECT_TRUE(w.close());
    EXPECT_EQ(exits, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetPlugInWindowHost({});
    fMainAlone::SetExitHook(previousExit);
    AppStartMode = 0;
}

// A download asked for from the main window while a load runs: the download is refused with a box
// that says a flash load runs; it asks nothing and opens no port (the main window's port is the
// one the load uses), and the load ends as it would have.
TEST_F(FlashLoadTest, ADownloadDuringALoadIsRefusedAndTheLoadCompletes)
{
    const QByteArray image = randomImage(0x2000);
    const QString script = makeLoadScript({QStringLiteral("eraseflash"),
                                           QStringLiteral("fsr16 %1 10000 12000 10000").arg(makeSRecordFile(image)),
                                           QStringLiteral("end")});
    SimulatedUnit unit(simulatorArguments() << QStringLiteral("--start-in-bootloader"));
    ASSERT_TRUE(unit.started()) << qPrintable(unit.error());

    // The main window, stand-alone, on a project folder holding channel North.
    const QString project = file(QStringLiteral("project"));
    ASSERT_TRUE(QDir().mkpath(project));
    MakeChannel(QStringLiteral("North"), 2, IpModeCode::UnicastReplicated, NoCentralMember);
    ASSERT_TRUE(SaveChannelFile(project + QStringLiteral("/North.uxp")));
    CurrentChannel = ChannelRecord{};
    StoreDirPath(project);
    SetPictureFolder(SourceDir() + QStringLiteral("/resources"));
    const auto previousExit = fMainAlone::SetExitHook([] {});
    AppStartMode = 0;
    fMainAlone& w = fMainAlone::instance();
    w.show();
    ASSERT_EQ(CurrentChannel.Name, QStringLiteral("North"));
    ASSERT_EQ(ComPortNumber, UnitCom);
    // Should the download start nonetheless, its first box is cancelled.
    responder.answer(MsgResult::Cancel);

    bool tried = false;
    runLoad(script, [&](LoadWatch&) {
        if (tried)
            return;
        tried = true;
        // A double click on member 1's name, then Load.
        FlexGrid& grid = *w.fg();
        const QPoint name = grid.viewport()->mapFrom(&grid, grid.CellRect(1, 0).center());
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, name);
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, name);
        ASSERT_NE(fDownload::loaded(), nullptr);
        QTest::mouseClick(fDownload::loaded()->GoButton(), Qt::LeftButton);
    });
    unit.stop();

    ASSERT_TRUE(tried);
    QStringList titles;
    for (const MsgBoxRecord& box : responder.boxes())
        titles << box.title + QStringLiteral(": ") + box.text;
    EXPECT_EQ(titles, QStringList({QStringLiteral("Flash Load Running: A flash load is running. Let it finish, or cancel it, and try again."),
                                   QStringLiteral("Status: Update Complete")}));
    QByteArray expected(FlashSize, '\xFF');
    expected.replace(ImageAddress, image.size(), image);
    EXPECT_TRUE(readBytes(file(QStringLiteral("flash.bin"))) == expected) << "the unit's flash does not hold the image";

    fDownload::unload();
    CurrentChannel.Changed = 0;
    fMainAlone::unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fSelectProjectDir::unload();
    SetChannelView(nullptr);
    fMainAlone::SetExitHook(previousExit);
}

// A port that does not open: the library's box, no load, the status window closed again.
TEST_F(FlashLoadTest, PortThatDoesNotOpenEndsBeforeTheLoad)
{
    ASSERT_EQ(kfreg::RegisterPort(file(QStringLiteral("no-such-terminal")).toStdString(), UnitCom), kfreg::Status::Ok);
    const LoadWatch watch = runLoad(makeLoadScript({QStringLiteral("end")}));

    ASSERT_EQ(responder.boxes().size(), 1);
    EXPECT_EQ(responder.boxes().front().title, QStringLiteral("Error"));
    EXPECT_EQ(responder.boxes().front().text, QStringLiteral("Unable to open port COM%1:").arg(UnitCom));
    EXPECT_FALSE(fDllStatus::isLoaded());
    EXPECT_TRUE(fFlash::instance().FlashButton()->isEnabled());
    EXPECT_FALSE(watch.texts.contains(QStringLiteral("Processing Files")));
}

}  // namespace
