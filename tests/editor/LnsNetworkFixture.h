#pragma once
// The main window in plug-in mode on an LNS network of the test's own (lnsctl's JSON form): the
// network opened as the plug-in opens it, the routers' service-pin messages routed to the router
// map, and helpers to describe units, routers and to read the network back.

#include "tests/editor/MainWindowFixture.h"
#include "tests/support/TestNetwork.h"

#include "core/PlugInWindow.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>

#include <functional>
#include <memory>

// Of the address-control test support: keys typed into the focus widget, a combo entry picked
// with the mouse.
void TypeKeys(const QString& script);
void PickWithMouse(QComboBox* combo, int index);
// The user types `keys` into a member's cell of the window's grid: the first key opens the
// cell's editor.
void TypeIntoCell(fMainAlone& w, int row, int col, const QString& keys);

// A commissioned (or not) Hov unit on a channel; its Neuron ID is made from the MAC.
QJsonObject Unit(const QString& name, const QString& mac, bool commissioned = true, const QString& channel = "Hall");
// A router between two channels held by a unit; the far side's Neuron ID is the near one's + "F".
QJsonObject Router(const QString& name, const QString& near, const QString& far, const QString& nearId,
                   const QString& unit, int flags = 4, const QJsonArray& subsystems = {"Sub"});
// A network "Test": the interface on "Backbone", the given channels, subsystems "Sub" and
// "Uninstalled".
QJsonObject Network(QJsonArray devices, QJsonArray routers = {},
                    QJsonArray channels = {"Backbone", "Hall", "Far", "Empty"});

// A full channel: "Hall" holds 96 commissioned units U1 to U96, each holding a router of its own
// (Rn held by Un, near Neuron ID "0A" and n in ten digits). Star: R1 joins "Backbone" to Hall,
// every other Rn joins Hall to a floor channel "Floor n" of its own. Parallel: every router joins
// "Backbone" to Hall.
enum class RouterLayout { Star, Parallel };
QJsonObject FullChannel(RouterLayout layout);

// Channel "Wing" in unicast mode with W2 as its central site. W2 is read whole. W1, not
// commissioned, holds a host address that is none in its parameters record (W1Records), so that
// its load stops at its first value; its properties hold the configuration it gets when it is.
extern const QJsonObject W1Records;
QJsonObject WingNetwork();
// Wing with W1 as its central site and a third unit W3, read whole and not commissioned, whose
// target rule is `w3Targets` ("1" Central Site, "0" All in Channel); its properties hold the
// target list ["10.0.0.9", "10.0.0.2"].
QJsonObject WingCentralW1(const QString& w3Targets);

// The records of the channel or device `name` in a dump ("channels" or "devices").
QJsonObject Records(const QJsonObject& dump, const QString& kind, const QString& name);
// The device `name` of a dump.
QJsonObject DumpedDevice(const QJsonObject& dump, const QString& name);
QStringList Texts(const QJsonValue& v);

// The number of the LNS or plug-in error a call raises; 0 when it raises none.
int ErrorOf(const std::function<void()>& call);

// The main window as the plug-in class reaches it: shown and hidden by the LNS application, ended
// when it lets go.
class MainWindowAsPlugIn : public PlugInWindow {
public:
    bool IsVisible() const override { return fMainAlone::isLoaded() && fMainAlone::instance().isVisible(); }
    void SetVisible(bool visible) override { fMainAlone::instance().setVisible(visible); }
    Border BorderStyle() const override { return Border::Sizable; }
    State WindowState() const override { return State::Normal; }
    void SetWindowState(State) override {}
    double LeftTwips() const override { return 0; }
    double TopTwips() const override { return 0; }
    double WidthTwips() const override { return 0; }
    double HeightTwips() const override { return 0; }
    void SetLeftTwips(double) override {}
    void SetTopTwips(double) override {}
    void SetWidthTwips(double) override {}
    void SetHeightTwips(double) override {}
    void EndPlugIn() override { fMainAlone::EndPlugIn(); }
};

class LnsChannel : public MainWindowFixture {
protected:
    void TearDown() override;

    // The network opened as the plug-in opens it, and the window loaded in plug-in mode and shown.
    fMainAlone& open(const QJsonObject& description);
    // The LNS application's "Configure" of a channel.
    void configure(fMainAlone& w, const QString& channel);
    // Another network of that name in the same database folder, made from `description`.
    void addNetwork(const QString& name, QJsonObject description);
    // Makes network `name` the open one, as a new network name does (the network and its first
    // system), without the plug-in's refusal while the window is busy: what the window's work
    // does when another network is opened under it.
    void openAsCurrentNetwork(const QString& name);
    QJsonObject dump(const QString& network = QStringLiteral("Test"));
    static QStringList items(QComboBox* combo);

    std::unique_ptr<TestNetwork> net;
};
