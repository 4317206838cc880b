// Loads through the six exports into the simulated unit on a pseudo-terminal, with S-record files
// made by srec_cat.

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "flashloader/Pyrolink.h"
#include "tests/flashloader/LoaderHost.h"
#include "tests/flashloader/UnitSimProcess.h"

namespace {

// Simulated flash of 0x80000 bytes. The image covers 0x10000 up to 0x12000 (0x2000 bytes). The
// hole covers 0x11000 to 0x11400, inside the first block and ahead of the second block at 0x11800.
constexpr std::uint32_t FlashSize = 0x80000;
constexpr std::uint32_t BlockAddress = 0x10000;
constexpr std::uint32_t SecondBlock = 0x11800;
constexpr std::uint32_t ImageEnd = 0x12000;
constexpr std::uint32_t HoleStart = 0x11000;
constexpr std::uint32_t HoleEnd = 0x11400;

// Writes the value most significant byte first at at..at+3; for example 0x12345678 gives 12 34 56
// 78. The caller must keep at+4 within the string.
void PutBigEndian(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

// Where two memory contents first differ; npos when they are equal.
std::size_t FirstDifference(const std::string& a, const std::string& b)
{
    // When the sizes differ, the first index past the shorter string counts as the first
    // difference.
    if (a.size() != b.size())
        return std::min(a.size(), b.size());
    const auto mismatch = std::mismatch(a.begin(), a.end(), b.begin());
    return mismatch.first == a.end() ? std::string::npos : static_cast<std::size_t>(mismatch.first - a.begin());
}

// Plain byte sum that wraps modulo 2^32; the expected stored checksum is its bitwise complement.
std::uint32_t Sum(const std::string& bytes)
{
    std::uint32_t sum = 0;
    for (char c : bytes)
        sum += static_cast<std::uint8_t>(c);
    return sum;
}

class EndToEnd : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }

    // The firmware image of the unit range [BlockAddress, ImageEnd): two program blocks with
    // their headers (checksum and next-block fields erased), random code, and a hole.
    std::string MakeImage(std::uint32_t size = ImageEnd - BlockAddress) const
    {
        // The content is random on every run, so equality checks cannot pass by chance against a
        // fixed pattern.
        std::string image(size, '\0');
        auto* random = QRandomGenerator::global();
        for (auto& c : image)
            c = static_cast<char>(random->bounded(256));
        // Each header holds the length at +0, the address just past a 0x20-byte header at +4, zero
        // at +8, and erased 0xFFFFFFFF at +12 (checksum) and +16 (next block).
        const auto header = [&](std::uint32_t at, std::uint32_t length) {
            PutBigEndian(image, at, length);
            // For the second block at offset 0x1800 this stores 0x10000 + 0x1800 + 0x20 = 0x11820.
            PutBigEndian(image, at + 4, BlockAddress + at + 0x20);
            PutBigEndian(image, at + 8, 0);
            PutBigEndian(image, at + 12, 0xFFFFFFFF);
            PutBigEndian(image, at + 16, 0xFFFFFFFF);
        };
        header(0, size);
        // Only images of at least 0x2000 bytes get the second header and the 0xFF hole. A 0x400
        // image has the first header alone.
        if (size >= ImageEnd - BlockAddress) {
            header(SecondBlock - BlockAddress, 0x400);
            std::fill(image.begin() + (HoleStart - BlockAddress), image.begin() + (HoleEnd - BlockAddress), '\xFF');
        }
        return image;
    }

    // An S-record file of the image at fileBase, with addresses of addressBytes (2: S1, 3: S2,
    // 4: S3); the hole is left out of the file.
    QString MakeSRecordFile(const std::string& image, std::uint32_t fileBase, int addressBytes, bool withHole = true)
    {
        // The image is split at the hole into two binaries that srec_cat joins at fileBase and
        // fileBase + 0x1400, so no record covers the hole's addresses.
        const QString low = path("low.bin");
        const QString high = path("high.bin");
        // For example, addressBytes 3 names the output Firmware-S2.srec.
        const QString out = path(QStringLiteral("Firmware-S%1.srec").arg(addressBytes - 1));
        QStringList arguments;
        if (withHole) {
            WriteBytes(low, image.substr(0, HoleStart - BlockAddress));
            WriteBytes(high, image.substr(HoleEnd - BlockAddress));
            arguments = {low, "-binary", "-offset", QString::number(fileBase),
                         high, "-binary", "-offset", QString::number(fileBase + (HoleEnd - BlockAddress))};
        } else {
            WriteBytes(low, image);
            arguments = {low, "-binary", "-offset", QString::number(fileBase)};
        }
        arguments << "-o" << out << "-motorola" << QStringLiteral("-address-length=%1").arg(addressBytes);
        QProcess srecCat;
        srecCat.start("srec_cat", arguments);
        EXPECT_TRUE(srecCat.waitForFinished(30000));
        EXPECT_EQ(srecCat.exitCode(), 0) << srecCat.readAllStandardError().toStdString();
        return out;
    }

    QStringList SimArguments() const
    {
        // The simulator starts from flash-before.bin, writes its final flash to flash.bin, and
        // logs each boot request to requests.log.
        return {"--flash-size", QString::number(FlashSize), "--flash-width", "2", "--flash-image", path("flash-before.bin"),
                "--flash-dump", path("flash.bin"), "--boot-log", path("requests.log"), "--eeprom", path("eeprom.bin")};
    }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Flash that was programmed before: nothing of it may survive the erase.
        WriteBytes(path("flash-before.bin"), std::string(FlashSize, '\0'));
    }

    QTemporaryDir dir;
};

// Address length of the records, base address the file uses, and whether the simulated unit starts
// already in its boot loader.
struct Variant {
    int addressBytes;
    std::uint32_t fileBase;
    bool startInBootLoader;
};

class EndToEndVariants : public EndToEnd, public ::testing::WithParamInterface<Variant> {};

// The whole load: the unit switched to its boot loader, flash erased, the file programmed, the
// block's checksum stored, the second block linked, the unit rebooted.
TEST_P(EndToEndVariants, LoadsTheFileIntoFlash)
{
    const Variant variant = GetParam();
    const std::string image = MakeImage();
    const QString file = MakeSRecordFile(image, variant.fileBase, variant.addressBytes);
    // The fsr16 range and file base are written in hex without a prefix, and setcsr covers the
    // 0x2000-byte block from 0x10000.
    const std::string script = WriteScript(path("Load.ldr"),
        {"setloader", "eraseflash",
         QStringLiteral("fsr16 %1 10000 12000 %2").arg(file).arg(variant.fileBase, 0, 16),
         "setcsr 10000 2000", QStringLiteral("link %1").arg(SecondBlock, 0, 16), "reboot", "end"});

    QStringList arguments = SimArguments();
    if (variant.startInBootLoader)
        arguments << "--start-in-bootloader";
    UnitSimProcess sim(arguments);
    ASSERT_TRUE(sim.started());
    const LoadOutcome outcome = LoadThrough(sim.port(), script);
    sim.stop();

    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.boxTitle(), "Status");
    EXPECT_EQ(outcome.boxText(), "Update Complete");

    // The status texts and the progress reached the polling caller.
    const auto& texts = outcome.statusTexts;
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Processing Files"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Erasing Flash Memory"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Programing file " + file.toLower().toStdString()), texts.end());
    EXPECT_TRUE(std::any_of(outcome.progress.begin(), outcome.progress.end(), [](auto p) { return p > 0 && p < 100; }));

    // Expected flash: all 0xFF after the erase, so none of flash-before.bin's zeros may remain.
    // The image sits at 0x10000, with the complement of its byte sum at +12 and the second block's
    // address at +16. The image's 0xFF hole matches the erased flash there.
    std::string expected(FlashSize, '\xFF');
    expected.replace(BlockAddress, image.size(), image);
    PutBigEndian(expected, BlockAddress + 12, ~Sum(image));
    PutBigEndian(expected, BlockAddress + 16, SecondBlock);
    EXPECT_EQ(FirstDifference(ReadBytes(path("flash.bin")), expected), std::string::npos);
}

// S1 uses file base 0, and its 16-bit addresses are enough for a 0x2000-byte image. S2 uses
// 0x10000 and starts outside the boot loader. S3 uses 0x80010000.
INSTANTIATE_TEST_SUITE_P(SRecordTypes, EndToEndVariants,
                         ::testing::Values(Variant{2, 0x0, true}, Variant{3, 0x10000, false}, Variant{4, 0x80010000, true}),
                         [](const auto& info) { return "S" + std::to_string(info.param.addressBytes - 1); });

TEST_F(EndToEnd, StopRequestEndsTheLoad)
{
    // 0x20000 bytes programmed from 0x10000 up to 0x30000.
    const std::string image = MakeImage(0x20000);
    const QString file = MakeSRecordFile(image, BlockAddress, 3, false);
    const std::string script = WriteScript(path("load.ldr"), {"eraseflash", QStringLiteral("fsr16 %1 10000 30000 10000").arg(file), "end"});
    UnitSimProcess sim(SimArguments() << "--start-in-bootloader");
    ASSERT_TRUE(sim.started());
    bool stopped = false;
    // The callback asks for a stop only once, at the first progress report of 10 or more.
    const LoadOutcome outcome = LoadThrough(sim.port(), script, std::chrono::seconds(60), [&](const std::string&, std::uint8_t progress) {
        if (progress >= 10 && !stopped) {
            SetDllStatus(254);
            stopped = true;
        }
    });
    sim.stop();
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.boxTitle(), "Error");
    EXPECT_EQ(outcome.boxText(), "User Forced Termination");
    // The load ended part-way: the end of the image never reached the flash.
    const std::string flash = ReadBytes(path("flash.bin"));
    // The last 256 bytes below 0x30000 are still erased.
    EXPECT_EQ(flash.substr(0x2FF00, 0x100), std::string(0x100, '\xFF'));
    // After the end the status stays 0xFF.
    SetDllStatus(0);
    EXPECT_EQ(GetDllStatus(nullptr, nullptr), 0xFF);
}

TEST_F(EndToEnd, RefusedPacketIsSentAgain)
{
    // 1024 bytes, sent as 16 packets of 64 bytes each.
    const std::string image = MakeImage(0x400);
    const QString file = MakeSRecordFile(image, BlockAddress, 3, false);
    const std::string script = WriteScript(path("load.ldr"), {"eraseflash", QStringLiteral("fsr16 %1 10000 10400 10000").arg(file)});

    {
        // The simulated unit refuses the third packet once, then accepts it.
        UnitSimProcess sim(SimArguments() << "--start-in-bootloader" << "--boot-refuse-packet" << "3" << "--boot-refuse-times" << "1");
        ASSERT_TRUE(sim.started());
        const LoadOutcome outcome = LoadThrough(sim.port(), script);
        sim.stop();
        EXPECT_EQ(outcome.boxText(), "Update Complete");
        EXPECT_EQ(FirstDifference(ReadBytes(path("flash.bin")).substr(BlockAddress, image.size()), image), std::string::npos);
        // The third packet went out twice, the same bytes both times.
        const QStringList log = QString::fromStdString(ReadBytes(path("requests.log"))).split('\n', Qt::SkipEmptyParts);
        // One erase request, 16 packets and one repeat. Index 3 holds the third packet and index 4
        // holds its resend.
        ASSERT_EQ(log.size(), 1 + 16 + 1);
        EXPECT_EQ(log[3], log[4]);
    }
    {
        // Without a refusal count, the third packet is refused on every try.
        UnitSimProcess sim(SimArguments() << "--start-in-bootloader" << "--boot-refuse-packet" << "3");
        ASSERT_TRUE(sim.started());
        const LoadOutcome outcome = LoadThrough(sim.port(), script);
        sim.stop();
        EXPECT_EQ(outcome.boxTitle(), "Error");
        EXPECT_EQ(outcome.boxText(), "Failed at address 65664");  // 0x10080, the third packet
        const QStringList log = QString::fromStdString(ReadBytes(path("requests.log"))).split('\n', Qt::SkipEmptyParts);
        // One erase request, two accepted packets, and four tries of the third before the load
        // gives up.
        EXPECT_EQ(log.size(), 1 + 2 + 4);
    }
}

// A unit that does not answer: each wait ends with its own text.
TEST_F(EndToEnd, SilentUnitGivesTimeOutTexts)
{
    struct Case {
        const char* line;
        const char* text;
    };
    const Case cases[] = {
        {"e 100 1", "Communications Timeout Error"},
        {"fsr x.srec 0 10 0", "Timeout waiting for Memory Id"},
        {"setcsr", "\n\rTimeout waiting for Hov"},
        {"gb 1", "Error Timeout waiting for ack"},
    };
    // The unit never answers, so each command runs into its own wait limit.
    UnitSimProcess sim(SimArguments() << "--start-in-bootloader" << "--boot-silent");
    ASSERT_TRUE(sim.started());
    // The port is opened once and shared by every RunLoad below, then closed with CloseCom.
    ASSERT_EQ(InitCom(sim.port().c_str()), 0);
    for (const Case& c : cases) {
        // The same script file is rewritten with a single command for each case.
        const LoadOutcome outcome = RunLoad(WriteScript(path("load.ldr"), {c.line}));
        EXPECT_EQ(outcome.boxText(), c.text) << c.line;
    }
    CloseCom();
}

TEST_F(EndToEnd, FileWithoutEndRecordSendsNothing)
{
    const std::string image = MakeImage(0x400);
    const QString file = MakeSRecordFile(image, BlockAddress, 3, false);
    // Keep the header and the data records; drop the count and end records.
    QStringList records = QString::fromStdString(ReadBytes(file)).split('\n', Qt::SkipEmptyParts);
    // Keeps only records whose type digit is 0 to 3, so the header and data records stay and the
    // count and end records go. The assertion proves at least one record was dropped.
    const auto kept = std::remove_if(records.begin(), records.end(), [](const QString& r) { return !QString("0123").contains(r.at(1)); });
    ASSERT_NE(kept, records.end());
    records.erase(kept, records.end());
    WriteBytes(file, records.join('\n').toStdString() + "\n");

    UnitSimProcess sim(SimArguments() << "--start-in-bootloader");
    ASSERT_TRUE(sim.started());
    const LoadOutcome outcome = LoadThrough(sim.port(), WriteScript(path("load.ldr"), {QStringLiteral("fsr16 %1 10000 10400 10000").arg(file)}));
    sim.stop();
    EXPECT_EQ(outcome.boxText(), "Error in S record format");
    // The file is rejected before any request reaches the unit.
    EXPECT_EQ(ReadBytes(path("requests.log")), "");
}

}  // namespace
