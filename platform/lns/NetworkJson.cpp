// Whole networks to and from their JSON description (the form lnsctl reads and prints).

#include "platform/filelock/FileLock.h"
#include "platform/lns/Lns.h"
#include "platform/lns/Store.h"
#include "platform/lns/UnitModel.h"
#include "platform/lns/Xif.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace lns {

using detail::Store;

namespace {

// Every parse error goes through here, so all malformed input comes out as one LnsError with the
// InvalidValue number and the reason appended to a fixed prefix. It never returns, which lets the
// callers below use its result paths without a second check.
[[noreturn]] void Malformed(const QString& why)
{
    throw LnsError(static_cast<int>(ErrorNumber::InvalidValue), QStringLiteral("Malformed network description: %1").arg(why));
}

// A key that is absent, null, not a string, or an empty string fails the same way. The where text
// names the object being read, giving messages such as: A device needs a text "name".
QString RequiredText(const QJsonObject& o, const char* key, const QString& where)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString() || v.toString().isEmpty())
        Malformed(QStringLiteral("%1 needs a text \"%2\"").arg(where, QLatin1String(key)));
    return v.toString();
}

// Only an absent or null key gives the fallback. An empty string is returned as it is, so
// "programId": "" on a device does not become the unit ID; it reaches ProgramIdText and fails
// there.
QString OptionalText(const QJsonObject& o, const char* key, const QString& fallback = {})
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return fallback;
    if (!v.isString())
        Malformed(QStringLiteral("\"%1\" must be a text").arg(QLatin1String(key)));
    return v.toString();
}

// Only JSON true or false passes. The numbers 0 and 1, or the strings "true" and "false", are
// rejected.
bool OptionalBool(const QJsonObject& o, const char* key, bool fallback)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return fallback;
    if (!v.isBool())
        Malformed(QStringLiteral("\"%1\" must be true or false").arg(QLatin1String(key)));
    return v.toBool();
}

// Any JSON number passes the type check, because JSON keeps every number as a double.
int OptionalInt(const QJsonObject& o, const char* key, int fallback)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return fallback;
    if (!v.isDouble())
        Malformed(QStringLiteral("\"%1\" must be a number").arg(QLatin1String(key)));
    return v.toInt();
}

// An absent or null list comes back as an empty array, so the loops over it run zero times instead
// of needing a check.
QJsonArray OptionalArray(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isArray())
        Malformed(QStringLiteral("\"%1\" must be a list").arg(QLatin1String(key)));
    return v.toArray();
}

// An absent key gives an empty object. NetworkInterfaceDevice relies on this and treats an empty
// object as a missing interface.
QJsonObject OptionalObject(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isObject())
        Malformed(QStringLiteral("\"%1\" must be an object").arg(QLatin1String(key)));
    return v.toObject();
}

// A MAC address as six decimal bytes joined by "."; hexadecimal pairs joined by ":" or "-" are
// taken as well.
QString MacText(const QString& text, const QString& device)
{
    // An absent or empty MAC is stored as all zero bytes rather than rejected.
    if (text.isEmpty())
        return QStringLiteral("0.0.0.0.0.0");
    // The dotted decimal form is tried first. Only when it does not parse as six bytes is the
    // hexadecimal form tried.
    if (const auto bytes = detail::ParseDottedBytes(text, 6))
        return detail::DottedText(*bytes);
    // Each piece between ":" or "-" must be exactly two hexadecimal digits. For example,
    // "00:1a:2B-3c:4d:5e" gives six bytes, while "0:1a:2b:3c:4d:5e" fails on its one-digit first
    // piece.
    const QStringList pairs = text.split(QRegularExpression(QStringLiteral("[:-]")));
    QByteArray bytes;
    for (const QString& p : pairs) {
        bool ok = false;
        const int n = p.toInt(&ok, 16);
        if (!ok || p.size() != 2)
            Malformed(QStringLiteral("\"%1\" is not a MAC address (device %2)").arg(text, device));
        bytes.append(static_cast<char>(n));
    }
    // This catches a text with the wrong number of valid pairs. Five pairs, or seven, pass the
    // loop above but fail here.
    if (bytes.size() != 6)
        Malformed(QStringLiteral("\"%1\" is not a MAC address (device %2)").arg(text, device));
    return detail::DottedText(bytes);
}

QString ProgramIdText(const QString& text, const QString& where)
{
    // The pattern is anchored at both ends, so there must be exactly 16 hexadecimal digits.
    // Surrounding spaces are not trimmed and fail the match.
    static const QRegularExpression form(QStringLiteral("^[0-9A-Fa-f]{16}$"));
    if (!form.match(text).hasMatch())
        Malformed(QStringLiteral("%1: \"%2\" is not a program ID of 16 hexadecimal digits").arg(where, text));
    // Uppercasing gives one spelling for the program ID. It is used both in the stored rows and as
    // the key of templates_, so the same ID typed in lower case finds the same template.
    return text.toUpper();
}

// The statements of a build run once per object listed: each is prepared once for the build.
std::int64_t Insert(Store& s, const QString& sql, const QVariantList& binds)
{
    // The returned row id is what the Builder's name maps hold, and what the child rows (records,
    // interfaces, applications) point at as owner_id.
    s.ExecRepeated(sql, binds);
    return s.LastInsertId();
}

// Builds every row of one network in a Store from its JSON description. The order is fixed so that
// each step only looks up names that earlier steps stored: channels, then subsystems, then
// templates, then the network interface, then devices, then routers (which may name a device as
// their unit), and last the system component applications. Each listed name is kept in a map from
// name to row id, and later steps read those maps.
class Builder {
public:
    // Both are kept as references, so the Store and the description must outlive the Builder.
    // Build is meant to run once per Builder, because the name maps only grow.
    Builder(Store& s, const QJsonObject& d) : s_(s), d_(d) {}

    void Build()
    {
        // The network name is required again here, even though CreateNetwork has already checked
        // it. The name goes into the meta table, which DumpNetwork reads back.
        const QString name = RequiredText(d_, "name", QStringLiteral("The network"));
        s_.SetMeta(QStringLiteral("name"), name);
        s_.SetMeta(QStringLiteral("saveSetting"), QString::number(OptionalInt(d_, "saveSetting", 0)));
        s_.SetMeta(QStringLiteral("routerPulseSetting"), QString::number(OptionalInt(d_, "routerPulseSetting", 0)));
        if (const QString folder = OptionalText(d_, "importFolder"); !folder.isEmpty())
            s_.SetMeta(QStringLiteral("importFolder"), folder);
        // A list entry that is not text becomes an empty string. The searches skip empty folder
        // entries.
        for (const auto& f : OptionalArray(d_, "xifFolders"))
            xifFolders_ << f.toString();
        // Interface files are searched in this order: the listed folders first, then importFolder
        // (possibly empty, and then skipped), then the folder of the running program.
        xifFolders_ << OptionalText(d_, "importFolder") << QCoreApplication::applicationDirPath();

        Channels();
        // Top-level subsystems get parent 0, which is the parent that SubsystemsJson starts from
        // when it dumps them.
        Subsystems(OptionalArray(d_, "subsystems"), 0);
        // A network always ends up with at least one subsystem, so the fallback in SubsystemId to
        // the first map entry always has a row. This default row does not set firstSubsystem_.
        if (subsystems_.empty())
            subsystems_[QStringLiteral("Subsystem 1")] =
                Insert(s_, QStringLiteral("INSERT INTO subsystems(name, parent_id, pos) VALUES(?, 0, 1)"),
                       {QStringLiteral("Subsystem 1")});
        // Templates must be stored before devices, so that TemplateFor finds the declared ones by
        // program ID.
        Templates();
        NetworkInterfaceDevice();
        // pos is incremented before it is used, so the first listed device gets pos 2. Pos 1
        // belongs to the network interface, and DumpNetwork lists devices ordered by pos.
        int pos = 1;
        for (const auto& v : OptionalArray(d_, "devices")) {
            if (!v.isObject())
                Malformed(QStringLiteral("every device must be an object"));
            Device(v.toObject(), ++pos);
        }
        // Routers come after devices, because a router's "unit" is looked up in devices_.
        Routers();
        // System applications use owner kind "system" with owner id 1. DumpNetwork reads them back
        // with the same pair.
        Apps(OptionalArray(d_, "componentApps"), QStringLiteral("system"), 1);
    }

private:
    void Channels()
    {
        const QJsonArray channels = OptionalArray(d_, "channels");
        int pos = 0;
        for (const auto& v : channels) {
            // A bare string stands for {"name": text}. Any other value that is not an object
            // becomes an empty object and then fails the name check.
            const QJsonObject c = v.isString() ? QJsonObject{{QStringLiteral("name"), v.toString()}} : v.toObject();
            const QString name = RequiredText(c, "name", QStringLiteral("A channel"));
            // Channel names must be unique, because channels_ maps each name to a single row.
            if (channels_.count(name))
                Malformed(QStringLiteral("the channel \"%1\" is listed twice").arg(name));
            // Listed channels get pos 1, 2, 3 and so on, in the order given.
            const auto id = Insert(s_, QStringLiteral("INSERT INTO channels(name, pos) VALUES(?, ?)"), {name, ++pos});
            channels_[name] = id;
            RecordsOf(c, QStringLiteral("channel"), id);
        }
        // The interface's channel does not have to be listed. When it is not, it is added with pos
        // 0, so a dump ordered by pos lists it first, and a later create from that dump finds it
        // listed.
        const QString niChannel = OptionalText(OptionalObject(d_, "networkInterface"), "channel");
        if (!niChannel.isEmpty() && !channels_.count(niChannel))
            channels_[niChannel] = Insert(s_, QStringLiteral("INSERT INTO channels(name, pos) VALUES(?, 0)"), {niChannel});
    }

    // Walks the tree depth first: each subsystem is inserted, then its own "subsystems" list under
    // its row id. pos counts from 1 within each parent. One map holds the whole tree, so a name
    // must be unique across all levels, not just among its siblings.
    void Subsystems(const QJsonArray& list, std::int64_t parent)
    {
        int pos = 0;
        for (const auto& v : list) {
            const QJsonObject o = v.isString() ? QJsonObject{{QStringLiteral("name"), v.toString()}} : v.toObject();
            const QString name = RequiredText(o, "name", QStringLiteral("A subsystem"));
            if (subsystems_.count(name))
                Malformed(QStringLiteral("the subsystem \"%1\" is listed twice").arg(name));
            const auto id = Insert(s_, QStringLiteral("INSERT INTO subsystems(name, parent_id, pos) VALUES(?, ?, ?)"),
                                   {name, QVariant::fromValue(parent), ++pos});
            subsystems_[name] = id;
            // firstSubsystem_ becomes the first subsystem inserted, which is the first top-level
            // one listed. This is the default subsystem for devices and routers that name none.
            if (firstSubsystem_ == 0)
                firstSubsystem_ = id;
            Subsystems(OptionalArray(o, "subsystems"), id);
        }
        if (parent == 0 && firstSubsystem_ == 0 && !subsystems_.empty())
            firstSubsystem_ = subsystems_.begin()->second;
    }

    // The name must come from the channels list or be the interface's channel. Anything else
    // fails, with where as the start of the message.
    std::int64_t ChannelId(const QString& name, const QString& where)
    {
        const auto it = channels_.find(name);
        if (it == channels_.end())
            Malformed(QStringLiteral("%1 names the channel \"%2\", which is not listed").arg(where, name));
        return it->second;
    }

    // An empty name picks the default subsystem: the first one listed, or, when none was listed,
    // the single "Subsystem 1" row found at the start of the map. This relies on Build having made
    // subsystems_ non-empty before any caller runs.
    std::int64_t SubsystemId(const QString& name, const QString& where)
    {
        if (name.isEmpty())
            return firstSubsystem_ ? firstSubsystem_ : subsystems_.begin()->second;
        const auto it = subsystems_.find(name);
        if (it == subsystems_.end())
            Malformed(QStringLiteral("%1 names the subsystem \"%2\", which is not listed").arg(where, name));
        return it->second;
    }

    // "records" maps each key to a list of at most three texts, stored in the columns v1 to v3.
    // QJsonObject iterates its keys in sorted order, so the rows are inserted in key order, and
    // RecordsJson, which orders by id, returns them in that same order.
    void RecordsOf(const QJsonObject& o, const QString& ownerKind, std::int64_t owner)
    {
        const QJsonObject records = OptionalObject(o, "records");
        for (auto it = records.begin(); it != records.end(); ++it) {
            const QJsonArray values = it.value().toArray();
            if (!it.value().isArray() || values.size() > 3)
                Malformed(QStringLiteral("the record \"%1\" must be a list of up to three texts").arg(it.key()));
            s_.ExecRepeated(QStringLiteral("INSERT INTO records(owner_kind, owner_id, key, v1, v2, v3) VALUES(?, ?, ?, ?, ?, ?)"),
                            {ownerKind, QVariant::fromValue(owner), it.key(), values.at(0).toString(),
                             values.at(1).toString(), values.at(2).toString()});
        }
    }

    // The interface file for a program ID: the first *.xif file of the search folders whose
    // program ID line names it.
    QString FindXif(const QString& programId)
    {
        // Folders are searched in the order of xifFolders_, and files within each folder are taken
        // by name. The first file whose program ID matches wins.
        for (const QString& folder : xifFolders_) {
            if (folder.isEmpty())
                continue;
            const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.xif"), QStringLiteral("*.XIF")},
                                                                   QDir::Files, QDir::Name);
            for (const QFileInfo& f : files) {
                try {
                    // Each candidate file is read in full just to compare its program ID. A file
                    // that fails to parse is skipped instead of failing the whole build.
                    if (detail::ReadXif(f.absoluteFilePath()).programId == programId)
                        return f.absoluteFilePath();
                } catch (const LnsError&) {
                    // not an interface file we can read: look further
                }
            }
        }
        // An empty result means no file matched. TemplateFor turns that into an error; Templates
        // falls back to a template with no interface.
        return {};
    }

    // Unlike FindXif, a bad file here throws and ends the build. The template is registered under
    // the program ID read from the file, which may differ from the one the description gave. Only
    // the file's name, not its folder, is stored.
    std::int64_t ImportTemplate(const QString& name, const QString& xifPath)
    {
        const detail::XifInterface xif = detail::ReadXif(xifPath);
        const auto id = Insert(s_, QStringLiteral("INSERT INTO templates(name, program_id, kind, xif) VALUES(?, ?, 1, ?)"),
                               {name, xif.programId, QFileInfo(xifPath).fileName()});
        detail::FillInterface(s_, QStringLiteral("template"), id, xif, false);
        templates_[xif.programId] = id;
        return id;
    }

    void Templates()
    {
        for (const auto& v : OptionalArray(d_, "templates")) {
            const QJsonObject t = v.toObject();
            const QString name = RequiredText(t, "name", QStringLiteral("A template"));
            QString xif = OptionalText(t, "xif");
            const QString programId = OptionalText(t, "programId");
            // A relative xif name is tried in each search folder in order. When no folder has it,
            // xif becomes empty, and the program ID search below takes over.
            if (!xif.isEmpty() && !QFileInfo(xif).isAbsolute()) {
                QString found;
                for (const QString& folder : xifFolders_)
                    if (!folder.isEmpty() && QFileInfo::exists(folder + QLatin1Char('/') + xif)) {
                        found = folder + QLatin1Char('/') + xif;
                        break;
                    }
                xif = found;
            }
            // The program ID is only validated when it is used to search for a file. An invalid ID
            // fails here even if no file would have matched.
            if (xif.isEmpty() && !programId.isEmpty())
                xif = FindXif(ProgramIdText(programId, name));
            std::int64_t id = 0;
            if (!xif.isEmpty()) {
                id = ImportTemplate(name, xif);
            } else {
                // Without an interface file the template gets no interface rows. Devices of this
                // template then get none either, and any objectComponentApps entry for it fails
                // its lookup below.
                id = Insert(s_, QStringLiteral("INSERT INTO templates(name, program_id, kind, xif) VALUES(?, ?, 1, '')"),
                            {name, programId.toUpper()});
                // A template with no program ID is stored but cannot be found by TemplateFor.
                if (!programId.isEmpty())
                    templates_[programId.toUpper()] = id;
            }
            Apps(OptionalArray(t, "componentApps"), QStringLiteral("template"), id);
            // The keys name LonMark objects of this template's interface, which ImportTemplate has
            // just stored. A key with no such object fails the build.
            const QJsonObject objectApps = OptionalObject(t, "objectComponentApps");
            for (auto it = objectApps.begin(); it != objectApps.end(); ++it) {
                const auto lmo = s_.Scalar(QStringLiteral("SELECT id FROM lmobjects WHERE owner_kind='template' AND "
                                                          "owner_id=? AND name=?"),
                                           {QVariant::fromValue(id), it.key()});
                if (!lmo)
                    Malformed(QStringLiteral("the template \"%1\" has no LonMark object \"%2\"").arg(name, it.key()));
                Apps(it.value().toArray(), QStringLiteral("lmo"), lmo->toLongLong());
            }
        }
    }

    // Declared templates come first. Otherwise only the unit program ID gets a template, imported
    // on demand. Any other unknown ID returns 0, and that device is stored without interface rows.
    // The on-demand import registers itself in templates_, so later units reuse it.
    std::int64_t TemplateFor(const QString& programId, const QString& device)
    {
        if (const auto it = templates_.find(programId); it != templates_.end())
            return it->second;
        if (programId != detail::UnitProgramId)
            return 0;
        const QString xif = FindXif(programId);
        if (xif.isEmpty())
            Malformed(QStringLiteral("no external interface file for the program ID %1 of device %2 was found")
                          .arg(programId, device));
        // Templates imported on demand always get this fixed template name.
        return ImportTemplate(QStringLiteral("Hovux20"), xif);
    }

    // The network interface is required. Its row has fixed values: commissioned 1, reachable 1,
    // state 4, is_ni 1, pos 1, and empty mac and product. It is placed in the default subsystem.
    // It is not added to devices_, so a router cannot name it as its unit.
    void NetworkInterfaceDevice()
    {
        const QJsonObject ni = OptionalObject(d_, "networkInterface");
        if (ni.isEmpty())
            Malformed(QStringLiteral("the network needs a \"networkInterface\""));
        const QString name = RequiredText(ni, "name", QStringLiteral("The network interface"));
        const QString channel = RequiredText(ni, "channel", QStringLiteral("The network interface"));
        Insert(s_, QStringLiteral("INSERT INTO devices(name, channel_id, subsystem_id, program_id, neuron_id, commissioned, "
                                  "reachable, state, is_ni, mac, product, pos) VALUES(?, ?, ?, ?, ?, 1, 1, 4, 1, '', '', 1)"),
               {name, QVariant::fromValue(ChannelId(channel, name)), QVariant::fromValue(SubsystemId({}, name)),
                OptionalText(ni, "programId", QStringLiteral("0000000000000000")).toUpper(),
                OptionalText(ni, "neuronId", QStringLiteral("000000000000"))});
    }

    // The steps run in a set order, so each later step overrides an earlier one: the device row
    // and records, interface rows copied from the template, the MAC and product variables, the
    // listed properties, the unit configuration derived from those properties, and last the
    // explicit variables and unitState.
    void Device(const QJsonObject& o, int pos)
    {
        const QString name = RequiredText(o, "name", QStringLiteral("A device"));
        // Device names must be unique, because routers look up their unit by name.
        if (devices_.count(name))
            Malformed(QStringLiteral("the device \"%1\" is listed twice").arg(name));
        // A device with no programId is taken to be a unit. Its ID is then checked and uppercased
        // like any other.
        const QString programId =
            ProgramIdText(OptionalText(o, "programId", detail::UnitProgramId), QStringLiteral("device %1").arg(name));
        // When "state" is not given, it defaults to 4 for a commissioned device and 3 otherwise.
        const bool commissioned = OptionalBool(o, "commissioned", true);
        // The MAC is normalised once. The same text goes into the device row, nvoMacAddress, and
        // the unit image built below.
        const QString mac = MacText(OptionalText(o, "mac"), name);
        const auto id = Insert(
            s_,
            QStringLiteral("INSERT INTO devices(name, channel_id, subsystem_id, program_id, neuron_id, commissioned, "
                           "reachable, state, is_ni, mac, product, pos) VALUES(?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?)"),
            {name, QVariant::fromValue(ChannelId(RequiredText(o, "channel", QStringLiteral("Device %1").arg(name)), name)),
             QVariant::fromValue(SubsystemId(OptionalText(o, "subsystem"), name)), programId,
             OptionalText(o, "neuronId"), commissioned ? 1 : 0, OptionalBool(o, "reachable", true) ? 1 : 0,
             OptionalInt(o, "state", commissioned ? 4 : 3), mac, OptionalText(o, "productName"), pos});
        devices_[name] = id;
        RecordsOf(o, QStringLiteral("device"), id);

        // A result of 0 means the device has no interface. It keeps only its row and records, and
        // any properties or variables it lists are not applied.
        const std::int64_t templateId = TemplateFor(programId, name);
        if (templateId == 0)
            return;
        // interfaces_ caches each template's interface as read back from the Store, so many
        // devices of one template read it only once.
        auto cached = interfaces_.find(templateId);
        if (cached == interfaces_.end())
            cached = interfaces_.emplace(templateId, detail::TemplateInterface(s_, templateId)).first;
        detail::FillInterface(s_, QStringLiteral("device"), id, cached->second, false);
        const QVariant deviceId = QVariant::fromValue(id);
        // setNv only updates a variable that exists. A name the interface lacks changes no row and
        // raises no error, which is why the variables loop below checks each name first.
        auto setNv = [&](const QString& nv, const QString& value) {
            s_.ExecRepeated(QStringLiteral("UPDATE nvs SET value=? WHERE owner_kind='device' AND owner_id=? AND name=?"),
                            {value, deviceId, nv});
        };
        setNv(QStringLiteral("nvoMacAddress"), mac);
        setNv(QStringLiteral("nvoProductName"), OptionalText(o, "productName"));

        const QJsonObject properties = OptionalObject(o, "properties");
        for (auto it = properties.begin(); it != properties.end(); ++it) {
            // Properties are matched by format_name across all LonMark objects of the device. When
            // several match, only the first row returned is set.
            QSqlQuery q = s_.Exec(QStringLiteral("SELECT c.id, c.size FROM cps c JOIN lmobjects l ON l.id=c.lmo_id WHERE "
                                                 "l.owner_kind='device' AND l.owner_id=? AND c.format_name=?"),
                                  {deviceId, it.key()});
            if (!q.next())
                Malformed(QStringLiteral("device %1 has no configuration property \"%2\"").arg(name, it.key()));
            const int size = q.value(1).toInt();
            QString stored;
            if (size > 1) {
                QStringList elements;
                for (const auto& e : it.value().toArray())
                    elements << e.toString();
                if (!it.value().isArray() || elements.size() > size)
                    Malformed(QStringLiteral("the property \"%1\" of device %2 must be a list of at most %3 texts")
                                  .arg(it.key(), name)
                                  .arg(size));
                // This relies on Elements giving exactly size entries, since the loop writes
                // indexes 0 to size-1.
                QStringList full = detail::Elements(QString(), size);
                for (int k = 0; k < size; ++k)
                    full[k] = k < elements.size() ? elements[k] : QStringLiteral("0.0.0.0");
                stored = detail::StoredElements(full);
            } else {
                // A scalar property must be a JSON string. Numbers and booleans are rejected
                // rather than converted.
                if (!it.value().isString())
                    Malformed(QStringLiteral("the property \"%1\" of device %2 must be a text").arg(it.key(), name));
                stored = it.value().toString();
            }
            s_.ExecRepeated(QStringLiteral("UPDATE cps SET value=? WHERE id=?"), {stored, q.value(0)});
        }

        // A commissioned unit holds the properties it was given as its configuration.
        if (commissioned && programId == detail::UnitProgramId) {
            // Only the first LonMark object of this type, by idx, supplies the configuration. When
            // the device has none, no config row or derived variables are written.
            const auto lmo = s_.Scalar(QStringLiteral("SELECT id FROM lmobjects WHERE owner_kind='device' AND owner_id=? "
                                                      "AND type=24206 ORDER BY idx LIMIT 1"),
                                       {deviceId});
            if (lmo) {
                detail::UnitConfig config;
                // The configuration is read after the properties above were applied, so it holds
                // the values the description gave. It is keyed by type index, with each value
                // split into size elements.
                s_.EachRow(QStringLiteral("SELECT type_index, size, value FROM cps WHERE lmo_id=?"), {*lmo},
                           [&](const QSqlQuery& q) {
                               config[q.value(0).toInt()] = detail::Elements(q.value(2).toString(), q.value(1).toInt());
                           });
                QJsonObject stored;
                for (const auto& [typeIndex, elements] : config)
                    stored.insert(QString::number(typeIndex), QJsonArray::fromStringList(elements));
                // Stored as compact JSON whose keys are the type indexes in decimal. A "config"
                // key under unitState later replaces this row through its ON CONFLICT clause.
                s_.ExecRepeated(QStringLiteral("INSERT INTO unit_state(device_id, key, value) VALUES(?, 'config', ?)"),
                                {deviceId, QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact))});
                // The variables below are copied out of the built image at fixed offsets.
                // Four-byte fields become dotted text through address(); single bytes become
                // decimal numbers.
                const detail::UnitImage image = detail::BuildUnitImage(mac, config);
                const auto address = [&](int offset) {
                    return detail::DottedText(QByteArray(reinterpret_cast<const char*>(image.data()) + offset, 4));
                };
                setNv(QStringLiteral("nvoCfgCrc"), detail::ConfigCrcText(image));
                setNv(QStringLiteral("nciHostIpAddr"), address(391));
                setNv(QStringLiteral("nciHostIpMask"), address(395));
                setNv(QStringLiteral("nciMltCstIpAddr"), address(399));
                setNv(QStringLiteral("nciDefGtwayAddr"), address(403));
                setNv(QStringLiteral("nciIpMode"), QString::number(image[390]));
                setNv(QStringLiteral("nciPingHbPeriod"), QString::number(image[407]));
            }
        }
        // Explicit variables come last, so they override everything set above, including the
        // derived ones. Each name must exist on the device's interface. A value that is not a JSON
        // string is stored as an empty string.
        const QJsonObject variables = OptionalObject(o, "variables");
        for (auto it = variables.begin(); it != variables.end(); ++it) {
            if (!s_.Scalar(QStringLiteral("SELECT id FROM nvs WHERE owner_kind='device' AND owner_id=? AND name=?"),
                           {deviceId, it.key()}))
                Malformed(QStringLiteral("device %1 has no network variable \"%2\"").arg(name, it.key()));
            setNv(it.key(), it.value().toString());
        }
        // Each entry is upserted, so a key given twice in the database ends up with the
        // description's value, including the "config" row written above.
        const QJsonObject unitState = OptionalObject(o, "unitState");
        for (auto it = unitState.begin(); it != unitState.end(); ++it)
            s_.ExecRepeated(QStringLiteral("INSERT INTO unit_state(device_id, key, value) VALUES(?, ?, ?) "
                                           "ON CONFLICT(device_id, key) DO UPDATE SET value=excluded.value"),
                            {deviceId, it.key(), it.value().toString()});
    }

    // Routers get pos 1, 2, and so on. flags defaults to 4. The program ID defaults to
    // DefaultRouterProgramId and is validated. Near and far each need a listed channel, and their
    // names default to "<router> near" and "<router> far".
    void Routers()
    {
        int pos = 0;
        for (const auto& v : OptionalArray(d_, "routers")) {
            const QJsonObject r = v.toObject();
            const QString name = RequiredText(r, "name", QStringLiteral("A router"));
            const QString where = QStringLiteral("Router %1").arg(name);
            const QJsonObject near = OptionalObject(r, "near"), far = OptionalObject(r, "far");
            std::int64_t unit = 0;
            // The unit is optional and is stored as 0 when absent. DumpNetwork then leaves the
            // "unit" key out.
            if (const QString u = OptionalText(r, "unit"); !u.isEmpty()) {
                const auto it = devices_.find(u);
                if (it == devices_.end())
                    Malformed(QStringLiteral("%1 names the unit \"%2\", which is not listed").arg(where, u));
                unit = it->second;
            }
            const auto id = Insert(
                s_,
                QStringLiteral("INSERT INTO routers(name, flags, unit_id, program_id, near_channel, near_neuron, near_name, "
                               "far_channel, far_neuron, far_name, pos) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {name, OptionalInt(r, "flags", 4), QVariant::fromValue(unit),
                 ProgramIdText(OptionalText(r, "programId", detail::DefaultRouterProgramId), where),
                 QVariant::fromValue(ChannelId(RequiredText(near, "channel", where + QStringLiteral(" near side")), where)),
                 OptionalText(near, "neuronId"), OptionalText(near, "name", name + QStringLiteral(" near")),
                 QVariant::fromValue(ChannelId(RequiredText(far, "channel", where + QStringLiteral(" far side")), where)),
                 OptionalText(far, "neuronId"), OptionalText(far, "name", name + QStringLiteral(" far")), ++pos});
            // A router with no subsystems is given one empty name, which maps to the default
            // subsystem. So every router gets at least one router_subsystems row.
            QJsonArray subsystems = OptionalArray(r, "subsystems");
            if (subsystems.isEmpty())
                subsystems.append(QString());
            int sp = 0;
            for (const auto& sv : subsystems)
                s_.ExecRepeated(QStringLiteral("INSERT INTO router_subsystems(router_id, subsystem_id, pos) VALUES(?, ?, ?)"),
                                {QVariant::fromValue(id), QVariant::fromValue(SubsystemId(sv.toString(), where)), ++sp});
        }
    }

    // Each application needs a name. The other fields default to empty text, 0, or false. An entry
    // that is not an object becomes empty and fails the name check.
    void Apps(const QJsonArray& apps, const QString& ownerKind, std::int64_t owner)
    {
        for (const auto& v : apps) {
            const QJsonObject a = v.toObject();
            s_.Exec(QStringLiteral("INSERT INTO compapps(owner_kind, owner_id, name, program_identifier, object_type, "
                                   "command, description, version, manufacturer, default_action) "
                                   "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {ownerKind, QVariant::fromValue(owner), RequiredText(a, "name", QStringLiteral("A component application")),
                     OptionalText(a, "programIdentifier"), OptionalInt(a, "objectType", 0), OptionalInt(a, "command", 0),
                     OptionalText(a, "description"), OptionalText(a, "version"), OptionalText(a, "manufacturer"),
                     OptionalBool(a, "defaultAction", false) ? 1 : 0});
        }
    }

    Store& s_;
    // The description is held by reference, so it is read in place each time a key is looked up.
    const QJsonObject& d_;
    // Empty entries are kept in the list; both searches skip them.
    QStringList xifFolders_;
    // Maps each channel name to its row id, including the interface's channel when it was not
    // listed.
    std::map<QString, std::int64_t> channels_;
    std::map<QString, std::int64_t> subsystems_;
    // Stays 0 until the first listed subsystem is inserted. The "Subsystem 1" fallback never sets
    // it.
    std::int64_t firstSubsystem_ = 0;
    // Holds only listed devices, never the network interface.
    std::map<QString, std::int64_t> devices_;
    // Keyed by uppercased or file-read program ID. A later template with the same ID replaces the
    // earlier entry.
    std::map<QString, std::int64_t> templates_;  // by program ID
    // Keyed by template row id, and filled lazily by Device.
    std::map<std::int64_t, detail::XifInterface> interfaces_;  // by template row
};

// Removes the database file and SQLite's side files. A file that is not there is passed over,
// because the result of remove is not checked.
void RemoveDatabaseFiles(const QString& path)
{
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        QFile::remove(path + suffix);
}

// ---- dump -------------------------------------------------------------------------------------------

QJsonArray AppsJson(Store& s, const QString& ownerKind, std::int64_t owner)
{
    // Rows come back in insertion order. Every field is written even when it is empty, so the
    // output can be read back by Apps unchanged.
    QJsonArray out;
    QSqlQuery q = s.Exec(QStringLiteral("SELECT name, program_identifier, object_type, command, description, version, "
                                        "manufacturer, default_action FROM compapps WHERE owner_kind=? AND owner_id=? "
                                        "ORDER BY id"),
                         {ownerKind, QVariant::fromValue(owner)});
    while (q.next())
        out.append(QJsonObject{{QStringLiteral("name"), q.value(0).toString()},
                               {QStringLiteral("programIdentifier"), q.value(1).toString()},
                               {QStringLiteral("objectType"), q.value(2).toInt()},
                               {QStringLiteral("command"), q.value(3).toInt()},
                               {QStringLiteral("description"), q.value(4).toString()},
                               {QStringLiteral("version"), q.value(5).toString()},
                               {QStringLiteral("manufacturer"), q.value(6).toString()},
                               {QStringLiteral("defaultAction"), q.value(7).toBool()}});
    return out;
}

// Each record is always written with three texts, whatever count was given at create.
QJsonObject RecordsJson(Store& s, const QString& ownerKind, std::int64_t owner)
{
    QJsonObject out;
    QSqlQuery q = s.Exec(QStringLiteral("SELECT key, v1, v2, v3 FROM records WHERE owner_kind=? AND owner_id=? ORDER BY id"),
                         {ownerKind, QVariant::fromValue(owner)});
    while (q.next())
        out.insert(q.value(0).toString(),
                   QJsonArray{q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
    return out;
}

// Walks the tree by pos from the given parent, adding "subsystems" only when a node has children.
// This mirrors the input form that Subsystems accepts.
QJsonArray SubsystemsJson(Store& s, std::int64_t parent)
{
    QJsonArray out;
    for (const detail::Row& r : s.Rows(QStringLiteral("SELECT id, name FROM subsystems WHERE parent_id=? ORDER BY pos"),
                                       {QVariant::fromValue(parent)})) {
        QJsonObject o{{QStringLiteral("name"), r.name}};
        const QJsonArray children = SubsystemsJson(s, r.id);
        if (!children.isEmpty())
            o.insert(QStringLiteral("subsystems"), children);
        out.append(o);
    }
    return out;
}

// Fills *properties and *variables, which must point at objects, and returns the component
// applications grouped by LonMark object name. Objects with no applications are left out.
QJsonObject InterfaceJson(Store& s, const QString& ownerKind, std::int64_t owner, QJsonObject* properties,
                          QJsonObject* variables)
{
    QJsonObject apps;
    QSqlQuery c = s.Exec(QStringLiteral("SELECT c.format_name, c.size, c.value FROM cps c JOIN lmobjects l ON "
                                        "l.id=c.lmo_id WHERE l.owner_kind=? AND l.owner_id=? ORDER BY c.id"),
                         {ownerKind, QVariant::fromValue(owner)});
    while (c.next()) {
        const int size = c.value(1).toInt();
        if (size > 1) {
            // The unused tail of an array (all 0.0.0.0) is left out; create fills it again.
            QStringList elements = detail::Elements(c.value(2).toString(), size);
            while (!elements.isEmpty()
                   && (elements.back().isEmpty() || elements.back() == QLatin1String("0.0.0.0")))
                elements.removeLast();
            properties->insert(c.value(0).toString(), QJsonArray::fromStringList(elements));
        }
        else
            properties->insert(c.value(0).toString(), c.value(2).toString());
    }
    QSqlQuery n = s.Exec(QStringLiteral("SELECT name, value FROM nvs WHERE owner_kind=? AND owner_id=? ORDER BY id"),
                         {ownerKind, QVariant::fromValue(owner)});
    while (n.next())
        variables->insert(n.value(0).toString(), n.value(1).toString());
    for (const detail::Row& r : s.Rows(QStringLiteral("SELECT id, name FROM lmobjects WHERE owner_kind=? AND owner_id=? "
                                                      "ORDER BY idx"),
                                       {ownerKind, QVariant::fromValue(owner)})) {
        const QJsonArray a = AppsJson(s, QStringLiteral("lmo"), r.id);
        if (!a.isEmpty())
            apps.insert(r.name, a);
    }
    return apps;
}

}  // namespace

namespace detail {

// The name becomes "<name>.db" in the database folder. Leading dots are refused because the lock
// and building files start with ".", and "ObjectServer" is refused because DumpNetwork reads
// ObjectServer.db as the object server's own file.
bool IsNetworkName(const QString& name)
{
    // A NUL would cut the path SQLite opens, and a text that is not valid UTF-16 turns into
    // another file name: either would name a file other than the one checked here.
    return !name.isEmpty() && name.isValidUtf16() && !name.contains(QLatin1Char('/'))
        && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0)) && !name.startsWith(QLatin1Char('.'))
        && name != QLatin1String("ObjectServer");
}

}  // namespace detail

void CreateNetwork(const QString& databaseFolder, const QJsonObject& description, const std::function<void()>& buildBegun)
{
    // A name that is not a string reads as empty and is refused here.
    const QString name = description.value(QStringLiteral("name")).toString();
    if (!detail::IsNetworkName(name))
        Malformed(QStringLiteral("the network needs a \"name\" that can be a file name"));
    if (!QDir().mkpath(databaseFolder))
        throw LnsError(static_cast<int>(ErrorNumber::Database),
                       QStringLiteral("The database folder %1 cannot be created").arg(databaseFolder));
    // Two creates of one network wait for each other on an flock of the lock file. The kernel
    // releases it with its holder, so a lock file left by a create that was killed, at any point
    // (also before it wrote anything into the file), is taken over at once: whether a create
    // holds the lock never depends on what the file holds. The holder removes the file when done.
    const QString hidden = databaseFolder + QStringLiteral("/.") + name + QStringLiteral(".db");
    // The lock file's name comes from the hidden name, so it can never be mistaken for a network.
    const FileLock lock(QFile::encodeName(hidden + QStringLiteral(".lock")).toStdString(), FileLock::OnRelease::RemoveFile);
    if (!lock.locked())
        throw LnsError(static_cast<int>(ErrorNumber::Database),
                       QStringLiteral("The network \"%1\" cannot be created in %2: its lock cannot be taken (%3)")
                           .arg(name, databaseFolder, QString::fromStdString(lock.error())));
    const QString path = databaseFolder + QLatin1Char('/') + name + QStringLiteral(".db");
    // This check runs while the lock is held, so of two creates with one name, only the first can
    // pass it.
    if (QFileInfo::exists(path))
        throw LnsError(static_cast<int>(ErrorNumber::AlreadyExists),
                       QStringLiteral("The network \"%1\" exists already in %2").arg(name, databaseFolder));
    // The network is built under a hidden name, which no network has, and renamed into place
    // only when whole: a create cut short leaves no network, and the next create starts over.
    const QString building = hidden + QStringLiteral(".building");
    // Files left by a create that was killed are removed before building starts.
    RemoveDatabaseFiles(building);
    try {
        {
            // The Store lives in an inner block so that it is destroyed, closing the database,
            // before the file is renamed.
            Store s(building, databaseFolder, nullptr, true);
            // The whole build runs inside Write, with buildBegun called before any row is written.
            // A throw from anywhere inside reaches the catch below.
            s.Write([&] {
                if (buildBegun)
                    buildBegun();
                Builder(s, description).Build();
            });
            // The journal is settled into the database file, so that the one file renamed is the
            // whole network.
            QSqlQuery mode = s.Exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
            if (!mode.next() || mode.value(0).toString() != QLatin1String("delete"))
                throw LnsError(static_cast<int>(ErrorNumber::Database),
                               QStringLiteral("The journal of the network database %1 cannot be settled").arg(building));
        }
        if (!QFile::rename(building, path))
            throw LnsError(static_cast<int>(ErrorNumber::Database),
                           QStringLiteral("The network database %1 cannot be renamed to %2").arg(building, path));
    } catch (...) {
        RemoveDatabaseFiles(building);
        throw;
    }
}

QJsonObject DumpNetwork(const QString& databaseFolder, const QString& networkName)
{
    const QString path = databaseFolder + QLatin1Char('/') + networkName + QStringLiteral(".db");
    // The name is checked before the path is used, so a name with separators cannot reach a file
    // outside the folder.
    if (!detail::IsNetworkName(networkName) || !QFileInfo::exists(path))
        throw LnsError(static_cast<int>(ErrorNumber::NotFound),
                       QStringLiteral("There is no network named \"%1\" in %2").arg(networkName, databaseFolder));
    Store s(path, databaseFolder, nullptr, false);
    QJsonObject out;
    out.insert(QStringLiteral("name"), s.Meta(QStringLiteral("name")));
    if (const QString folder = s.Meta(QStringLiteral("importFolder")); !folder.isEmpty())
        out.insert(QStringLiteral("importFolder"), folder);
    // A missing setting reads as "0", matching the build's default.
    out.insert(QStringLiteral("saveSetting"), s.Meta(QStringLiteral("saveSetting"), QStringLiteral("0")).toInt());
    out.insert(QStringLiteral("routerPulseSetting"), s.Meta(QStringLiteral("routerPulseSetting"), QStringLiteral("0")).toInt());
    QJsonArray calls;
    // systemCalls is a comma-separated meta value; a missing or empty value gives [].
    for (const QString& c : s.Meta(QStringLiteral("systemCalls")).split(QLatin1Char(','), Qt::SkipEmptyParts))
        calls.append(c.toInt());
    out.insert(QStringLiteral("systemCalls"), calls);

    // These map row ids back to names for the output. operator[] with an id that is not present
    // yields an empty name.
    std::map<std::int64_t, QString> channelNames, subsystemNames, deviceNames;
    QJsonArray channels;
    for (const detail::Row& r : s.Rows(QStringLiteral("SELECT id, name FROM channels ORDER BY pos"))) {
        channelNames[r.id] = r.name;
        QJsonObject c{{QStringLiteral("name"), r.name}};
        const QJsonObject records = RecordsJson(s, QStringLiteral("channel"), r.id);
        if (!records.isEmpty())
            c.insert(QStringLiteral("records"), records);
        channels.append(c);
    }
    out.insert(QStringLiteral("channels"), channels);
    out.insert(QStringLiteral("subsystems"), SubsystemsJson(s, 0));
    // Covers every subsystem at any depth, not just the top level that SubsystemsJson starts from.
    for (const detail::Row& r : s.Rows(QStringLiteral("SELECT id, name FROM subsystems")))
        subsystemNames[r.id] = r.name;

    QJsonArray templates;
    // Only a template's applications are dumped, not its properties or variables. xif is just the
    // file name, which create resolves again through its search folders.
    QSqlQuery t = s.Exec(QStringLiteral("SELECT id, name, program_id, xif FROM templates ORDER BY id"));
    while (t.next()) {
        const auto id = t.value(0).toLongLong();
        QJsonObject properties, variables;
        const QJsonObject objectApps = InterfaceJson(s, QStringLiteral("template"), id, &properties, &variables);
        QJsonObject o{{QStringLiteral("name"), t.value(1).toString()},
                      {QStringLiteral("programId"), t.value(2).toString()},
                      {QStringLiteral("xif"), t.value(3).toString()},
                      {QStringLiteral("componentApps"), AppsJson(s, QStringLiteral("template"), id)}};
        if (!objectApps.isEmpty())
            o.insert(QStringLiteral("objectComponentApps"), objectApps);
        templates.append(o);
    }
    out.insert(QStringLiteral("templates"), templates);

    QJsonArray devices;
    QSqlQuery d = s.Exec(QStringLiteral("SELECT id, name, channel_id, subsystem_id, program_id, neuron_id, commissioned, "
                                        "reachable, state, is_ni, mac, product FROM devices ORDER BY pos"));
    // Rows are read in pos order, so the interface at pos 1 comes first.
    while (d.next()) {
        const auto id = d.value(0).toLongLong();
        deviceNames[id] = d.value(1).toString();
        // The interface row goes out as "networkInterface" and is left out of "devices", matching
        // how create reads it.
        if (d.value(9).toBool()) {
            out.insert(QStringLiteral("networkInterface"),
                       QJsonObject{{QStringLiteral("name"), d.value(1).toString()},
                                   {QStringLiteral("channel"), channelNames[d.value(2).toLongLong()]},
                                   {QStringLiteral("programId"), d.value(4).toString()},
                                   {QStringLiteral("neuronId"), d.value(5).toString()}});
            continue;
        }
        QJsonObject o{{QStringLiteral("name"), d.value(1).toString()},
                      {QStringLiteral("channel"), channelNames[d.value(2).toLongLong()]},
                      {QStringLiteral("subsystem"), subsystemNames[d.value(3).toLongLong()]},
                      {QStringLiteral("programId"), d.value(4).toString()},
                      {QStringLiteral("neuronId"), d.value(5).toString()},
                      {QStringLiteral("commissioned"), d.value(6).toBool()},
                      {QStringLiteral("reachable"), d.value(7).toBool()},
                      {QStringLiteral("state"), d.value(8).toInt()},
                      {QStringLiteral("mac"), d.value(10).toString()},
                      {QStringLiteral("productName"), d.value(11).toString()}};
        QJsonObject properties, variables;
        InterfaceJson(s, QStringLiteral("device"), id, &properties, &variables);
        if (!properties.isEmpty())
            o.insert(QStringLiteral("properties"), properties);
        if (!variables.isEmpty())
            o.insert(QStringLiteral("variables"), variables);
        const QJsonObject records = RecordsJson(s, QStringLiteral("device"), id);
        if (!records.isEmpty())
            o.insert(QStringLiteral("records"), records);
        // unit_state is sorted by key, which includes the "config" row written at create.
        QJsonObject unitState;
        QSqlQuery u = s.Exec(QStringLiteral("SELECT key, value FROM unit_state WHERE device_id=? ORDER BY key"),
                             {QVariant::fromValue(id)});
        while (u.next())
            unitState.insert(u.value(0).toString(), u.value(1).toString());
        if (!unitState.isEmpty())
            o.insert(QStringLiteral("unitState"), unitState);
        devices.append(o);
    }
    out.insert(QStringLiteral("devices"), devices);

    QJsonArray routers;
    QSqlQuery r = s.Exec(QStringLiteral("SELECT id, name, flags, unit_id, program_id, near_channel, near_neuron, near_name, "
                                        "far_channel, far_neuron, far_name FROM routers ORDER BY pos"));
    while (r.next()) {
        QJsonArray subsystems;
        for (const detail::Row& sr : s.Rows(QStringLiteral("SELECT s.id, s.name FROM router_subsystems rs JOIN subsystems s "
                                                           "ON s.id=rs.subsystem_id WHERE rs.router_id=? ORDER BY rs.pos"),
                                            {r.value(0)}))
            subsystems.append(sr.name);
        QJsonObject o{{QStringLiteral("name"), r.value(1).toString()},
                      {QStringLiteral("flags"), r.value(2).toInt()},
                      {QStringLiteral("programId"), r.value(4).toString()},
                      {QStringLiteral("subsystems"), subsystems},
                      {QStringLiteral("near"), QJsonObject{{QStringLiteral("channel"), channelNames[r.value(5).toLongLong()]},
                                                           {QStringLiteral("neuronId"), r.value(6).toString()},
                                                           {QStringLiteral("name"), r.value(7).toString()}}},
                      {QStringLiteral("far"), QJsonObject{{QStringLiteral("channel"), channelNames[r.value(8).toLongLong()]},
                                                          {QStringLiteral("neuronId"), r.value(9).toString()},
                                                          {QStringLiteral("name"), r.value(10).toString()}}}};
        // A unit id of 0 means the router has no unit.
        if (const auto unit = r.value(3).toLongLong(); unit != 0)
            o.insert(QStringLiteral("unit"), deviceNames[unit]);
        routers.append(o);
    }
    out.insert(QStringLiteral("routers"), routers);
    // System applications are read with kind "system" and id 1, as Build wrote them.
    out.insert(QStringLiteral("componentApps"), AppsJson(s, QStringLiteral("system"), 1));

    // The object server's own file is made by the first program that opens the object server,
    // file first, tables after: until its table of applications is there, it holds none.
    const QString serverPath = databaseFolder + QStringLiteral("/ObjectServer.db");
    // With no server file, or one without a compapps table yet, "serverComponentApps" is left out.
    if (QFileInfo::exists(serverPath)) {
        Store server(serverPath, databaseFolder, nullptr, false);
        if (server.Scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name='compapps'")))
            out.insert(QStringLiteral("serverComponentApps"), AppsJson(server, QStringLiteral("server"), 0));
    }
    return out;
}

}  // namespace lns
