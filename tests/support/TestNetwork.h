#pragma once
// An LNS network of a test's own: made from a JSON description (the lnsctl form) in a temporary
// database folder, with its object server open and the network and system 1 opened, so that a
// test holds real devices, LonMark objects and values.

#include "platform/lns/Lns.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

class TestNetwork {
public:
    explicit TestNetwork(QJsonObject description);
    ~TestNetwork();
    TestNetwork(const TestNetwork&) = delete;
    TestNetwork& operator=(const TestNetwork&) = delete;

    QString folder() const { return dir_.path(); }
    lns::ObjectServer& server() { return *server_; }
    lns::Network network() const { return network_; }
    lns::System system() const { return system_; }
    // The device of that name in the system's first subsystem.
    lns::AppDevice device(const QString& name) const;
    // Takes the device out of the network database, as another LNS application does while the
    // plug-in still holds it.
    void removeDevice(const QString& name) const { RemoveDevice(folder(), network_.Name(), name); }
    static void RemoveDevice(const QString& folder, const QString& network, const QString& device);

    // A network "Test" with the network interface on "Backbone", a channel "Hall" and a
    // subsystem "Sub"; `devices` are placed as given (their channel and subsystem default to
    // "Hall" and "Sub", their program ID, product name and MAC to a Hov Ux unit's).
    static QJsonObject OneChannel(QJsonArray devices);

private:
    QTemporaryDir dir_;
    std::unique_ptr<lns::ObjectServer> server_;
    lns::Network network_;
    lns::System system_;
};
