/*
 * Builds a test's LNS network in its own temporary folder and opens it. The description becomes a
 * database there, an object server opens that folder, and then the named network and its system 1
 * are opened; each step needs the one before it. The destructor closes them in reverse order.
 * RemoveDevice skips the object server and deletes the device's row from the network's SQLite file
 * directly.
 */
#include "tests/support/TestNetwork.h"

#include "tests/support/TestPaths.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

TestNetwork::TestNetwork(QJsonObject description)
{
    // A description that names its own interface-file folders keeps them; otherwise the project's
    // resources folder is used.
    if (!description.contains(QStringLiteral("xifFolders")))
        description.insert(QStringLiteral("xifFolders"), QJsonArray{SourceDir() + QStringLiteral("/resources")});
    lns::CreateNetwork(dir_.path(), description);
    server_ = std::make_unique<lns::ObjectServer>(dir_.path());
    server_->Open();
    network_ = server_->Networks().Item(description.value(QStringLiteral("name")).toString());
    network_.Open();
    system_ = network_.Systems().Item(1);
    system_.Open();
}

TestNetwork::~TestNetwork()
{
    // Close errors are swallowed so the destructor never throws; the server and then the folder go
    // afterwards, as members are destroyed in reverse order.
    try {
        system_.Close();
        network_.Close();
    } catch (const lns::LnsError&) {
    }
}

lns::AppDevice TestNetwork::device(const QString& name) const
{
    return system_.Subsystems().Item(1).AppDevices().Item(name);
}

void TestNetwork::RemoveDevice(const QString& folder, const QString& network, const QString& device)
{
    // The connection has a name of its own so that it can be removed by that name; the inner block
    // ends db and q first, as removeDatabase expects no handle left on the connection.
    const QString connection = QStringLiteral("another LNS application");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(folder + QLatin1Char('/') + network + QStringLiteral(".db"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        q.prepare(QStringLiteral("DELETE FROM devices WHERE name=?"));
        q.addBindValue(device);
        ASSERT_TRUE(q.exec());
        // Exactly one row must go, so a name that matches no device fails with that name shown.
        ASSERT_EQ(q.numRowsAffected(), 1) << device.toStdString();
    }
    QSqlDatabase::removeDatabase(connection);
}

QJsonObject TestNetwork::OneChannel(QJsonArray devices)
{
    for (auto&& entry : devices) {
        QJsonObject d = entry.toObject();
        for (const auto& [key, value] : {std::pair{"channel", "Hall"}, {"subsystem", "Sub"}, {"programId", "9FF00A0342070B15"},
                                   {"productName", "Hov Ux 2.0"}, {"mac", "0.10.158.133.18.1"},
                                   {"neuronId", "04A1B2C3D400"}})
            if (!d.contains(QLatin1String(key)))
                d.insert(QLatin1String(key), QLatin1String(value));
        entry = d;
    }
    return QJsonObject{
        {"name", "Test"},
        {"networkInterface", QJsonObject{{"name", "LNS Network Interface"}, {"channel", "Backbone"}, {"neuronId", "000000000001"}}},
        {"channels", QJsonArray{"Backbone", "Hall"}},
        {"subsystems", QJsonArray{QJsonObject{{"name", "Sub"}}}},
        {"devices", devices},
    };
}
