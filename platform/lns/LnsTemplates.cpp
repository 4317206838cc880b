// The templates of the LNS stand-in: the template library with its device templates (each with
// the interface an interface file gives it), and the component applications that the object
// server, a system, a template or a LonMark object holds.

#include "platform/lns/Lns.h"

#include "platform/lns/LnsInternal.h"
#include "platform/lns/Store.h"
#include "platform/lns/Xif.h"

#include <QFileInfo>

namespace lns {

using detail::Field;
using detail::NoItem;
using detail::NoObjects;
using detail::Row;
using detail::Store;
using detail::StoreOf;
using detail::TextField;
using detail::Throw;

QString DeviceTemplate::Name() const { return TextField(*this, QStringLiteral("SELECT name FROM templates WHERE id=?")); }

// Unlike Add, a rename does not check for a clash, so names can repeat. This is why Item(name) and
// Remove pick the lowest id.
void DeviceTemplate::SetName(const QString& name)
{
    Store& s = StoreOf(*this);
    s.Write([&] { s.Exec(QStringLiteral("UPDATE templates SET name=? WHERE id=?"), {name, QVariant::fromValue(id_)}); });
}

QString DeviceTemplate::ProgramId() const
{
    return TextField(*this, QStringLiteral("SELECT program_id FROM templates WHERE id=?"));
}

namespace detail {

// Replaces the interface of a template or device by the one an interface file describes.
void FillInterface(Store& s, const QString& ownerKind, std::int64_t owner, const XifInterface& xif, bool replace)
{
    const QVariant id = QVariant::fromValue(owner);
    if (replace) {
        s.Exec(QStringLiteral("DELETE FROM cps WHERE lmo_id IN (SELECT id FROM lmobjects WHERE owner_kind=? AND owner_id=?)"),
               {ownerKind, id});
        s.Exec(QStringLiteral("DELETE FROM lmobjects WHERE owner_kind=? AND owner_id=?"), {ownerKind, id});
        s.Exec(QStringLiteral("DELETE FROM nvs WHERE owner_kind=? AND owner_id=?"), {ownerKind, id});
    }
    // Maps an object's index in the interface file to its new row id, so that each property can be
    // tied to its object. objectRows.at throws std::out_of_range if a property names an object
    // index the file does not list.
    std::map<int, std::int64_t> objectRows;
    for (const XifObject& o : xif.objects) {
        s.ExecRepeated(QStringLiteral("INSERT INTO lmobjects(owner_kind, owner_id, idx, type, name) VALUES(?, ?, ?, ?, ?)"),
                       {ownerKind, id, o.index, o.type, o.name});
        objectRows[o.index] = s.LastInsertId();
    }
    for (const XifProperty& p : xif.properties) {
        // A property of several elements is stored as a JSON array of size copies of its default,
        // so size 3 with default "0" gives ["0","0","0"]. A single-element property is stored as
        // plain text.
        const QString value = p.size > 1 ? StoredElements(QStringList(p.size, p.defaultValue)) : p.defaultValue;
        s.ExecRepeated(QStringLiteral("INSERT INTO cps(lmo_id, type_index, format_name, type_name, size, value) "
                                      "VALUES(?, ?, ?, ?, ?, ?)"),
                       {QVariant::fromValue(objectRows.at(p.object)), p.typeIndex, p.formatName, p.typeName, p.size,
                        value});
    }
    // Every variable is attached to the index of the file's first object, or to 0 when the file
    // has no objects.
    const int firstObject = xif.objects.empty() ? 0 : xif.objects.front().index;
    for (const XifVariable& v : xif.variables)
        s.ExecRepeated(QStringLiteral("INSERT INTO nvs(owner_kind, owner_id, lmo_idx, name, direction, type_name, value) "
                                      "VALUES(?, ?, ?, ?, ?, ?, ?)"),
                       {ownerKind, id, firstObject, v.name, v.direction, v.typeName, v.defaultValue});
}

// The interface of a template as an interface description, to give a device the same.
XifInterface TemplateInterface(Store& s, std::int64_t templateId)
{
    XifInterface xif;
    xif.programId = s.Scalar(QStringLiteral("SELECT program_id FROM templates WHERE id=?"), {QVariant::fromValue(templateId)})
                        .value_or(QVariant())
                        .toString();
    QSqlQuery o = s.Exec(QStringLiteral("SELECT id, idx, type, name FROM lmobjects WHERE owner_kind='template' AND "
                                        "owner_id=? ORDER BY idx, id"),
                         {QVariant::fromValue(templateId)});
    // The row ids are kept parallel to xif.objects, so rows[k] belongs to xif.objects[k] when its
    // properties are read.
    std::vector<std::int64_t> rows;
    while (o.next()) {
        xif.objects.push_back({o.value(1).toInt(), o.value(2).toInt(), o.value(3).toString()});
        rows.push_back(o.value(0).toLongLong());
    }
    for (std::size_t k = 0; k < rows.size(); ++k) {
        QSqlQuery c = s.Exec(QStringLiteral("SELECT type_index, format_name, type_name, size, value FROM cps WHERE "
                                            "lmo_id=? ORDER BY id"),
                             {QVariant::fromValue(rows[k])});
        while (c.next()) {
            const int size = c.value(3).toInt();
            // Only the first stored element goes back in as the default. value(0) gives an empty
            // string when the list is empty.
            xif.properties.push_back({xif.objects[k].index, c.value(0).toInt(), c.value(1).toString(),
                                      c.value(2).toString(), size,
                                      Elements(c.value(4).toString(), size).value(0)});
        }
    }
    // The lmo_idx column is not read back; FillInterface sets it again from the first object.
    QSqlQuery n = s.Exec(QStringLiteral("SELECT direction, name, type_name, value FROM nvs WHERE owner_kind='template' "
                                        "AND owner_id=? ORDER BY id"),
                         {QVariant::fromValue(templateId)});
    while (n.next())
        xif.variables.push_back({n.value(0).toString(), n.value(1).toString(), n.value(2).toString(), n.value(3).toString()});
    return xif;
}

}  // namespace detail

void DeviceTemplate::ImportXif(const QString& path)
{
    // The file is read before the write starts, so a read error leaves the template untouched.
    // Only the file's name, without its folder, is stored in xif.
    const detail::XifInterface xif = detail::ReadXif(path);
    Store& s = StoreOf(*this);
    s.Write([&] {
        s.Exec(QStringLiteral("UPDATE templates SET program_id=?, xif=? WHERE id=?"),
               {xif.programId, QFileInfo(path).fileName(), QVariant::fromValue(id_)});
        detail::FillInterface(s, QStringLiteral("template"), id_, xif, true);
    });
}

Interface DeviceTemplate::MainInterface() const
{
    StoreOf(*this);
    // The interface handle carries the template's id with the owner kind "template" as its key.
    return Store::Make<Interface>(store_, Kind::Interface, id_, QStringLiteral("template"));
}

ComponentApps DeviceTemplate::ComponentApplications() const
{
    StoreOf(*this);
    return Store::Make<ComponentApps>(store_, Kind::Collection, id_, QStringLiteral("template"));
}

int DeviceTemplates::Count() const
{
    return StoreOf(*this).Scalar(QStringLiteral("SELECT COUNT(*) FROM templates"))->toInt();
}

// Indexes are 1-based, so 1 gives ids[0]. Anything below 1 or beyond the count goes to NoItem.
DeviceTemplate DeviceTemplates::Item(int index) const
{
    // The ids in order, kept by the store while the database is unchanged (no scan per item).
    const auto ids = StoreOf(*this).Ids(QStringLiteral("SELECT id FROM templates ORDER BY id"));
    if (index < 1 || index > static_cast<int>(ids->size()))
        NoItem(index);
    return Store::Make<DeviceTemplate>(store_, Kind::DeviceTemplate, (*ids)[static_cast<std::size_t>(index - 1)]);
}

DeviceTemplate DeviceTemplates::Item(const QString& name) const
{
    // If several templates share the name, the one with the lowest id is returned.
    const auto rows = StoreOf(*this).Rows(QStringLiteral("SELECT id, name FROM templates WHERE name=? ORDER BY id LIMIT 1"),
                                          {name});
    if (rows.empty())
        NoItem(name);
    return Store::Make<DeviceTemplate>(store_, Kind::DeviceTemplate, rows.front().id);
}

DeviceTemplate DeviceTemplates::FindByProgramId(const QString& programId) const
{
    // Program IDs are compared ignoring case. Templates with no program ID are excluded, so an
    // empty programId never matches and throws NotFound.
    const auto rows = StoreOf(*this).Rows(
        QStringLiteral("SELECT id, name FROM templates WHERE upper(program_id)=upper(?) AND program_id<>'' ORDER BY id LIMIT 1"),
        {programId});
    if (rows.empty())
        Throw(ErrorNumber::NotFound, QStringLiteral("There is no device template for the program ID %1").arg(programId));
    return Store::Make<DeviceTemplate>(store_, Kind::DeviceTemplate, rows.front().id);
}

DeviceTemplate DeviceTemplates::Add(const QString& name, int kind)
{
    Store& s = StoreOf(*this);
    std::int64_t id = 0;
    // The name check and the insert share one write. A new template has an empty program ID and no
    // interface file.
    s.Write([&] {
        if (s.Scalar(QStringLiteral("SELECT id FROM templates WHERE name=?"), {name}))
            Throw(ErrorNumber::AlreadyExists, QStringLiteral("A device template named \"%1\" exists already").arg(name));
        id = s.Exec(QStringLiteral("INSERT INTO templates(name, program_id, kind, xif) VALUES(?, '', ?, '')"), {name, kind})
                 .lastInsertId()
                 .toLongLong();
    });
    return Store::Make<DeviceTemplate>(store_, Kind::DeviceTemplate, id);
}

// Removes the lowest-id template with the name, together with everything it owns. The component
// applications and properties of its LonMark objects go first, because both are found through the
// lmobjects subquery. Then the objects, its variables, its own applications and the template row
// follow.
void DeviceTemplates::Remove(const QString& name)
{
    Store& s = StoreOf(*this);
    s.Write([&] {
        const auto id = s.Scalar(QStringLiteral("SELECT id FROM templates WHERE name=? ORDER BY id LIMIT 1"), {name});
        if (!id)
            NoItem(name);
        // The objects subquery has the same two placeholders as the direct owner filters. One
        // owner list therefore serves every statement except the last.
        const QVariantList owner{QStringLiteral("template"), *id};
        const QString objects = QStringLiteral("SELECT id FROM lmobjects WHERE owner_kind=? AND owner_id=?");
        s.Exec(QStringLiteral("DELETE FROM compapps WHERE owner_kind='lmo' AND owner_id IN (%1)").arg(objects), owner);
        s.Exec(QStringLiteral("DELETE FROM cps WHERE lmo_id IN (%1)").arg(objects), owner);
        s.Exec(QStringLiteral("DELETE FROM lmobjects WHERE owner_kind=? AND owner_id=?"), owner);
        s.Exec(QStringLiteral("DELETE FROM nvs WHERE owner_kind=? AND owner_id=?"), owner);
        s.Exec(QStringLiteral("DELETE FROM compapps WHERE owner_kind=? AND owner_id=?"), owner);
        s.Exec(QStringLiteral("DELETE FROM templates WHERE id=?"), {*id});
    });
}

DeviceTemplates TemplateLibrary::Devices() const
{
    StoreOf(*this);
    return Store::Make<DeviceTemplates>(store_, Kind::Collection, 0, QStringLiteral("templates"));
}
// The hardware, build, program and connection-description template lists are always empty.
Collection<Object> TemplateLibrary::HardwareTemplates() const { return NoObjects(store_); }
Collection<Object> TemplateLibrary::BuildTemplates() const { return NoObjects(store_); }
Collection<Object> TemplateLibrary::ProgramTemplates() const { return NoObjects(store_); }
Collection<Object> TemplateLibrary::ConnectDescTemplates() const { return NoObjects(store_); }

// ---- component applications -----------------------------------------------------------------------

namespace {
// The column name is spliced into the SQL text; every caller passes a fixed literal.
QVariant AppField(const ComponentApp& app, const char* column)
{
    return Field(app, QStringLiteral("SELECT %1 FROM compapps WHERE id=?").arg(QLatin1String(column)));
}

void SetAppField(const ComponentApp& app, const char* column, const QVariant& value)
{
    Store& s = StoreOf(app);
    s.Write([&] {
        s.Exec(QStringLiteral("UPDATE compapps SET %1=? WHERE id=?").arg(QLatin1String(column)),
               {value, QVariant::fromValue(Store::IdOf(app))});
    });
}
}  // namespace

QString ComponentApp::Name() const { return AppField(*this, "name").toString(); }
QString ComponentApp::ProgramIdentifier() const { return AppField(*this, "program_identifier").toString(); }
int ComponentApp::ObjectType() const { return AppField(*this, "object_type").toInt(); }
int ComponentApp::CommandNumber() const { return AppField(*this, "command").toInt(); }
void ComponentApp::SetCommandNumber(int command) { SetAppField(*this, "command", command); }
QString ComponentApp::Description() const { return AppField(*this, "description").toString(); }
void ComponentApp::SetDescription(const QString& text) { SetAppField(*this, "description", text); }
QString ComponentApp::VersionText() const { return AppField(*this, "version").toString(); }
void ComponentApp::SetVersionText(const QString& text) { SetAppField(*this, "version", text); }
QString ComponentApp::ManufacturerText() const { return AppField(*this, "manufacturer").toString(); }
void ComponentApp::SetManufacturerText(const QString& text) { SetAppField(*this, "manufacturer", text); }
bool ComponentApp::DefaultAction() const { return AppField(*this, "default_action").toBool(); }
// The flag is stored as 1 or 0, and DefaultAction reads it back through toBool.
void ComponentApp::SetDefaultAction(bool on) { SetAppField(*this, "default_action", on ? 1 : 0); }

namespace {
// The applications of one owner, ordered by id. This order defines the 1-based positions that Item
// and Remove use.
std::vector<Row> AppRows(const ComponentApps& apps, Store& s, const QString& ownerKind, std::int64_t owner)
{
    (void)apps;
    return s.Rows(QStringLiteral("SELECT id, name FROM compapps WHERE owner_kind=? AND owner_id=? ORDER BY id"),
                  {ownerKind, QVariant::fromValue(owner)});
}
}  // namespace

// Each call reads the whole list again; nothing is cached here.
int ComponentApps::Count() const { return static_cast<int>(AppRows(*this, StoreOf(*this), key_, id_).size()); }

ComponentApp ComponentApps::Item(int index) const
{
    const auto rows = AppRows(*this, StoreOf(*this), key_, id_);
    if (index < 1 || index > static_cast<int>(rows.size()))
        NoItem(index);
    return Store::Make<ComponentApp>(store_, Kind::ComponentApp, rows[index - 1].id);
}

// Compares names exactly and returns the first match in id order.
ComponentApp ComponentApps::Item(const QString& name) const
{
    for (const Row& r : AppRows(*this, StoreOf(*this), key_, id_))
        if (r.name == name)
            return Store::Make<ComponentApp>(store_, Kind::ComponentApp, r.id);
    NoItem(name);
}

// Names must be unique only within one owner; two owners can each hold an application of the same
// name. A new application has command 0, empty texts and the default action off.
ComponentApp ComponentApps::Add(const QString& name, const QString& programIdentifier, int objectType)
{
    Store& s = StoreOf(*this);
    std::int64_t id = 0;
    s.Write([&] {
        for (const Row& r : AppRows(*this, s, key_, id_))
            if (r.name == name)
                Throw(ErrorNumber::AlreadyExists, QStringLiteral("A component application named \"%1\" exists already").arg(name));
        id = s.Exec(QStringLiteral("INSERT INTO compapps(owner_kind, owner_id, name, program_identifier, object_type, "
                                   "command, description, version, manufacturer, default_action) "
                                   "VALUES(?, ?, ?, ?, ?, 0, '', '', '', 0)"),
                    {key_, QVariant::fromValue(id_), name, programIdentifier, objectType})
                 .lastInsertId()
                 .toLongLong();
    });
    return Store::Make<ComponentApp>(store_, Kind::ComponentApp, id);
}

void ComponentApps::Remove(int index)
{
    Store& s = StoreOf(*this);
    // The list is read inside the write, so the index refers to the order at that moment. Removing
    // index 1 moves every later application down by one position.
    s.Write([&] {
        const auto rows = AppRows(*this, s, key_, id_);
        if (index < 1 || index > static_cast<int>(rows.size()))
            NoItem(index);
        s.Exec(QStringLiteral("DELETE FROM compapps WHERE id=?"), {QVariant::fromValue(rows[index - 1].id)});
    });
}

}  // namespace lns
