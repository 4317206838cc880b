// Adds <count> records "<tag>_<i>" to a device of a network, one transaction each, and sets
// value 1 of each to its key, so that several of these running together show whether any change
// is lost. Exit status 0 when every change succeeded.
#include "platform/lns/Lns.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 6) {
        std::fprintf(stderr, "usage: lns_writer FOLDER NETWORK DEVICE TAG COUNT\n");
        return 2;
    }
    const QStringList args = app.arguments();
    try {
        lns::ObjectServer server(args[1]);
        server.Open();
        lns::Network network = server.Networks().Item(args[2]);
        network.Open();
        lns::Records records;
        const auto channels = network.Channels();
        for (int c = 1; c <= channels.Count() && records.IsNothing(); ++c) {
            const auto devices = channels.Item(c).AppDevices();
            for (int d = 1; d <= devices.Count(); ++d)
                if (devices.Item(d).Name() == args[3])
                    records = devices.Item(d).Extensions();
        }
        const int count = args[5].toInt();
        for (int i = 0; i < count; ++i) {
            const QString key = args[4] + QLatin1Char('_') + QString::number(i);
            records.Add(key).SetValue(1, key);
        }
    } catch (const lns::LnsError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
