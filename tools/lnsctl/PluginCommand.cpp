// lnsctl plugin: drives the Kestra_Fin plug-in over the session bus as an LNS application does.
//
//   lnsctl plugin STEP...
//
// The steps run in the order given, on one plug-in object that is created first:
//   --network NAME          set networkName (opens the network)
//   --interface NAME        set NetworkInterfaceName
//   --set PROPERTY=VALUE    set a property (booleans as true/false or 1/0)
//   --get PROPERTY          print "PROPERTY=value"
//   --get-all               print every property
//   --command ID TYPE PATH  SendCommand(ID, TYPE, PATH), e.g. --command 13 12 "Demo/Hall A"
//   --new                   create another plug-in object; later steps use it
//   --release               release the current object
//   --wait SECONDS          let time pass while the objects are held
// At the end every object not released yet is released (--keep leaves that to the bus, which
// releases them when lnsctl leaves it). A failed step prints the plug-in's error with its
// number and the steps go on; the exit code is then 1.

#include "tools/lnsctl/Commands.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QThread>
#include <QVariantMap>

#include <cstdio>
#include <map>
#include <vector>

namespace {

// Every call goes to this bus name; the factory and each object it creates live under it.
const QString Service = QStringLiteral("Kestrafin.LNSPlugInAPI");
const QString FactoryPath = QStringLiteral("/Kestrafin/LNSPlugInAPI");
const QString FactoryInterface = QStringLiteral("Kestrafin.LNSPlugInAPI.Factory");
const QString ObjectInterface = QStringLiteral("Kestrafin.LNSPlugInAPI");
const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// ErrorText keeps what follows this prefix and puts the E back, so an error name ending in the
// prefix and 20005 prints as E20005.
const QString ErrorPrefix = QStringLiteral("Kestrafin.LNSPlugInAPI.Error.E");

// The D-Bus type of each property.
const std::map<QString, char> PropertyTypes = {
    {"Visible", 'b'}, {"networkName", 's'}, {"NetworkInterfaceName", 's'}, {"Remote", 'b'},
    {"Height", 'i'},  {"Width", 'i'},       {"left", 'i'},                 {"Minimized", 'b'},
    {"ManufacturerID", 's'}, {"ManufacturerName", 's'}, {"LcaVersion", 's'}, {"Version", 's'},
    {"Top", 'i'},     {"Name", 's'},
};

// Writes one line to standard output, in the local 8-bit encoding, through PrintOut.
void Print(const QString& text) { PrintOut((text + QLatin1Char('\n')).toLocal8Bit()); }

// "E20005 Object not found" for the plug-in's own errors, else the D-Bus error as it came.
QString ErrorText(const QDBusMessage& reply)
{
    if (reply.errorName().startsWith(ErrorPrefix))
        return QLatin1Char('E') + reply.errorName().mid(ErrorPrefix.size()) + QLatin1Char(' ') + reply.errorMessage();
    return reply.errorName() + QLatin1Char(' ') + reply.errorMessage();
}

// Booleans print as true/false, words --set also accepts; every other type goes through
// QVariant::toString.
QString ValueText(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return value.toString();
}

// Keeps the created plug-in objects as a stack of object paths: each step acts on the newest, and
// releasing pops it so the one before becomes current again. Any failed call or bad value sets
// failed_, which only decides the exit code; later steps still run.
class Session {
public:
    explicit Session(QDBusConnection bus) : bus_(std::move(bus)) {}

    // Sends one blocking call to the plug-in service with a 120000 ms (two-minute) timeout. An
    // error reply is printed after the step name and marks the session failed; only a successful
    // reply is copied to *reply, when one is given.
    bool Call(const QString& step, const QString& path, const QString& interface, const QString& member,
              const QVariantList& args, QDBusMessage* reply = nullptr)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(Service, path, interface, member);
        call.setArguments(args);
        const QDBusMessage answer = bus_.call(call, QDBus::Block, 120000);
        if (answer.type() == QDBusMessage::ErrorMessage) {
            PrintError(step + QStringLiteral(": ") + ErrorText(answer));
            failed_ = true;
            return false;
        }
        if (reply)
            *reply = answer;
        return true;
    }

    // Asks the factory for a new object and pushes the returned path, which becomes the current
    // object.
    bool Create()
    {
        QDBusMessage reply;
        if (!Call(QStringLiteral("create"), FactoryPath, FactoryInterface, QStringLiteral("CreateObject"), {}, &reply))
            return false;
        objects_.push_back(reply.arguments().value(0).value<QDBusObjectPath>().path());
        return true;
    }

    // An empty path means no object is held; PluginCommand then refuses the steps that need one.
    QString Current() const { return objects_.empty() ? QString() : objects_.back(); }

    // Converts the text to the property's type from PropertyTypes before Properties.Set: 'b' takes
    // true/false/1/0 in any case, 'i' must parse as an int, and names not in the table go as
    // strings. A bad value is reported and fails the session without a call, e.g. Visible=TRUE
    // sends true, Height=12x is refused.
    void Set(const QString& name, const QString& text)
    {
        const auto type = PropertyTypes.find(name);
        QVariant value = text;
        if (type != PropertyTypes.end() && type->second == 'b') {
            const QString t = text.toLower();
            if (t != QLatin1String("true") && t != QLatin1String("false") && t != QLatin1String("1") && t != QLatin1String("0")) {
                PrintError(QStringLiteral("--set %1: not a boolean: %2").arg(name, text));
                failed_ = true;
                return;
            }
            value = t == QLatin1String("true") || t == QLatin1String("1");
        } else if (type != PropertyTypes.end() && type->second == 'i') {
            bool ok = false;
            value = text.toInt(&ok);
            if (!ok) {
                PrintError(QStringLiteral("--set %1: not a whole number: %2").arg(name, text));
                failed_ = true;
                return;
            }
        }
        // The value is wrapped in QDBusVariant because Properties.Set takes its value as a D-Bus
        // variant.
        Call(QStringLiteral("set %1").arg(name), Current(), PropertiesInterface, QStringLiteral("Set"),
             {ObjectInterface, name, QVariant::fromValue(QDBusVariant(value))});
    }

    void Get(const QString& name)
    {
        QDBusMessage reply;
        if (Call(QStringLiteral("get %1").arg(name), Current(), PropertiesInterface, QStringLiteral("Get"),
                 {ObjectInterface, name}, &reply))
            Print(name + QLatin1Char('=') + ValueText(reply.arguments().value(0).value<QDBusVariant>().variant()));
    }

    void GetAll()
    {
        QDBusMessage reply;
        if (!Call(QStringLiteral("get-all"), Current(), PropertiesInterface, QStringLiteral("GetAll"), {ObjectInterface},
                  &reply))
            return;
        // GetAll answers with a name-to-variant dictionary; as a QVariantMap it prints in key
        // order.
        const QVariantMap all = qdbus_cast<QVariantMap>(reply.arguments().value(0));
        for (auto it = all.begin(); it != all.end(); ++it)
            Print(it.key() + QLatin1Char('=') + ValueText(it.value()));
    }

    // The type is narrowed to short, the 16-bit D-Bus type; --command 13 12 "Demo/Hall A" sends
    // (13, 12, "Demo/Hall A").
    void Command(int id, int type, const QString& path)
    {
        Call(QStringLiteral("command %1 %2 \"%3\"").arg(id).arg(type).arg(path), Current(), ObjectInterface,
             QStringLiteral("SendCommand"), {id, QVariant::fromValue(static_cast<short>(type)), path});
    }

    // Drops the newest object from the stack even when its Release call fails, so the next one
    // down becomes current.
    void Release()
    {
        if (objects_.empty())
            return;
        Call(QStringLiteral("release"), Current(), ObjectInterface, QStringLiteral("Release"), {});
        objects_.pop_back();
    }

    void ReleaseAll()
    {
        while (!objects_.empty())
            Release();
    }

    bool Failed() const { return failed_; }

private:
    QDBusConnection bus_;
    std::vector<QString> objects_;
    bool failed_ = false;
};

}  // namespace

// Returns 2 for a bad command line or no session bus, 1 when the first object cannot be created or
// any step failed, else 0.
int PluginCommand(const QStringList& arguments)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        PrintError(QStringLiteral("no session bus: ") + bus.lastError().message());
        return 2;
    }
    // The whole command line is checked before anything is sent.
    QStringList args = arguments;
    // First pass: every step must be known and followed by as many words as it takes, and i skips
    // those values; "--command 13 12" at the end has i+3 past the last index and is refused before
    // any call.
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        int values = 0;
        if (a == QLatin1String("--network") || a == QLatin1String("--interface") || a == QLatin1String("--set")
            || a == QLatin1String("--get") || a == QLatin1String("--wait"))
            values = 1;
        else if (a == QLatin1String("--command"))
            values = 3;
        else if (a != QLatin1String("--get-all") && a != QLatin1String("--new") && a != QLatin1String("--release")
                 && a != QLatin1String("--keep")) {
            PrintError(QStringLiteral("plugin: unknown step \"%1\"").arg(a));
            return 2;
        }
        if (i + values >= args.size()) {
            PrintError(QStringLiteral("plugin: %1 needs %2 value(s)").arg(a).arg(values));
            return 2;
        }
        i += values;
    }

    // One object is created before the steps run, so the first step already has a current object.
    Session session(bus);
    if (!session.Create())
        return 1;
    bool keep = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Once every object is released, only --new, --keep and --wait may run; any other step
        // ends the run with 2.
        if (session.Current().isEmpty() && a != QLatin1String("--new") && a != QLatin1String("--keep")
            && a != QLatin1String("--wait")) {
            PrintError(QStringLiteral("plugin: %1: no plug-in object (use --new)").arg(a));
            return 2;
        }
        if (a == QLatin1String("--network")) {
            // The first pass made sure a value follows, so args[++i] stays within the list.
            session.Set(QStringLiteral("networkName"), args[++i]);
        } else if (a == QLatin1String("--interface")) {
            session.Set(QStringLiteral("NetworkInterfaceName"), args[++i]);
        } else if (a == QLatin1String("--set")) {
            const QString assignment = args[++i];
            const qsizetype eq = assignment.indexOf(QLatin1Char('='));
            // eq <= 0 refuses both a missing '=' (-1) and an empty name ("=5" gives 0); an empty
            // value after '=' is allowed.
            if (eq <= 0) {
                PrintError(QStringLiteral("plugin: --set needs PROPERTY=VALUE"));
                return 2;
            }
            session.Set(assignment.left(eq), assignment.mid(eq + 1));
        } else if (a == QLatin1String("--get")) {
            session.Get(args[++i]);
        } else if (a == QLatin1String("--get-all")) {
            session.GetAll();
        } else if (a == QLatin1String("--command")) {
            bool okId = false, okType = false;
            // ID and TYPE are at i+1 and i+2, PATH at i+3; i passes all three only after the call.
            const int id = args[i + 1].toInt(&okId);
            const int type = args[i + 2].toInt(&okType);
            if (!okId || !okType) {
                PrintError(QStringLiteral("plugin: --command needs ID TYPE PATH with whole numbers"));
                return 2;
            }
            session.Command(id, type, args[i + 3]);
            i += 3;
        } else if (a == QLatin1String("--new")) {
            // A failed Create pushes nothing, so the previous object stays current and the session
            // is only marked failed.
            session.Create();
        } else if (a == QLatin1String("--release")) {
            session.Release();
        } else if (a == QLatin1String("--wait")) {
            // Fractional seconds work: 1.5 sleeps 1500 ms; text that is not a number gives 0.
            QThread::msleep(static_cast<unsigned long>(args[++i].toDouble() * 1000));
        } else if (a == QLatin1String("--keep")) {
            keep = true;
        }
    }
    // keep is read only after every step, so --keep may stand anywhere on the line.
    if (!keep)
        session.ReleaseAll();
    return session.Failed() ? 1 : 0;
}
