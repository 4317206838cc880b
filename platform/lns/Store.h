#pragma once
// One open network database (or the object server's own database), shared by every handle into
// it. Each thread gets its own connection; every change runs in one immediate transaction, so
// that two processes writing at once wait for each other instead of failing or losing a change.
// A run of reads may share one read transaction (BeginRead/EndRead); a change made meanwhile ends
// it and runs in its own immediate transaction, and the next read begins a new one.

#include "platform/lns/Lns.h"

#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace lns::detail {

// The program ID of the Hov Ux units that are simulated behind their devices.
inline const QString UnitProgramId = QStringLiteral("9FF00A0342070B15");
// Routers the stand-in creates without an explicit program ID carry this one.
inline const QString DefaultRouterProgramId = QStringLiteral("8000010101000000");

// A network's name is the name of its database file in the database folder: valid text, not
// empty, no NUL, "/" or "\\", not hidden (which also refuses "." and ".."), and not the object
// server's own database.
bool IsNetworkName(const QString& name);

struct Row {
    std::int64_t id = 0;
    QString name;
};

class Store {
public:
    // path: the database file. server: where service-pin messages go (may be null).
    Store(QString path, QString folder, ObjectServer* server, bool create);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    const QString& Path() const { return path_; }
    const QString& Folder() const { return folder_; }
    ObjectServer* Server() const { return server_; }

    // Runs one SQL statement with bound values; throws LnsError(Database) when it fails.
    QSqlQuery Exec(const QString& sql, const QVariantList& binds = {});
    // The same for a statement run many times over (inserts and updates while a network is
    // built): prepared once per connection. Its result must not be walked.
    void ExecRepeated(const QString& sql, const QVariantList& binds);
    // The row id of the last insert on this thread's connection.
    std::int64_t LastInsertId();
    // The first column of the first row, or nullopt when there is no row.
    std::optional<QVariant> Scalar(const QString& sql, const QVariantList& binds = {});
    std::vector<Row> Rows(const QString& sql, const QVariantList& binds = {});
    // Hands every row of the answer to `row`, the statement kept prepared like Scalar's and Rows'
    // (`row` must not run the same statement again).
    void EachRow(const QString& sql, const QVariantList& binds, const std::function<void(const QSqlQuery&)>& row);
    // Runs `change` inside one immediate transaction (nested calls join the outer one). A read
    // transaction open on this thread's connection is ended first, and the next read begins
    // another, whether the change succeeds or not: a read lock is never upgraded, so a change
    // neither waits on its own reads nor fails on a snapshot another writer has made stale.
    void Write(const std::function<void()>& change);

    // One read transaction on this thread's connection for the reads until the matching EndRead,
    // begun by the first of them (nested calls join the outer one; inside a change the reads are
    // the change's). A read transaction that cannot be begun leaves every read to run on its own.
    void BeginRead();
    void EndRead() noexcept;
    // Ends the read transaction open on this thread's connection, if any; while a BeginRead
    // lasts, the next read begins another.
    void InterruptRead() noexcept;

    // The ids the query selects (its first column), in the query's order. The list is read once
    // and kept while the database is unchanged: a change on this thread's connection or a commit
    // by any other connection (another handle's thread, another process) reads it again.
    std::shared_ptr<const std::vector<std::int64_t>> Ids(const QString& sql, const QVariantList& binds = {});

    QString Meta(const QString& key, const QString& fallback = {});
    void SetMeta(const QString& key, const QString& value);

    // Open state of the network and of its system, kept for this process only.
    bool networkOpen = false;
    bool systemOpen = false;

    template <class T> static T Make(const std::shared_ptr<Store>& store, Kind kind, std::int64_t id, QString key = {})
    {
        return T(store, kind, id, std::move(key));
    }
    static std::shared_ptr<Store> Of(const Object& o) { return o.store_; }
    static std::int64_t IdOf(const Object& o) { return o.id_; }
    static const QString& KeyOf(const Object& o) { return o.key_; }
    // The one store of a network database file for all handles of that object server.
    static std::shared_ptr<Store> NetworkStoreOf(ObjectServer& server, const QString& path);

private:
    QString ThreadConnection() const;
    QSqlDatabase Db();
    // Changes when the database may have changed: the rows this connection has changed, and the
    // version SQLite counts up for commits of other connections.
    std::pair<std::int64_t, std::int64_t> ChangeMark();
    // Begins the read transaction a run of reads waits for, before a read outside a change.
    void Reading();
    // Ends this connection's open read transaction (commit, else roll back: it only read).
    void EndReadTransaction() noexcept;
    // The statement prepared once on this thread's connection (forward only), kept for reuse.
    QSqlQuery& Prepared(const QString& sql);
    void CreateSchema();

    QString path_;
    QString folder_;
    QPointer<ObjectServer> server_;
    QString connectionPrefix_;
    std::vector<QString> connections_;
    std::map<QString, QSqlQuery> prepared_;  // by connection name and statement
    int depth_ = 0;
    struct ReadState {
        int depth = 0;        // BeginRead calls not yet ended
        bool open = false;    // a read transaction is open on the connection
        bool wanted = false;  // the next read begins one
    };
    std::map<QString, ReadState> reads_;  // by connection name
    int wanted_ = 0;                      // connections whose next read begins a read transaction
    struct IdList {
        std::pair<std::int64_t, std::int64_t> mark;
        std::shared_ptr<const std::vector<std::int64_t>> ids;
    };
    std::map<QString, IdList> ids_;  // by connection name, statement and bound values
};

struct XifInterface;
// Replaces the interface of a template or device (ownerKind "template" / "device") by the one an
// interface description gives; runs inside the caller's transaction.
// `replace` removes the interface the owner had; a new owner has none.
void FillInterface(Store& s, const QString& ownerKind, std::int64_t owner, const XifInterface& xif, bool replace);
// A template's interface as an interface description.
XifInterface TemplateInterface(Store& s, std::int64_t templateId);
// Elements of an array property as stored (a JSON array text) and back.
QStringList Elements(const QString& stored, int size);
QString StoredElements(const QStringList& elements);

// A handle's store, or LnsError(NotOpen) for a handle that refers to nothing.
Store& StoreOf(const Object& o);

}  // namespace lns::detail
