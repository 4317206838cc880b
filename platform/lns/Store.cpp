#include "platform/lns/Store.h"

#include <QSqlError>
#include <QThread>

#include <atomic>

namespace lns::detail {

namespace {

std::atomic<int> nextStore{1};

// Every table of a network database. The object server's own database uses the same layout
// (only its component applications are filled).
const char* const SchemaStatements[] = {
    "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS channels (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, pos INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS subsystems (id INTEGER PRIMARY KEY, name TEXT NOT NULL, parent_id INTEGER NOT NULL,"
    " pos INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS devices (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, channel_id INTEGER NOT NULL,"
    " subsystem_id INTEGER NOT NULL, program_id TEXT NOT NULL, neuron_id TEXT NOT NULL, commissioned INTEGER NOT NULL,"
    " reachable INTEGER NOT NULL, state INTEGER NOT NULL, is_ni INTEGER NOT NULL, mac TEXT NOT NULL,"
    " product TEXT NOT NULL, pos INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS records (id INTEGER PRIMARY KEY, owner_kind TEXT NOT NULL, owner_id INTEGER NOT NULL,"
    " key TEXT NOT NULL, v1 TEXT NOT NULL, v2 TEXT NOT NULL, v3 TEXT NOT NULL, UNIQUE(owner_kind, owner_id, key))",
    "CREATE TABLE IF NOT EXISTS templates (id INTEGER PRIMARY KEY, name TEXT NOT NULL, program_id TEXT NOT NULL,"
    " kind INTEGER NOT NULL, xif TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS lmobjects (id INTEGER PRIMARY KEY, owner_kind TEXT NOT NULL, owner_id INTEGER NOT NULL,"
    " idx INTEGER NOT NULL, type INTEGER NOT NULL, name TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS lmobjects_owner ON lmobjects(owner_kind, owner_id)",
    "CREATE TABLE IF NOT EXISTS cps (id INTEGER PRIMARY KEY, lmo_id INTEGER NOT NULL, type_index INTEGER NOT NULL,"
    " format_name TEXT NOT NULL, type_name TEXT NOT NULL, size INTEGER NOT NULL, value TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS cps_lmo ON cps(lmo_id)",
    "CREATE TABLE IF NOT EXISTS nvs (id INTEGER PRIMARY KEY, owner_kind TEXT NOT NULL, owner_id INTEGER NOT NULL,"
    " lmo_idx INTEGER NOT NULL, name TEXT NOT NULL, direction TEXT NOT NULL, type_name TEXT NOT NULL,"
    " value TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS nvs_owner ON nvs(owner_kind, owner_id)",
    "CREATE TABLE IF NOT EXISTS unit_state (device_id INTEGER NOT NULL, key TEXT NOT NULL, value TEXT NOT NULL,"
    " PRIMARY KEY(device_id, key))",
    "CREATE TABLE IF NOT EXISTS routers (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, flags INTEGER NOT NULL,"
    " unit_id INTEGER NOT NULL, program_id TEXT NOT NULL, near_channel INTEGER NOT NULL, near_neuron TEXT NOT NULL,"
    " near_name TEXT NOT NULL, far_channel INTEGER NOT NULL, far_neuron TEXT NOT NULL, far_name TEXT NOT NULL,"
    " pos INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS router_subsystems (router_id INTEGER NOT NULL, subsystem_id INTEGER NOT NULL,"
    " pos INTEGER NOT NULL)",
    // The lookups that would otherwise scan a whole table for every item of a collection: a
    // subsystem's routers, a router's subsystems, the router a unit holds, a channel's and a
    // subsystem's devices in order.
    "CREATE INDEX IF NOT EXISTS router_subsystems_router ON router_subsystems(router_id, subsystem_id)",
    "CREATE INDEX IF NOT EXISTS router_subsystems_subsystem ON router_subsystems(subsystem_id)",
    "CREATE INDEX IF NOT EXISTS routers_pos ON routers(pos)",
    "CREATE INDEX IF NOT EXISTS routers_unit ON routers(unit_id, pos)",
    "CREATE INDEX IF NOT EXISTS devices_channel ON devices(channel_id, pos)",
    "CREATE INDEX IF NOT EXISTS devices_subsystem ON devices(subsystem_id, pos)",
    // A subsystem's subsystems in order, a template by its name.
    "CREATE INDEX IF NOT EXISTS subsystems_parent ON subsystems(parent_id, pos)",
    "CREATE INDEX IF NOT EXISTS templates_name ON templates(name)",
    // A walk of the topology asks for the routers on one channel.
    "CREATE INDEX IF NOT EXISTS routers_near_channel ON routers(near_channel)",
    "CREATE INDEX IF NOT EXISTS routers_far_channel ON routers(far_channel)",
    "CREATE TABLE IF NOT EXISTS compapps (id INTEGER PRIMARY KEY, owner_kind TEXT NOT NULL, owner_id INTEGER NOT NULL,"
    " name TEXT NOT NULL, program_identifier TEXT NOT NULL, object_type INTEGER NOT NULL, command INTEGER NOT NULL,"
    " description TEXT NOT NULL, version TEXT NOT NULL, manufacturer TEXT NOT NULL, default_action INTEGER NOT NULL)",
};

}  // namespace

Store::Store(QString path, QString folder, ObjectServer* server, bool create)
    : path_(std::move(path)), folder_(std::move(folder)), server_(server),
      connectionPrefix_(QStringLiteral("lns-store-%1").arg(nextStore++))
{
    Db();
    if (create)
        CreateSchema();
}

Store::~Store()
{
    prepared_.clear();
    ids_.clear();
    for (const QString& name : connections_) {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.isValid())
                db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
}

QString Store::ThreadConnection() const
{
    return connectionPrefix_ + QLatin1Char('@') + QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId()));
}

QSqlDatabase Store::Db()
{
    const QString name = ThreadConnection();
    if (QSqlDatabase::contains(name))
        return QSqlDatabase::database(name, false);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    connections_.push_back(name);
    db.setDatabaseName(path_);
    // Another process may hold the write lock for a moment: wait for it rather than fail.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        throw LnsError(static_cast<int>(ErrorNumber::Database),
                       QStringLiteral("Cannot open the network database %1: %2").arg(path_, db.lastError().text()));
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    return db;
}

void Store::CreateSchema()
{
    Write([&] {
        for (const char* sql : SchemaStatements)
            Exec(QString::fromLatin1(sql));
    });
}

namespace {

void Prepare(QSqlQuery& q, const QString& sql)
{
    if (!q.prepare(sql))
        throw LnsError(static_cast<int>(ErrorNumber::Database),
                       QStringLiteral("The network database cannot run a query: %1").arg(q.lastError().text()));
}

void BindAndRun(QSqlQuery& q, const QVariantList& binds)
{
    for (int k = 0; k < binds.size(); ++k) {
        const QVariant& v = binds[k];
        // A null text would be stored as NULL; every text column holds a text, if empty.
        if (v.typeId() == QMetaType::QString && v.toString().isNull())
            q.bindValue(k, QStringLiteral(""));
        else
            q.bindValue(k, v);
    }
    if (!q.exec())
        throw LnsError(static_cast<int>(ErrorNumber::Database),
                       QStringLiteral("The network database failed: %1").arg(q.lastError().text()));
}

}  // namespace

QSqlQuery Store::Exec(const QString& sql, const QVariantList& binds)
{
    Reading();
    QSqlQuery q(Db());
    Prepare(q, sql);
    BindAndRun(q, binds);
    return q;
}

QSqlQuery& Store::Prepared(const QString& sql)
{
    QSqlDatabase db = Db();
    const QString key = db.connectionName() + QChar(0) + sql;
    auto it = prepared_.find(key);
    if (it == prepared_.end()) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        Prepare(q, sql);
        it = prepared_.emplace(key, std::move(q)).first;
    }
    return it->second;
}

void Store::ExecRepeated(const QString& sql, const QVariantList& binds)
{
    QSqlQuery& q = Prepared(sql);
    BindAndRun(q, binds);
    q.finish();
}

std::int64_t Store::LastInsertId()
{
    return Scalar(QStringLiteral("SELECT last_insert_rowid()"))->toLongLong();
}

// Both read their whole answer before they return, so their statements are kept prepared and
// reset after each use: the stand-in asks the same few questions many times over.
std::optional<QVariant> Store::Scalar(const QString& sql, const QVariantList& binds)
{
    Reading();
    QSqlQuery& q = Prepared(sql);
    BindAndRun(q, binds);
    std::optional<QVariant> value;
    if (q.next())
        value = q.value(0);
    q.finish();
    return value;
}

std::vector<Row> Store::Rows(const QString& sql, const QVariantList& binds)
{
    Reading();
    QSqlQuery& q = Prepared(sql);
    BindAndRun(q, binds);
    std::vector<Row> rows;
    while (q.next())
        rows.push_back({q.value(0).toLongLong(), q.value(1).toString()});
    q.finish();
    return rows;
}

void Store::EachRow(const QString& sql, const QVariantList& binds, const std::function<void(const QSqlQuery&)>& row)
{
    Reading();
    QSqlQuery& q = Prepared(sql);
    BindAndRun(q, binds);
    try {
        while (q.next())
            row(q);
    } catch (...) {
        q.finish();
        throw;
    }
    q.finish();
}

void Store::BeginRead()
{
    ReadState& r = reads_[ThreadConnection()];
    if (r.depth++ > 0)
        return;
    // The transaction begins with the first read, so that a change right away needs no read
    // transaction ended first.
    r.wanted = true;
    ++wanted_;
}

void Store::EndRead() noexcept
{
    const auto it = reads_.find(ThreadConnection());
    if (it == reads_.end() || it->second.depth == 0)
        return;
    if (--it->second.depth > 0)
        return;
    const ReadState r = it->second;
    reads_.erase(it);
    if (r.wanted)
        --wanted_;
    if (r.open)
        EndReadTransaction();
}

void Store::InterruptRead() noexcept
{
    const auto reading = reads_.find(ThreadConnection());
    if (reading == reads_.end() || reading->second.depth == 0)
        return;
    if (reading->second.open) {
        reading->second.open = false;
        EndReadTransaction();
    }
    if (!reading->second.wanted) {
        reading->second.wanted = true;
        ++wanted_;
    }
}

void Store::EndReadTransaction() noexcept
{
    // The transaction only read: ending it can lose nothing.
    try {
        ExecRepeated(QStringLiteral("COMMIT"), {});
    } catch (...) {
        try {
            ExecRepeated(QStringLiteral("ROLLBACK"), {});
        } catch (...) {
        }
    }
}

void Store::Reading()
{
    if (wanted_ == 0 || depth_ > 0)
        return;  // no read transaction waits to begin, or the reads are a change's
    const auto it = reads_.find(ThreadConnection());
    if (it == reads_.end() || !it->second.wanted)
        return;
    it->second.wanted = false;
    --wanted_;
    try {
        ExecRepeated(QStringLiteral("BEGIN"), {});
        it->second.open = true;
    } catch (const LnsError&) {
        // the reads run one by one
    }
}

void Store::Write(const std::function<void()>& change)
{
    if (depth_ > 0) {
        ++depth_;
        try {
            change();
        } catch (...) {
            --depth_;
            throw;
        }
        --depth_;
        return;
    }
    // A read transaction of this connection ends before the change; the next read after it
    // begins another.
    InterruptRead();
    // BEGIN IMMEDIATE takes the write lock at once (waiting up to the busy time-out), so a
    // transaction never has to upgrade a read lock that another writer has made stale.
    ExecRepeated(QStringLiteral("BEGIN IMMEDIATE"), {});
    depth_ = 1;
    try {
        change();
        depth_ = 0;
        ExecRepeated(QStringLiteral("COMMIT"), {});
    } catch (...) {
        depth_ = 0;
        try {
            ExecRepeated(QStringLiteral("ROLLBACK"), {});
        } catch (const LnsError&) {
        }
        throw;
    }
}

std::pair<std::int64_t, std::int64_t> Store::ChangeMark()
{
    QSqlQuery& q = Prepared(QStringLiteral("SELECT total_changes(), data_version FROM pragma_data_version"));
    BindAndRun(q, {});
    std::pair<std::int64_t, std::int64_t> mark{-1, -1};
    if (q.next())
        mark = {q.value(0).toLongLong(), q.value(1).toLongLong()};
    q.finish();
    return mark;
}

std::shared_ptr<const std::vector<std::int64_t>> Store::Ids(const QString& sql, const QVariantList& binds)
{
    Reading();
    QString key = ThreadConnection() + QChar(0) + sql;
    for (const QVariant& v : binds)
        key += QChar(0) + QString::number(v.typeId()) + QChar(1) + v.toString();
    const auto mark = ChangeMark();
    const auto known = ids_.find(key);
    if (known != ids_.end() && known->second.mark == mark)
        return known->second.ids;
    QSqlQuery& q = Prepared(sql);
    BindAndRun(q, binds);
    auto ids = std::make_shared<std::vector<std::int64_t>>();
    while (q.next())
        ids->push_back(q.value(0).toLongLong());
    q.finish();
    // The lists of many small collections (one per device walked) are not kept for good.
    constexpr std::size_t MaxLists = 256;
    if (known == ids_.end() && ids_.size() >= MaxLists)
        ids_.clear();
    ids_[key] = IdList{mark, ids};
    return ids;
}

QString Store::Meta(const QString& key, const QString& fallback)
{
    const auto v = Scalar(QStringLiteral("SELECT value FROM meta WHERE key=?"), {key});
    return v ? v->toString() : fallback;
}

void Store::SetMeta(const QString& key, const QString& value)
{
    Write([&] {
        Exec(QStringLiteral("INSERT INTO meta(key, value) VALUES(?, ?) ON CONFLICT(key) DO UPDATE SET value=excluded.value"),
             {key, value});
    });
}

Store& StoreOf(const Object& o)
{
    auto store = Store::Of(o);
    if (!store)
        throw LnsError(static_cast<int>(ErrorNumber::NotOpen), QStringLiteral("The object refers to nothing"));
    return *store;
}

}  // namespace lns::detail
