#pragma once
// A fixture for loads against the scripted boot loader: a folder for scripts and files, the unit,
// and the request bytes the boot loader expects.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "tests/flashloader/FakeUnit.h"
#include "tests/flashloader/LoaderHost.h"

class FakeUnitTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }

    // Runs the lines as a load script through the exports.
    LoadOutcome Run(const QStringList& lines, const PollHook& hook = {})
    {
        return LoadThrough(unit.port(), WriteScript(path("script.ldr"), lines), std::chrono::seconds(60), hook);
    }

    QTemporaryDir dir;
    FakeUnit unit;
};

// A write packet as it goes on the wire: address, count (data + 6), data, sum, code, CR.
std::string PacketRequest(std::uint32_t address, const std::string& data, std::uint8_t code);
