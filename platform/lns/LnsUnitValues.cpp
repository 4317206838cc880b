// The values of the LNS stand-in: the LonMark objects of an interface, their network variables and
// configuration properties, and the simulated Hov Ux unit behind a live device, which answers
// reads and writes of those values as the unit does (the saved configuration and its CRC, the
// restart of its IP side, the router pulse, the ping, the member pointer).

#include "platform/lns/Lns.h"

#include "platform/lns/LnsInternal.h"
#include "platform/lns/Store.h"
#include "platform/lns/UnitModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaObject>

#include <functional>
#include <optional>

namespace lns {

using detail::DeviceFacts;
using detail::Elements;
using detail::Field;
using detail::ReachableDevice;
using detail::Store;
using detail::StoreOf;
using detail::StoredElements;
using detail::TextField;
using detail::Throw;

// ---- the simulated unit --------------------------------------------------------------------------------

namespace {

DeviceFacts Device(Store& s, std::int64_t id)
{
    // Asked before every value of a unit is read or written: the statement is kept prepared.
    std::optional<DeviceFacts> facts;
    // The callback runs once per row, so facts stays empty when the id has no row and NotFound is
    // thrown.
    s.EachRow(QStringLiteral("SELECT name, program_id, commissioned, reachable, mac FROM devices WHERE id=?"),
              {QVariant::fromValue(id)}, [&](const QSqlQuery& q) {
                  facts = DeviceFacts{id, q.value(0).toString(), q.value(1).toString(), q.value(2).toBool(),
                                      q.value(3).toBool(), q.value(4).toString()};
              });
    if (!facts)
        Throw(ErrorNumber::NotFound, QStringLiteral("The device no longer exists in the network database"));
    return *facts;
}

// Unit state is a per-device key/value table. A key never set gives the fallback.
QString UnitState(Store& s, std::int64_t device, const QString& key, const QString& fallback = {})
{
    const auto v = s.Scalar(QStringLiteral("SELECT value FROM unit_state WHERE device_id=? AND key=?"),
                            {QVariant::fromValue(device), key});
    return v ? v->toString() : fallback;
}

void SetUnitState(Store& s, std::int64_t device, const QString& key, const QString& value)
{
    // An insert that turns into an update when the pair exists. SQLite needs a unique index on
    // (device_id, key) for this ON CONFLICT target.
    s.Exec(QStringLiteral("INSERT INTO unit_state(device_id, key, value) VALUES(?, ?, ?) "
                          "ON CONFLICT(device_id, key) DO UPDATE SET value=excluded.value"),
           {QVariant::fromValue(device), key, value});
}

}  // namespace

namespace detail {

// A value of a device lives in its unit: the unit must answer.
DeviceFacts ReachableDevice(Store& s, std::int64_t id)
{
    // Callers run this before they read or write a value owned by a device, so an unreachable
    // device throws DeviceUnreachable even for a plain read.
    DeviceFacts d = Device(s, id);
    if (!d.reachable)
        Throw(ErrorNumber::DeviceUnreachable, QStringLiteral("The device %1 does not respond").arg(d.name));
    return d;
}

void CountUnitEvent(Store& s, std::int64_t device, const QString& key)
{
    // A missing counter reads as "0", so the first event stores "1".
    SetUnitState(s, device, key, QString::number(UnitState(s, device, key, QStringLiteral("0")).toInt() + 1));
}

}  // namespace detail

namespace {

bool IsLiveUnit(const DeviceFacts& d)
{
    // Only a commissioned device whose program ID equals UnitProgramId, ignoring case, reacts to
    // commands and pointer reads.
    return d.commissioned && d.programId.compare(detail::UnitProgramId, Qt::CaseInsensitive) == 0;
}

void SetDeviceNv(Store& s, std::int64_t device, const QString& name, const QString& value)
{
    // The variable is found by name; if the device has no variable of that name, nothing changes.
    s.Exec(QStringLiteral("UPDATE nvs SET value=? WHERE owner_kind='device' AND owner_id=? AND name=?"),
           {value, QVariant::fromValue(device), name});
}

// The configuration properties of a LonMark object, by type index.
detail::UnitConfig ObjectConfig(Store& s, std::int64_t lmo)
{
    detail::UnitConfig config;
    QSqlQuery q = s.Exec(QStringLiteral("SELECT type_index, size, value FROM cps WHERE lmo_id=? ORDER BY id"),
                         {QVariant::fromValue(lmo)});
    while (q.next())
        config[q.value(0).toInt()] = Elements(q.value(2).toString(), q.value(1).toInt());
    return config;
}

// The type indexes become text keys, so {9: ["a","b"]} becomes {"9":["a","b"]}; ConfigFromJson
// reverses this.
QJsonObject ConfigJson(const detail::UnitConfig& config)
{
    QJsonObject o;
    for (const auto& [typeIndex, elements] : config)
        o.insert(QString::number(typeIndex), QJsonArray::fromStringList(elements));
    return o;
}

detail::UnitConfig ConfigFromJson(const QString& text)
{
    detail::UnitConfig config;
    // Text that is not a JSON object yields an empty object, and therefore an empty configuration.
    // A value that is not an array gives an empty element list.
    const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
    for (auto it = o.begin(); it != o.end(); ++it) {
        QStringList elements;
        for (const auto& v : it.value().toArray())
            elements << v.toString();
        config[it.key().toInt()] = elements;
    }
    return config;
}

// "SaveParameters": the unit keeps the properties as its configuration and reports its CRC.
void UnitSaveParameters(Store& s, const DeviceFacts& d, std::int64_t lmo)
{
    const detail::UnitConfig config = ObjectConfig(s, lmo);
    const QString crc = detail::ConfigCrcText(detail::BuildUnitImage(d.mac, config));
    SetUnitState(s, d.id, QStringLiteral("config"),
                 QString::fromUtf8(QJsonDocument(ConfigJson(config)).toJson(QJsonDocument::Compact)));
    SetDeviceNv(s, d.id, QStringLiteral("nvoCfgCrc"), crc);
}

// "RestartIp": the unit restarts its IP side with the configuration it holds.
void UnitRestartIp(Store& s, const DeviceFacts& d)
{
    // The restart uses the configuration saved by the last SaveParameters, not the current
    // properties. If nothing was saved, the "{}" fallback gives an empty configuration.
    CountUnitEvent(s, d.id, QStringLiteral("restarts"));
    const detail::UnitConfig config = ConfigFromJson(UnitState(s, d.id, QStringLiteral("config"), QStringLiteral("{}")));
    SetUnitState(s, d.id, QStringLiteral("applied"),
                 QString::fromUtf8(QJsonDocument(ConfigJson(config)).toJson(QJsonDocument::Compact)));
    const detail::UnitImage image = detail::BuildUnitImage(d.mac, config);
    // Reads four bytes of the image from the given offset and formats them as dotted text.
    const auto address = [&](int offset) {
        return detail::DottedText(QByteArray(reinterpret_cast<const char*>(image.data()) + offset, 4));
    };
    SetDeviceNv(s, d.id, QStringLiteral("nciHostIpAddr"), address(391));
    SetDeviceNv(s, d.id, QStringLiteral("nciHostIpMask"), address(395));
    SetDeviceNv(s, d.id, QStringLiteral("nciMltCstIpAddr"), address(399));
    SetDeviceNv(s, d.id, QStringLiteral("nciDefGtwayAddr"), address(403));
    SetDeviceNv(s, d.id, QStringLiteral("nciIpMode"), QString::number(image[390]));
    SetDeviceNv(s, d.id, QStringLiteral("nciPingHbPeriod"), QString::number(image[407]));
}

QString UnitTarget(Store& s, const DeviceFacts& d, int index)
{
    const detail::UnitConfig config = ConfigFromJson(UnitState(s, d.id, QStringLiteral("config"), QStringLiteral("{}")));
    const auto it = config.find(9);
    if (it == config.end() || index < 0 || index >= it->second.size() || it->second[index].trimmed().isEmpty())
        return QStringLiteral("0.0.0.0");
    return it->second[index].trimmed();
}

// The host addresses that answer a ping: the units of the network that answer at all.
QStringList ReachableHosts(Store& s)
{
    QStringList hosts;
    // Only devices that are both reachable and commissioned count, and each host address is
    // trimmed.
    QSqlQuery q = s.Exec(QStringLiteral("SELECT n.value FROM nvs n JOIN devices d ON n.owner_kind='device' AND "
                                        "n.owner_id=d.id WHERE n.name='nciHostIpAddr' AND d.reachable=1 AND "
                                        "d.commissioned=1"));
    while (q.next())
        hosts << q.value(0).toString().trimmed();
    return hosts;
}

void PulseRouter(Store& s, const DeviceFacts& d)
{
    // Only the router with the lowest pos among those tied to this unit is pulsed.
    QSqlQuery q = s.Exec(QStringLiteral("SELECT near_neuron, program_id FROM routers WHERE unit_id=? ORDER BY pos LIMIT 1"),
                         {QVariant::fromValue(d.id)});
    if (!q.next())
        return;  // a unit without a router in the database: nobody hears the message
    const QString neuronId = q.value(0).toString();
    const QString programId = q.value(1).toString();
    // The server is held through a QPointer and checked again inside the queued call, because it
    // may be destroyed before the event loop runs it. The strings are captured by value for the
    // same reason.
    QPointer<ObjectServer> server = s.Server();
    if (!server)
        return;
    // The router's message arrives after the write has returned, as it does from the wire.
    QMetaObject::invokeMethod(
        server.data(),
        [server, neuronId, programId] {
            if (server)
                emit server->ServicePin(neuronId, programId);
        },
        Qt::QueuedConnection);
}

// Types that are not listed accept any text. The check is made on the trimmed text, so " 7 "
// passes as a count_t while "256" fails. The error message quotes the text as it was given.
void CheckValueText(const QString& typeName, const QString& text)
{
    const QString t = text.trimmed();
    bool ok = true;
    if (typeName == QLatin1String("ipaddr_t"))
        ok = detail::ParseDottedBytes(t, 4).has_value();
    else if (typeName == QLatin1String("count_t")) {
        const int n = t.toInt(&ok);
        ok = ok && n >= 0 && n <= 255;
    } else if (typeName == QLatin1String("ipmode_t"))
        ok = QStringList{QStringLiteral("None"), QStringLiteral("Unicast"), QStringLiteral("Multicast"),
                         QStringLiteral("UNICAST_REPL")}
                 .contains(t);
    else if (typeName == QLatin1String("command_t"))
        ok = QStringList{QStringLiteral("None"), QStringLiteral("SaveParameters"), QStringLiteral("RestartIp")}.contains(t);
    if (!ok)
        Throw(ErrorNumber::InvalidValue, QStringLiteral("\"%1\" is not a value of type %2").arg(text, typeName));
}

// One configuration property row joined with its LonMark object. lmo is the object's row id, and
// ownerKind and owner are the object's owner.
struct CpFacts {
    std::int64_t lmo = 0;
    int typeIndex = 0;
    QString typeName;
    int size = 1;
    QString value;
    QString ownerKind;
    std::int64_t owner = 0;
    QString formatName;
};

CpFacts Cp(const Object& o)
{
    Store& s = StoreOf(o);
    QSqlQuery q = s.Exec(QStringLiteral("SELECT c.lmo_id, c.type_index, c.type_name, c.size, c.value, l.owner_kind, "
                                        "l.owner_id, c.format_name FROM cps c JOIN lmobjects l ON l.id=c.lmo_id "
                                        "WHERE c.id=?"),
                         {QVariant::fromValue(Store::IdOf(o))});
    if (!q.next())
        Throw(ErrorNumber::NotFound, QStringLiteral("The configuration property no longer exists"));
    return {q.value(0).toLongLong(), q.value(1).toInt(), q.value(2).toString(), q.value(3).toInt(),
            q.value(4).toString(), q.value(5).toString(), q.value(6).toLongLong(), q.value(7).toString()};
}

// Writes a configuration property's elements and lets a live unit act on a command.
void WriteCp(const Object& o, const std::function<QStringList(const CpFacts&)>& change)
{
    Store& s = StoreOf(o);
    s.Write([&] {
        const CpFacts cp = Cp(o);
        std::optional<DeviceFacts> device;
        if (cp.ownerKind == QLatin1String("device"))
            device = ReachableDevice(s, cp.owner);
        const QStringList elements = change(cp);
        for (const QString& e : elements)
            CheckValueText(cp.typeName, e);
        const QString stored = cp.size > 1 ? StoredElements(elements) : elements.value(0);
        s.Exec(QStringLiteral("UPDATE cps SET value=? WHERE id=?"), {stored, QVariant::fromValue(Store::IdOf(o))});
        // Only a property of type index 14 on a live unit is treated as a command, and only its
        // first element is read. Any other text is simply stored.
        if (device && IsLiveUnit(*device) && cp.typeIndex == 14) {
            const QString command = elements.value(0).trimmed();
            if (command == QLatin1String("SaveParameters"))
                UnitSaveParameters(s, *device, cp.lmo);
            else if (command == QLatin1String("RestartIp"))
                UnitRestartIp(s, *device);
        }
    });
}

}  // namespace

namespace detail {

// A single-element value is the stored text as it is. Otherwise the JSON array is padded with
// empty strings up to size, so ["a"] with size 3 gives ["a","",""]. An array longer than size is
// not cut, and invalid JSON gives only empty strings.
QStringList Elements(const QString& stored, int size)
{
    if (size <= 1)
        return {stored};
    QStringList out;
    for (const auto& v : QJsonDocument::fromJson(stored.toUtf8()).array())
        out << v.toString();
    while (out.size() < size)
        out << QString();
    return out;
}

QString StoredElements(const QStringList& elements)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(elements)).toJson(QJsonDocument::Compact));
}

}  // namespace detail

// ---- network variables ------------------------------------------------------------------------------

QString NetworkVariable::Name() const { return TextField(*this, QStringLiteral("SELECT name FROM nvs WHERE id=?")); }

// A first read outside any write returns at once for every variable except a live unit's
// nciMemberIpAddr. Only that variable is read again inside a write, since the row may have changed
// in between.
QString NetworkVariable::Value() const
{
    Store& s = StoreOf(*this);
    // Reading a value changes nothing, except for the one variable whose reading moves the
    // unit's target pointer on: only that one needs the write transaction.
    {
        QSqlQuery q = s.Exec(QStringLiteral("SELECT owner_kind, owner_id, name, value FROM nvs WHERE id=?"),
                             {QVariant::fromValue(id_)});
        if (!q.next())
            Throw(ErrorNumber::NotFound, QStringLiteral("The network variable no longer exists"));
        if (q.value(0).toString() != QLatin1String("device"))
            return q.value(3).toString();
        const DeviceFacts d = ReachableDevice(s, q.value(1).toLongLong());
        if (!IsLiveUnit(d) || q.value(2).toString() != QLatin1String("nciMemberIpAddr"))
            return q.value(3).toString();
    }
    QString value;
    s.Write([&] {
        QSqlQuery q = s.Exec(QStringLiteral("SELECT owner_kind, owner_id, name, value FROM nvs WHERE id=?"),
                             {QVariant::fromValue(id_)});
        if (!q.next())
            Throw(ErrorNumber::NotFound, QStringLiteral("The network variable no longer exists"));
        value = q.value(3).toString();
        if (q.value(0).toString() != QLatin1String("device"))
            return;
        const DeviceFacts d = ReachableDevice(s, q.value(1).toLongLong());
        if (IsLiveUnit(d) && q.value(2).toString() == QLatin1String("nciMemberIpAddr")) {
            // Each reading delivers the entry the pointer names and moves the pointer on.
            const int ptr = UnitState(s, d.id, QStringLiteral("ptr"), QStringLiteral("0")).toInt();
            value = UnitTarget(s, d, ptr);
            SetUnitState(s, d.id, QStringLiteral("ptr"), QString::number(ptr + 1));
            SetDeviceNv(s, d.id, QStringLiteral("nciMemberIpAddr"), UnitTarget(s, d, ptr + 1));
        }
    });
    return value;
}

void NetworkVariable::SetValue(const QString& text)
{
    Store& s = StoreOf(*this);
    s.Write([&] {
        struct {
            QString ownerKind;
            std::int64_t owner = 0;
            QString name;
            QString typeName;
        } nv;
        bool found = false;
        s.EachRow(QStringLiteral("SELECT owner_kind, owner_id, name, type_name FROM nvs WHERE id=?"),
                  {QVariant::fromValue(id_)}, [&](const QSqlQuery& q) {
                      nv = {q.value(0).toString(), q.value(1).toLongLong(), q.value(2).toString(), q.value(3).toString()};
                      found = true;
                  });
        if (!found)
            Throw(ErrorNumber::NotFound, QStringLiteral("The network variable no longer exists"));
        const QString& name = nv.name;
        std::optional<DeviceFacts> device;
        if (nv.ownerKind == QLatin1String("device"))
            device = ReachableDevice(s, nv.owner);
        // The device check and the type check both come before the UPDATE, so a bad value or an
        // unreachable device stores nothing.
        CheckValueText(nv.typeName, text);
        s.ExecRepeated(QStringLiteral("UPDATE nvs SET value=? WHERE id=?"), {text, QVariant::fromValue(id_)});
        if (!device || !IsLiveUnit(*device))
            return;
        // A pulse is sent only when the trimmed text is "1"; writing any other value just stores
        // it.
        if (name == QLatin1String("nviPulseRtr")) {
            if (text.trimmed() == QLatin1String("1"))
                PulseRouter(s, *device);
        } else if (name == QLatin1String("nviPingReq")) {
            SetDeviceNv(s, device->id, QStringLiteral("nvoPingRes"), detail::PingAnswer(text, ReachableHosts(s)));
        } else if (name == QLatin1String("nciMemberIpPtr")) {
            // Text that is not a number gives 0 through toInt, which restarts the pointer at the
            // first entry.
            const int ptr = text.trimmed().toInt();
            SetUnitState(s, device->id, QStringLiteral("ptr"), QString::number(ptr));
            SetDeviceNv(s, device->id, QStringLiteral("nciMemberIpAddr"), UnitTarget(s, *device, ptr));
        }
    });
}

// ---- configuration properties ---------------------------------------------------------------------

QString ConfigProperty::Name() const { return TextField(*this, QStringLiteral("SELECT format_name FROM cps WHERE id=?")); }
// Name and FormatName both return the property's format_name.
int ConfigProperty::TypeIndex() const { return Field(*this, QStringLiteral("SELECT type_index FROM cps WHERE id=?")).toInt(); }
QString ConfigProperty::FormatName() const { return Name(); }

// Elements are joined with commas, so ["1","2",""] reads as "1,2,".
QString ConfigProperty::Value() const
{
    const CpFacts cp = Cp(*this);
    if (cp.ownerKind == QLatin1String("device"))
        ReachableDevice(StoreOf(*this), cp.owner);
    return Elements(cp.value, cp.size).join(QLatin1Char(','));
}

// A single-element property keeps the whole text, commas included. For several elements, the given
// parts replace the leading elements after trimming and the rest stay as they were, so
// ["a","b","c"] with "x, y" becomes ["x","y","c"]. More parts than size throws InvalidValue.
void ConfigProperty::SetValue(const QString& text)
{
    WriteCp(*this, [&](const CpFacts& cp) {
        if (cp.size <= 1)
            return QStringList{text};
        QStringList elements = Elements(cp.value, cp.size);
        const QStringList given = text.split(QLatin1Char(','));
        if (given.size() > cp.size)
            Throw(ErrorNumber::InvalidValue, QStringLiteral("The property holds at most %1 elements").arg(cp.size));
        for (int k = 0; k < given.size(); ++k)
            elements[k] = given[k].trimmed();
        return elements;
    });
}

// The index is 0-based, and the text is stored untrimmed, though WriteCp checks its trimmed form.
void ConfigProperty::SetElement(int index, const QString& text)
{
    WriteCp(*this, [&](const CpFacts& cp) {
        if (index < 0 || index >= cp.size)
            Throw(ErrorNumber::InvalidValue,
                  QStringLiteral("The property %1 has no element %2").arg(cp.formatName).arg(index));
        QStringList elements = Elements(cp.value, cp.size);
        elements[index] = text;
        return elements;
    });
}

// The device must answer before the index is even checked.
QString ConfigProperty::Element(int index) const
{
    const CpFacts cp = Cp(*this);
    if (cp.ownerKind == QLatin1String("device"))
        ReachableDevice(StoreOf(*this), cp.owner);
    if (index < 0 || index >= cp.size)
        Throw(ErrorNumber::InvalidValue, QStringLiteral("The property %1 has no element %2").arg(cp.formatName).arg(index));
    return Elements(cp.value, cp.size)[index];
}

// ---- LonMark objects --------------------------------------------------------------------------------

QString LonMarkObject::Name() const { return TextField(*this, QStringLiteral("SELECT name FROM lmobjects WHERE id=?")); }
int LonMarkObject::Type() const { return Field(*this, QStringLiteral("SELECT type FROM lmobjects WHERE id=?")).toInt(); }

Collection<ConfigProperty> LonMarkObject::ConfigProperties() const
{
    StoreOf(*this);
    return Store::Make<Collection<ConfigProperty>>(store_, Kind::Collection, id_, QStringLiteral("lmo.cps"));
}

Collection<NetworkVariable> LonMarkObject::NetworkVariables() const
{
    StoreOf(*this);
    return Store::Make<Collection<NetworkVariable>>(store_, Kind::Collection, id_, QStringLiteral("lmo.nvs"));
}

AppDevice LonMarkObject::OwnerDevice() const
{
    QSqlQuery q = StoreOf(*this).Exec(QStringLiteral("SELECT owner_kind, owner_id FROM lmobjects WHERE id=?"),
                                      {QVariant::fromValue(id_)});
    // A missing object, or one owned by a template, gives a default AppDevice.
    if (!q.next() || q.value(0).toString() != QLatin1String("device"))
        return {};
    return Store::Make<AppDevice>(store_, Kind::AppDevice, q.value(1).toLongLong());
}

ComponentApps LonMarkObject::ComponentApplications() const
{
    StoreOf(*this);
    // These are the "lmo" rows that DeviceTemplates::Remove deletes with their object's template.
    return Store::Make<ComponentApps>(store_, Kind::Collection, id_, QStringLiteral("lmo"));
}

}  // namespace lns
