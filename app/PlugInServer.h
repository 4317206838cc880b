#pragma once
// The plug-in class on the session bus, as LNS applications reach it:
//
//   bus name   Kestrafin.LNSPlugInAPI
//   factory    /Kestrafin/LNSPlugInAPI, interface Kestrafin.LNSPlugInAPI.Factory,
//              CreateObject() -> o (the new plug-in object's path)
//   objects    /Kestrafin/LNSPlugInAPI/Object<n>, interface Kestrafin.LNSPlugInAPI:
//              SendCommand(i Commandid, n objectClassId, s objectName), Release(), and the
//              properties Visible b, networkName s, NetworkInterfaceName s, Remote b, Height i,
//              Width i, left i, Minimized b, ManufacturerID s, ManufacturerName s, LcaVersion s,
//              Version s, Top i, Name s through org.freedesktop.DBus.Properties Get/Set/GetAll.
//   errors     Kestrafin.LNSPlugInAPI.Error.E<number>, the message being the description.
//
// A client that leaves the bus releases the objects it created. A call on a released object is
// answered with org.freedesktop.DBus.Error.UnknownObject.

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>

class LNSPlugInAPI;

inline const QString PlugInBusName = QStringLiteral("Kestrafin.LNSPlugInAPI");
inline const QString PlugInFactoryPath = QStringLiteral("/Kestrafin/LNSPlugInAPI");
inline const QString PlugInFactoryInterface = QStringLiteral("Kestrafin.LNSPlugInAPI.Factory");
inline const QString PlugInObjectInterface = QStringLiteral("Kestrafin.LNSPlugInAPI");
inline const QString PlugInErrorPrefix = QStringLiteral("Kestrafin.LNSPlugInAPI.Error.E");

class PlugInServer : public QDBusVirtualObject {
    Q_OBJECT
public:
    explicit PlugInServer(QDBusConnection bus, QObject* parent = nullptr);
    ~PlugInServer() override;

    // Serves the object tree, then takes the bus name. False with `error` set when either fails
    // (another process owns the name, or there is no bus).
    bool Start(QString& error);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

    // The bus the program serves on: the bus that started it when it was activated, else the
    // session bus.
    static QDBusConnection Bus();

private:
    struct Entry {
        std::shared_ptr<LNSPlugInAPI> object;
        QString owner;  // the unique bus name of the client that created it
    };

    // The whole introspection answer of a path: the standard interfaces, its own, its children.
    QString IntrospectionDocument(const QString& path) const;
    QDBusMessage CreateObject(const QDBusMessage& message);
    QDBusMessage CallObject(const QDBusMessage& message, Entry entry);
    void ReleaseObjectsOf(const QString& owner);

    QDBusConnection bus_;
    QDBusServiceWatcher watcher_;
    std::map<std::uint64_t, Entry> objects_;  // by number, in creation order
    std::uint64_t next_ = 1;
};
