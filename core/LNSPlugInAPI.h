#pragma once
// The plug-in class through which an LNS application drives Kestra_Fin: it opens a network by
// setting the network name, sends commands ("Configure" of a channel, a device or a LonMark
// object; "Register"), and shows, hides, moves and sizes the main window. Sizes and positions
// are exchanged in pixels, while the window keeps them in twips.
//
// Every member that fails throws lns::LnsError carrying number, source and description: the
// plug-in's own errors 20002 to 20006 with the source "Kestra_Fin", or an LNS error passed on.
// The process-wide state (object server, network, system, object count) is in LnsGlobals.h.

#include <QString>

#include <cstdint>
#include <functional>

class LNSPlugInAPI {
public:
    // Creation: the first object of the process (or the first after all were released) fills
    // the command table and takes the object server from its host window.
    LNSPlugInAPI();
    // Only the object goes: the release steps run in Release(), which the LNS application calls
    // (or the server for a client that left); a process that ends takes its objects along.
    ~LNSPlugInAPI() = default;
    LNSPlugInAPI(const LNSPlugInAPI&) = delete;
    LNSPlugInAPI& operator=(const LNSPlugInAPI&) = delete;

    // The LNS application lets go of the object. With the last object gone, ends the program
    // (EndPlugIn) unless the main window is visible and EndOnRelease is clear. Runs once.
    void Release();
    bool IsReleased() const { return released_; }

    void SendCommand(std::int32_t Commandid, std::int16_t objectClassId, const QString& objectName);

    bool Visible() const;
    void SetVisible(bool visible);
    QString networkName() const;
    void SetNetworkName(const QString& name);
    QString NetworkInterfaceName() const { return networkInterfaceName_; }
    void SetNetworkInterfaceName(const QString& name) { networkInterfaceName_ = name; }
    bool Remote() const;
    void SetRemote(bool remote);
    std::int32_t Height() const;
    void SetHeight(std::int32_t pixels);
    std::int32_t Width() const;
    void SetWidth(std::int32_t pixels);
    std::int32_t left() const;
    void SetLeft(std::int32_t pixels);
    bool Minimized() const;
    void SetMinimized(bool minimized);
    QString ManufacturerID() const;
    void SetManufacturerID(const QString& value);
    QString ManufacturerName() const;
    void SetManufacturerName(const QString& value);
    QString LcaVersion() const;
    void SetLcaVersion(const QString& value);
    QString Version() const;
    void SetVersion(const QString& value);
    std::int32_t Top() const;
    void SetTop(std::int32_t pixels);
    QString Name() const;
    void SetName(const QString& value);

private:
    QString networkInterfaceName_;
    bool released_ = false;
};

// Lets go of every LNS handle the program holds (the members' devices, the system, the
// network) without closing anything; the program's end does this while the database layer
// still exists.
void DropLnsReferences();

// What "Register" (command 50) runs: the registration of the component applications. Empty
// until the program wires it.
void SetRegisterHook(std::function<void()> hook);

// A window measure in twips as whole pixels: divided by the twips per pixel and rounded to the
// nearest integer, halves to even.
std::int32_t TwipsToWholePixels(double twips, float twipsPerPixel);
