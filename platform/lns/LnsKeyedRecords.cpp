// The keyed records of the LNS stand-in: the extensions a channel or a device carries, each a key
// with three text values.

#include "platform/lns/Lns.h"

#include "platform/lns/LnsInternal.h"
#include "platform/lns/Store.h"

namespace lns {

using detail::Store;
using detail::StoreOf;
using detail::TextField;
using detail::Throw;

// Reads the key column of this record's own row, looked up by the handle's id.
QString Record::Key() const { return TextField(*this, QStringLiteral("SELECT key FROM records WHERE id=?")); }

namespace {
// Turns a value number into its column name, so 2 gives "v2". The range check comes first because
// the name is spliced into the SQL text rather than bound as a parameter. Any n outside 1 to 3,
// such as 0 or 4, throws InvalidValue before a query is built.
QString RecordColumn(int n)
{
    if (n < 1 || n > 3)
        Throw(ErrorNumber::InvalidValue, QStringLiteral("A record has the values 1 to 3, not %1").arg(n));
    return QStringLiteral("v%1").arg(n);
}
}  // namespace

QString Record::Value(int n) const
{
    return TextField(*this, QStringLiteral("SELECT %1 FROM records WHERE id=?").arg(RecordColumn(n)));
}

void Record::SetValue(int n, const QString& text)
{
    // The column is worked out before Write opens, so a bad n throws without starting a write.
    const QString column = RecordColumn(n);
    Store& s = StoreOf(*this);
    s.Write([&] {
        s.Exec(QStringLiteral("UPDATE records SET %1=? WHERE id=?").arg(column), {text, QVariant::fromValue(id_)});
    });
}

// The collection's key_ is matched against owner_kind and its id_ against owner_id, so a channel's
// records and a device's records with the same id stay apart.
int Records::Count() const
{
    return StoreOf(*this)
        .Scalar(QStringLiteral("SELECT COUNT(*) FROM records WHERE owner_kind=? AND owner_id=?"),
                {key_, QVariant::fromValue(id_)})
        ->toInt();
}

// Add refuses a second record with the same key for one owner, so at most one id matches here. No
// match throws NotFound.
Record Records::Item(const QString& key) const
{
    const auto id = StoreOf(*this).Scalar(QStringLiteral("SELECT id FROM records WHERE owner_kind=? AND owner_id=? AND key=?"),
                                          {key_, QVariant::fromValue(id_), key});
    if (!id)
        Throw(ErrorNumber::NotFound, QStringLiteral("There is no record with the key \"%1\"").arg(key));
    return Store::Make<Record>(store_, Kind::Record, id->toLongLong());
}

Record Records::Add(const QString& key)
{
    Store& s = StoreOf(*this);
    std::int64_t id = 0;
    // The duplicate check and the insert run inside one write, so the key cannot be taken between
    // them. A new record starts with all three values empty.
    s.Write([&] {
        const auto existing = s.Scalar(QStringLiteral("SELECT id FROM records WHERE owner_kind=? AND owner_id=? AND key=?"),
                                       {key_, QVariant::fromValue(id_), key});
        if (existing)
            Throw(ErrorNumber::AlreadyExists, QStringLiteral("A record with the key \"%1\" exists already").arg(key));
        id = s.Exec(QStringLiteral("INSERT INTO records(owner_kind, owner_id, key, v1, v2, v3) VALUES(?, ?, ?, '', '', '')"),
                    {key_, QVariant::fromValue(id_), key})
                 .lastInsertId()
                 .toLongLong();
    });
    return Store::Make<Record>(store_, Kind::Record, id);
}

}  // namespace lns
