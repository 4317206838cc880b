#include "core/LNSPlugInAPI.h"

#include "core/Globals.h"
#include "core/LnsGlobals.h"
#include "core/PlugInCommands.h"
#include "core/PlugInErrors.h"
#include "core/PlugInWindow.h"
#include "core/Registration.h"
#include "core/WindowWork.h"
#include "platform/ui/Environment.h"

#include <cfenv>
#include <cmath>
#include <utility>

namespace {

std::function<void()> registerHook;

// The main window, created and loaded on first use.
PlugInWindow& Window()
{
    if (PlugInWindow* window = ThePlugInWindow())
        return *window;
    throw PlugInError(PlugInErrorCode::CannotModify, QStringLiteral("The plug-in window is not available"));
}

lns::ObjectServer& Server()
{
    if (ObjectServer == nullptr)
        throw lns::LnsError(static_cast<int>(lns::ErrorNumber::NotOpen), QStringLiteral("No object server"),
                            PlugInErrorSource);
    return *ObjectServer;
}

// Shows the hourglass while it lives.
class Hourglass {
public:
    Hourglass() { SetMousePointer(MousePointer::Hourglass); }
    ~Hourglass() { SetMousePointer(MousePointer::Default); }
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;
};

const QString MovedWhileMinimized = QStringLiteral("Plug-in can't be moved or sized while minimized or maximized");

bool FixedBorder(PlugInWindow::Border border)
{
    using B = PlugInWindow::Border;
    return border == B::FixedSingle || border == B::FixedDialog || border == B::FixedToolWindow;
}

// The sizing test of Height and Width: a fixed border cannot be sized at all.
void RequireSizable(const PlugInWindow& window)
{
    if (FixedBorder(window.BorderStyle()))
        throw PlugInError(PlugInErrorCode::ReadOnlyProperty);
}

// The moving and sizing test: only a window in its normal state moves or sizes.
void RequireNormalState(const PlugInWindow& window)
{
    if (window.WindowState() != PlugInWindow::State::Normal)
        throw PlugInError(PlugInErrorCode::CannotModify, MovedWhileMinimized);
}

// Pixels times the twips per pixel, in single precision.
double PixelsToTwipsSingle(std::int32_t pixels, float factor)
{
    return static_cast<float>(static_cast<float>(pixels) * factor);
}

[[noreturn]] void ReadOnly() { throw PlugInError(PlugInErrorCode::ReadOnlyProperty); }

}  // namespace

void DropLnsReferences()
{
    for (MemberRecord& member : CurrentChannel.Members)
        member.Device = {};
    ChannelLns = {};
    LnsSystem = {};
    LnsNetwork = {};
}

void SetRegisterHook(std::function<void()> hook) { registerHook = std::move(hook); }

std::int32_t TwipsToWholePixels(double twips, float twipsPerPixel)
{
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double pixels = std::nearbyint(twips / static_cast<double>(twipsPerPixel));
    std::fesetround(mode);
    return static_cast<std::int32_t>(pixels);
}

// ---- creation and release ----------------------------------------------------------------------

LNSPlugInAPI::LNSPlugInAPI()
{
    if (InstanceCount == 0) {
        InitCommandTable();
        ServerOpen = false;
        SystemOpen = false;
        ObjectServer = HostObjectServer();
    }
    ++InstanceCount;
}

void LNSPlugInAPI::Release()
{
    if (released_)
        return;
    released_ = true;
    --InstanceCount;
    PlugInWindow* window = ThePlugInWindow();
    if (window == nullptr)
        return;
    if (window->IsVisible() && !EndOnRelease)
        return;
    if (InstanceCount == 0)
        window->EndPlugIn();
}

// ---- commands ----------------------------------------------------------------------------------

void LNSPlugInAPI::SendCommand(std::int32_t Commandid, std::int16_t objectClassId, const QString& objectName)
{
    if (Commandid == 50) {
        // "Register": publish the component applications; no table row is consulted.
        if (registerHook)
            registerHook();
        DoEvents();
        return;
    }
    const Hourglass hourglass;
    bool known = false;
    int match = -1;
    for (int row = 0; row < PlugInCommandRows; ++row) {
        const PlugInCommand& command = PlugInCommands[static_cast<std::size_t>(row)];
        if (command.CommandId != Commandid)
            continue;
        known = true;
        if (command.ObjectType == objectClassId) {
            match = row;
            break;
        }
    }
    // No events run between here and the command's busy check: a user's click taken meanwhile
    // could open a box or begin work of the window, and the command would run under it.
    if (match < 0)
        throw PlugInError(known ? PlugInErrorCode::ObjectTypeNotSupported : PlugInErrorCode::CommandNotSupported);
    const int parts = ParseObjectPath(objectName);
    DispatchCommand(match, FindLnsObject(objectClassId), parts);
}

// ---- the network ---------------------------------------------------------------------------------

QString LNSPlugInAPI::networkName() const { return CurrentNetworkName; }

void LNSPlugInAPI::SetNetworkName(const QString& name)
{
    const Hourglass hourglass;
    if (name == CurrentNetworkName && SystemOpen)
        return;
    // Another network opened in the middle of the window's work, or while one of its boxes waits,
    // would be where that work looks next: the caller is told to try again, as for a command. The
    // network open now, opened again (by a new object after the last one went), changes nothing.
    if (WindowWork::Busy() && name != CurrentNetworkName)
        throw WindowBusyError();
    try {
        lns::ObjectServer& server = Server();
        // 3. The remote flag follows whether a remote network interface is named.
        const bool remote = !networkInterfaceName_.isEmpty();
        if (server.RemoteFlag() != remote) {
            if (server.IsOpen()) {
                server.Close();
                ServerOpen = false;
            }
            server.SetRemoteFlag(remote);
        }
        // 4.
        if (!ServerOpen) {
            if (server.IsOpen())
                server.Close();
            server.SetSingleUserMode(false);
            server.Open();
            ServerOpen = true;
        }
        // 5.
        if (remote)
            server.SetActiveRemoteNI(server.NetworkInterfaces().Item(networkInterfaceName_));
        // 6.
        LnsNetwork = server.Networks().Item(name);
        LnsNetwork.Open();
        CurrentNetworkName = LnsNetwork.Name();
        // 7.
        LnsSystem = LnsNetwork.Systems().Item(1);
        LnsSystem.Open();
        SystemOpen = true;
        LnsSystem.SystemCall(200);
        CustomHook(CurrentNetworkName);
    } catch (const std::exception&) {
        SystemOpen = false;
        CurrentNetworkName.clear();
        throw PlugInError(PlugInErrorCode::CannotModify, QStringLiteral("Cannot open the network ") + name);
    }
}

bool LNSPlugInAPI::Remote() const { return Server().RemoteFlag(); }

void LNSPlugInAPI::SetRemote(bool remote)
{
    lns::ObjectServer& server = Server();
    ServerOpen = server.IsOpen();
    if (ServerOpen)
        server.Close();
    server.SetRemoteFlag(remote);
    if (ServerOpen) {
        try {
            server.Open();
        } catch (const std::exception&) {
            ServerOpen = false;  // closed now: the next network open opens it again
            throw;
        }
    }
}

// ---- the window ----------------------------------------------------------------------------------

bool LNSPlugInAPI::Visible() const { return Window().IsVisible(); }

void LNSPlugInAPI::SetVisible(bool visible)
{
    // In the middle of its work, or while one of its boxes waits, the window stays shown: the
    // user takes part in that work (its boxes, its Status window), and a release that follows
    // must not find it hidden and end it.
    if (!visible && WindowWork::Busy())
        throw WindowBusyError();
    Window().SetVisible(visible);
}

std::int32_t LNSPlugInAPI::Height() const { return TwipsToWholePixels(Window().HeightTwips(), TwipsPerPixelY()); }

void LNSPlugInAPI::SetHeight(std::int32_t pixels)
{
    PlugInWindow& window = Window();
    RequireSizable(window);
    RequireNormalState(window);
    window.SetHeightTwips(PixelsToTwipsSingle(pixels, TwipsPerPixelY()));
}

std::int32_t LNSPlugInAPI::Width() const { return TwipsToWholePixels(Window().WidthTwips(), TwipsPerPixelX()); }

void LNSPlugInAPI::SetWidth(std::int32_t pixels)
{
    PlugInWindow& window = Window();
    RequireSizable(window);
    RequireNormalState(window);
    window.SetWidthTwips(PixelsToTwipsSingle(pixels, TwipsPerPixelX()));
}

std::int32_t LNSPlugInAPI::left() const { return TwipsToWholePixels(Window().LeftTwips(), TwipsPerPixelX()); }

void LNSPlugInAPI::SetLeft(std::int32_t pixels)
{
    PlugInWindow& window = Window();
    RequireNormalState(window);
    window.SetLeftTwips(PixelsToTwipsSingle(pixels, TwipsPerPixelX()));
}

std::int32_t LNSPlugInAPI::Top() const { return TwipsToWholePixels(Window().TopTwips(), TwipsPerPixelY()); }

void LNSPlugInAPI::SetTop(std::int32_t pixels)
{
    PlugInWindow& window = Window();
    RequireNormalState(window);
    window.SetTopTwips(PixelsToTwipsSingle(pixels, TwipsPerPixelY()));
}

bool LNSPlugInAPI::Minimized() const { return Window().WindowState() == PlugInWindow::State::Minimized; }

void LNSPlugInAPI::SetMinimized(bool minimized)
{
    PlugInWindow& window = Window();
    try {
        window.SetWindowState(minimized ? PlugInWindow::State::Minimized : PlugInWindow::State::Normal);
    } catch (const std::exception&) {
        // The state is applied as far as the window allows.
    }
    if (!window.IsVisible())
        throw PlugInError(PlugInErrorCode::CannotModify,
                          QStringLiteral("Can not modify the minimzed property when invisble. The property will be "
                                         "applied the next time the plug-in is made visible"));
}

// ---- read-only properties --------------------------------------------------------------------------

QString LNSPlugInAPI::ManufacturerID() const { return QStringLiteral("0"); }
void LNSPlugInAPI::SetManufacturerID(const QString&) { ReadOnly(); }
QString LNSPlugInAPI::ManufacturerName() const { return QStringLiteral("Oru Products"); }
void LNSPlugInAPI::SetManufacturerName(const QString&) { ReadOnly(); }
QString LNSPlugInAPI::LcaVersion() const { return PlugInLcaVersion; }
void LNSPlugInAPI::SetLcaVersion(const QString&) { ReadOnly(); }
QString LNSPlugInAPI::Version() const { return PlugInVersion; }
void LNSPlugInAPI::SetVersion(const QString&) { ReadOnly(); }
QString LNSPlugInAPI::Name() const { return PlugInName; }
void LNSPlugInAPI::SetName(const QString&) { ReadOnly(); }
