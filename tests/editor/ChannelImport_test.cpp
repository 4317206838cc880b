// "&Import File" of the main window, chosen from its menu with the file dialog answered.

#include "tests/editor/LnsNetworkFixture.h"
#include "tests/editor/MainWindowFixture.h"

#include "core/Addresses.h"
#include "core/CfgImage.h"
#include "core/ChannelFile.h"
#include "core/Globals.h"
#include "core/LNSPlugInAPI.h"
#include "core/PlugInWindow.h"
#include "platform/ui/Environment.h"
#include "platform/ui/FlexGrid.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QTest>

namespace {

QString WriteFile(const QString& folder, const QString& name, const QByteArray& bytes)
{
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// "&Import File" from the menu, the file dialog answered with `answer` (empty: Cancel).
void Import(fMainAlone& w, CommonDialogResponder& fileDialogs, const QString& answer)
{
    fileDialogs.answer(answer);
    w.menuAction("MenuImport")->trigger();
}

QStringList MemberNames()
{
    QStringList names;
    for (int n = 1; n <= CurrentChannel.MemberCount; ++n)
        names << CurrentChannel.Members[n].Name;
    return names;
}

QStringList GridNames(const fMainAlone& w)
{
    QStringList names;
    for (int row = 1; row < w.fg()->Rows(); ++row)
        if (!w.fg()->TextMatrix(row, 0).isEmpty())
            names << w.fg()->TextMatrix(row, 0);
    return names;
}

class ChannelImport : public MainWindowFixture {
protected:
    // Stand-alone, editing channel "Alpha" with members M1 and M2.
    fMainAlone& startStandAlone()
    {
        writeChannel(QStringLiteral("Alpha"), 2);
        fMainAlone& w = loadStandAlone();
        EXPECT_EQ(CurrentChannel.Name, "Alpha");
        return w;
    }
    QString writeFile(const QString& name, const QByteArray& bytes) { return WriteFile(projectDir(), name, bytes); }
    void import(fMainAlone& w, const QString& answer) { Import(w, fileDialogs, answer); }
    static QByteArray legacyMembers(int count)
    {
        QByteArray text = "mask:255.255.0.0\r\n";
        for (int n = 1; n <= count; ++n)
            text += "member" + QByteArray::number(n) + ":10.1.0." + QByteArray::number(n) + "\r\n";
        return text;
    }
};

}  // namespace

TEST_F(ChannelImport, StandAloneAddsTheOlderFilesMembersAndSettings)
{
    fMainAlone& w = startStandAlone();
    const QString path = writeFile(QStringLiteral("old.ux"),
                                   "MASK:255.255.0.0\r\nipmode:multicast\r\nmulticast:224.0.1.20\r\n"
                                   "member7:10.0.0.7\r\ngateway:10.0.0.254\r\nMember12:10.0.0.12\r\n"
                                   "memberLong:10.0.0.13\r\n");
    import(w, path);

    ASSERT_EQ(fileDialogs.requests().size(), 1);
    const CommonDialogRequest& request = fileDialogs.requests()[0];
    EXPECT_FALSE(request.save);
    EXPECT_EQ(request.title, "Import File");
    EXPECT_EQ(request.fileName, ProjectDir + "*.ux");
    EXPECT_EQ(request.filter, "DOS UX file (*.ux)|*.ux");
    EXPECT_TRUE(boxes.boxes().isEmpty());

    EXPECT_EQ(MemberNames(), (QStringList{"M1", "M2", "member7", "member12", "memberlong"}));
    EXPECT_EQ(GridNames(w), MemberNames());
    EXPECT_EQ(CurrentChannel.Members[3].HostIp, MakeIp(10, 0, 0, 7));
    EXPECT_EQ(CurrentChannel.Members[3].Gateway, MakeIp(10, 0, 0, 254));
    EXPECT_EQ(CurrentChannel.GlobalIpMask, MakeIp(255, 255, 0, 0));
    EXPECT_EQ(CurrentChannel.MulticastIp, MakeIp(224, 0, 1, 20));
    EXPECT_EQ(CurrentChannel.IpMode, static_cast<std::uint8_t>(IpModeCode::Multicast));
    EXPECT_EQ(w.ComboIPMode()->currentIndex(), 1);
    EXPECT_EQ(CurrentChannel.Name, "Alpha");
    EXPECT_EQ(CurrentChannel.Changed, 1);
    EXPECT_FALSE(FileLoading);
    EXPECT_EQ(CurrentMousePointer(), MousePointer::Default);
}

// A member deleted from the grid leaves no copy behind: the member the next import appends in the
// freed slot starts clean and does not share the MAC of the member that moved up.
TEST_F(ChannelImport, StandAloneAppendsFreshMembersIntoTheSlotADeleteFreed)
{
    fMainAlone& w = startStandAlone();
    FlexGrid& fg = *w.fg();
    QTest::mouseClick(fg.viewport(), Qt::LeftButton, {}, fg.viewport()->mapFrom(&fg, fg.CellRect(1, 0).center()));
    w.menuAction("MenuSDeleteMember")->trigger();
    ASSERT_EQ(MemberNames(), QStringList{"M2"});

    import(w, writeFile(QStringLiteral("old.ux"), "member7:10.0.0.7\r\n"));
    ASSERT_EQ(MemberNames(), (QStringList{"M2", "member7"}));
    const MemberRecord& added = CurrentChannel.Members[2];
    EXPECT_EQ(added.HostIp, MakeIp(10, 0, 0, 7));
    EXPECT_EQ(added.Mac, MacAddress{});
    EXPECT_EQ(added.Gateway, IpAddress{});
    EXPECT_EQ(added.MacRefresh, 0);
    EXPECT_EQ(CurrentChannel.Members[1].Mac, MakeMac(0x00, 0x0A, 0x9E, 0x85, 0x12, 2));
}

TEST_F(ChannelImport, StandAloneTakesTheTypeFromTheLastThreeCharacters)
{
    fMainAlone& w = startStandAlone();
    const QByteArray legacy = "member9:10.0.0.9\r\n";
    const struct {
        const char* name;
        const char* text;  // the refusal, or empty when the file is imported
    } cases[] = {
        {"Site.UXP", "File type must be '.UX'"},
        {"Siteuxp", "File type must be '.UX'"},
        {"notes.txt", "File type must be either '.UXP' or '.UX'"},
        {"Site.ux.bak", "File type must be either '.UXP' or '.UX'"},
        {"OLD.UX", ""},
    };
    int members = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        import(w, writeFile(QLatin1String(c.name), legacy));
        if (*c.text) {
            ASSERT_EQ(boxes.boxes().size(), 1);
            EXPECT_EQ(boxes.boxes()[0].text, QLatin1String(c.text));
            EXPECT_EQ(boxes.boxes()[0].title, "Invalid file type");
            EXPECT_EQ(boxes.boxes()[0].buttons, MsgButtons::OK);
            EXPECT_EQ(boxes.boxes()[0].owner, &w);
            EXPECT_EQ(boxes.beeps(), 1);
        } else {
            EXPECT_TRUE(boxes.boxes().isEmpty());
            ++members;
        }
        EXPECT_EQ(CurrentChannel.MemberCount, members);
    }

    // Cancel in the file dialog ends the command without a word.
    boxes.clear();
    import(w, QString());
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(CurrentChannel.MemberCount, members);
}

TEST_F(ChannelImport, StandAloneRefusesAFileThatWouldTakeTheTablePast96Whole)
{
    fMainAlone& w = startStandAlone();
    CurrentChannel.Changed = 0;
    for (const int count : {97, 95}) {
        SCOPED_TRACE(count);
        boxes.clear();
        import(w, writeFile(QStringLiteral("big.ux"), legacyMembers(count)));
        ASSERT_EQ(boxes.boxes().size(), 1);
        EXPECT_EQ(boxes.boxes()[0].title, "File Error");
        EXPECT_TRUE(boxes.boxes()[0].text.contains("more than 96 members.")) << boxes.boxes()[0].text.toStdString();
        EXPECT_EQ(MemberNames(), (QStringList{"M1", "M2"}));
        EXPECT_EQ(GridNames(w), MemberNames());
        EXPECT_EQ(CurrentChannel.GlobalIpMask, MakeIp(255, 255, 255, 0));
        EXPECT_EQ(CurrentChannel.Changed, 0);
        EXPECT_FALSE(FileLoading);
        EXPECT_EQ(CurrentMousePointer(), MousePointer::Default);
    }

    // The members that fit fill the table to its last slot.
    boxes.clear();
    import(w, writeFile(QStringLiteral("big.ux"), legacyMembers(94)));
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(CurrentChannel.MemberCount, 96);
    EXPECT_EQ(CurrentChannel.Members[96].Name, "member94");
    EXPECT_EQ(w.fg()->TextMatrix(96, 0), "member94");
}

TEST_F(ChannelImport, StandAloneLeavesOutMembersWhoseNamesTheChannelHoldsAndSaysWhich)
{
    fMainAlone& w = startStandAlone();
    // A name the file repeats (in other case) is left out with the gateway line that follows it.
    const QString path = writeFile(QStringLiteral("twice.ux"),
                                   "member1:10.1.0.1\r\nmember2:10.1.0.2\r\ngateway:10.1.0.254\r\n"
                                   "MEMBER1:10.1.0.9\r\ngateway:10.9.9.9\r\n");
    const struct {
        const char* round;
        QString leftOut;
    } rounds[] = {
        {"first import", QStringLiteral("member1")},
        {"the same file again", QStringLiteral("member1, member2")},
    };
    for (const auto& r : rounds) {
        SCOPED_TRACE(r.round);
        boxes.clear();
        import(w, path);
        EXPECT_EQ(MemberNames(), (QStringList{"M1", "M2", "member1", "member2"}));
        EXPECT_EQ(GridNames(w), MemberNames());
        EXPECT_EQ(CurrentChannel.Members[3].HostIp, MakeIp(10, 1, 0, 1));
        EXPECT_EQ(CurrentChannel.Members[4].Gateway, MakeIp(10, 1, 0, 254));
        ASSERT_EQ(boxes.boxes().size(), 1);
        EXPECT_EQ(boxes.boxes()[0].title, "Can Not Import Member");
        EXPECT_EQ(boxes.boxes()[0].text,
                  "The channel already holds members of these names; they were not imported: " + r.leftOut);
        EXPECT_EQ(boxes.boxes()[0].owner, &w);
    }
    EXPECT_EQ(w.ComboIPCentral()->count(), 5) << "<none> and each member once";
}

TEST_F(ChannelImport, AnImportThatChangesTheIpModeActsAsTheModeCombo)
{
    // A unicast channel with central site M2 switched to multicast, once in the combo and once by
    // importing a file that says so: the same record, the same saved file, the same images.
    writeChannel(QStringLiteral("Alpha"), 3, IpModeCode::UnicastReplicated, QStringLiteral("M2"));
    fMainAlone& w = loadStandAlone();
    const QString path = writeFile(QStringLiteral("multi.ux"), "ipmode:multicast\r\n");
    const QString file = channelPath(QStringLiteral("Alpha"));
    const auto readFile = [&file] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    struct Result {
        ChannelRecord record;
        std::vector<UnitConfigImage::Bytes> images;
        QString savedCentralMember;
        QByteArray saved;
        QString centralAfterUnicast;
    };
    const auto result = [&] {
        Result r;
        EXPECT_FALSE(w.ComboIPCentral()->isEnabled());
        EXPECT_EQ(w.ComboIPCentral()->currentText(), NoCentralMember);
        r.record = CurrentChannel;
        for (int n = 1; n <= CurrentChannel.MemberCount; ++n) {
            BuildMemberCfgImage(n);
            r.images.push_back(CfgImage.ToBytes());
        }
        r.savedCentralMember = w.SavedCentralMember;
        QTest::mouseClick(w.bSave(), Qt::LeftButton);
        r.saved = readFile();
        // Back to unicast in the combo: the central site chosen before comes back.
        w.ComboIPMode()->setFocus();
        QTest::keyClick(w.ComboIPMode(), Qt::Key_Up);
        r.centralAfterUnicast = CurrentChannel.CentralMember;
        return r;
    };

    w.ComboIPMode()->setFocus();
    QTest::keyClick(w.ComboIPMode(), Qt::Key_Down);
    ASSERT_EQ(w.ComboIPMode()->currentIndex(), 1);
    const Result byCombo = result();

    writeChannel(QStringLiteral("Alpha"), 3, IpModeCode::UnicastReplicated, QStringLiteral("M2"));
    w.menuAction("MenuSReload")->trigger();
    w.SavedCentralMember = NoCentralMember;  // nothing carried over from the first round
    ASSERT_EQ(CurrentChannel.CentralMember, "M2");
    import(w, path);
    ASSERT_EQ(w.ComboIPMode()->currentIndex(), 1);
    const Result byImport = result();

    EXPECT_EQ(byImport.record.IpMode, static_cast<std::uint8_t>(IpModeCode::Multicast));
    EXPECT_EQ(byImport.record.CentralMember, NoCentralMember);
    EXPECT_EQ(byImport.record.CentralMember, byCombo.record.CentralMember);
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(byImport.record.Members[n].Targets, 0) << n;
        EXPECT_EQ(byImport.record.Members[n].Targets, byCombo.record.Members[n].Targets) << n;
    }
    EXPECT_EQ(byImport.record.ChangeBits, byCombo.record.ChangeBits);
    EXPECT_EQ(byImport.images, byCombo.images);
    EXPECT_EQ(byImport.savedCentralMember, byCombo.savedCentralMember);
    EXPECT_TRUE(byImport.saved.contains("CentralMember:<none>"));
    EXPECT_EQ(byImport.saved, byCombo.saved);
    EXPECT_EQ(byCombo.centralAfterUnicast, "M2");
    EXPECT_EQ(byImport.centralAfterUnicast, byCombo.centralAfterUnicast);
}

namespace {

// Plug-in mode on network "Test" whose channel "Hall" holds the units `units` and a meter of
// another kind named "Ux 3"; the window has loaded "Hall" as a "Configure" request does.
class ChannelImportLns : public LnsChannel {
protected:
    fMainAlone& openHall(const QStringList& units)
    {
        QJsonArray devices;
        int n = 0;
        for (const QString& name : units)
            devices << Unit(name, QStringLiteral("0.10.158.1.2.%1").arg(++n));
        devices << QJsonObject{{"name", "Ux 3"}, {"programId", "9000000000000001"}, {"neuronId", "070000000001"},
                               {"productName", "Meter"}};
        fMainAlone& w = open(Network(devices, {}, {"Backbone", "Hall", "Other"}));
        configure(w, QStringLiteral("Hall"));
        EXPECT_EQ(CurrentChannel.Name, "Hall");
        boxes.clear();
        return w;
    }
    // A channel file of channel `channel` with the members `members` (host 10.0.0.n).
    QString writeChannelFile(const QString& fileName, const QString& channel, const QStringList& members)
    {
        const ChannelRecord keep = CurrentChannel;
        MakeChannel(channel, static_cast<int>(members.size()), IpModeCode::UnicastReplicated, NoCentralMember);
        for (int n = 1; n <= members.size(); ++n)
            CurrentChannel.Members[n].Name = members[n - 1];
        const QString path = projectDir() + QLatin1Char('/') + fileName;
        EXPECT_TRUE(SaveChannelFile(path));
        CurrentChannel = keep;
        return path;
    }
    QString writeFile(const QString& name, const QByteArray& bytes) { return WriteFile(projectDir(), name, bytes); }
    void import(fMainAlone& w, const QString& answer) { Import(w, fileDialogs, answer); }
};

}  // namespace

TEST_F(ChannelImportLns, AChannelFileIsMatchedWithTheUnitsOfTheLnsChannel)
{
    fMainAlone& w = openHall({"Ux 1", "Ux 2", "Ux 4"});
    const QJsonObject before = dump();
    const QString path = writeChannelFile("Site.uxp", "Hall", {"Ux 1", "Ux 3", "Ux 2"});
    boxes.answer(MsgResult::OK);
    import(w, path);

    ASSERT_EQ(fileDialogs.requests().size(), 1);
    EXPECT_EQ(fileDialogs.requests()[0].filter, "Lonworks UXP file|*.uxp|DOS UX file (*.ux)|*.ux");
    // The member the LNS channel lacks (a meter of that name is no unit) goes on OK; the unit the
    // file lacks comes in with what LNS holds for it.
    ASSERT_EQ(boxes.boxes().size(), 2);
    EXPECT_EQ(boxes.boxes()[0].text, "The LNS Database does not contain member Ux 3");
    EXPECT_EQ(boxes.boxes()[0].title, "Can Not Import Member");
    EXPECT_EQ(boxes.boxes()[0].buttons, MsgButtons::OKCancel);
    EXPECT_EQ(boxes.boxes()[1].text, "Save LNS Database to make update perminant");
    EXPECT_EQ(boxes.boxes()[1].title, "Import Complete");
    EXPECT_EQ(boxes.beeps(), 1);
    EXPECT_EQ(MemberNames(), (QStringList{"Ux 1", "Ux 2", "Ux 4"}));
    EXPECT_EQ(GridNames(w), MemberNames());
    EXPECT_EQ(CurrentChannel.Members[1].HostIp, MakeIp(10, 0, 0, 1));  // from the file
    EXPECT_EQ(CurrentChannel.Members[2].HostIp, MakeIp(10, 0, 0, 3));
    EXPECT_EQ(CurrentChannel.Members[3].HostIp, IpAddress{});          // from LNS
    EXPECT_EQ(CurrentChannel.Members[3].Mac, MakeMac(0, 10, 158, 1, 2, 3));
    EXPECT_TRUE(CurrentChannel.Members[1].Device == net->device("Ux 1"));
    EXPECT_TRUE(CurrentChannel.Members[3].Device == net->device("Ux 4"));
    EXPECT_EQ(w.ComboCChannel()->currentText(), "Site");
    EXPECT_EQ(CurrentChannel.Changed, 1);
    EXPECT_FALSE(FileLoading);
    EXPECT_FALSE(w.SkipChannelSelect);
    // Nothing reaches the database before the user saves.
    EXPECT_EQ(dump()["devices"], before["devices"]);
    EXPECT_EQ(dump()["channels"], before["channels"]);
}

TEST_F(ChannelImportLns, CancelForAMissingMemberReadsTheChannelAgainFromLns)
{
    fMainAlone& w = openHall({"Ux 1", "Ux 2"});
    // The file's name is not the channel's: the channel read again is the one matched.
    boxes.answer(MsgResult::Cancel);
    import(w, writeChannelFile("Site.uxp", "Hall", {"Ux 7", "Ux 1"}));
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].text, "The LNS Database does not contain member Ux 7");
    EXPECT_EQ(MemberNames(), (QStringList{"Ux 1", "Ux 2"}));
    EXPECT_EQ(CurrentChannel.Members[1].HostIp, IpAddress{});
    EXPECT_EQ(w.ComboCChannel()->currentText(), "Hall");
    EXPECT_EQ(CurrentChannel.Changed, 0);
    EXPECT_FALSE(FileLoading);
}

TEST_F(ChannelImportLns, AFileOfAnUnknownChannelPutsBackTheChannelOpenBefore)
{
    fMainAlone& w = openHall({"Ux 1", "Ux 2"});
    import(w, writeChannelFile("Elsewhere.uxp", "Nowhere", {"Ux 1"}));
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].text, "The LNS Database does not contain channel Nowhere");
    EXPECT_EQ(boxes.boxes()[0].title, "Can Not Import");
    EXPECT_EQ(boxes.beeps(), 1);
    EXPECT_EQ(CurrentChannel.Name, "Hall");
    EXPECT_EQ(MemberNames(), (QStringList{"Ux 1", "Ux 2"}));
    EXPECT_EQ(w.ComboCChannel()->currentText(), "Hall");
    EXPECT_TRUE(w.LnsObjects().Channel == net->network().Channels().Item(QStringLiteral("Hall")));

    // A file the reader refuses (97 members) changes nothing.
    boxes.clear();
    QByteArray text = "Channel:Hall\r\n\r\n";
    for (int n = 1; n <= 97; ++n)
        text += "Member:u" + QByteArray::number(n) + "," + QByteArray::number(std::min(n, 96)) + "\r\n";
    import(w, writeFile(QStringLiteral("Big.uxp"), text));
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].title, "File Error");
    EXPECT_EQ(MemberNames(), (QStringList{"Ux 1", "Ux 2"}));
    EXPECT_EQ(w.ComboCChannel()->currentText(), "Hall");
}

TEST_F(ChannelImportLns, AnOlderFileReplacesTheMembersAndTheUnitsAreAsked)
{
    fMainAlone& w = openHall({"member1", "member2"});
    import(w, writeFile(QStringLiteral("old.ux"), "ipmode:multicast\r\nmember1:10.0.0.1\r\nmember5:10.0.0.5\r\n"));
    ASSERT_EQ(boxes.boxes().size(), 2);
    EXPECT_EQ(boxes.boxes()[0].text, "The LNS Database does not contain member member5");
    EXPECT_EQ(boxes.boxes()[1].title, "Import Complete");
    EXPECT_EQ(MemberNames(), (QStringList{"member1", "member2"}));
    EXPECT_EQ(CurrentChannel.Members[1].HostIp, MakeIp(10, 0, 0, 1));
    // The states were worked out with the units' answers (a member without a host address has
    // none) and repainted.
    EXPECT_NE(CurrentChannel.Members[1].SyncStatus, static_cast<std::uint8_t>(SyncStatusCode::Unknown));
    EXPECT_EQ(CurrentChannel.Members[2].SyncStatus, static_cast<std::uint8_t>(SyncStatusCode::Unknown));
    for (int n = 1; n <= 2; ++n)
        EXPECT_EQ(CurrentChannel.Members[n].RowBits & RowBit::SyncPicture, 0) << n;
    EXPECT_EQ(CurrentChannel.Changed, 1);
}

namespace {

// Network Test: Hall holds U1 and U2, not commissioned; Backbone, the root, holds N1; Yard holds
// no unit; Far holds F1, which holds the router between Backbone and Floor, not Far.
QJsonObject RefusalsNetwork()
{
    return Network({Unit("U1", "0.10.158.1.2.3", false), Unit("U2", "0.10.158.1.2.4", false),
                    Unit("N1", "0.10.158.1.2.9", true, "Backbone"), Unit("F1", "0.10.158.1.3.1", true, "Far")},
                   {Router("R1", "Backbone", "Floor", "0A0000000001", "F1")},
                   {"Backbone", "Hall", "Yard", "Far", "Floor"});
}

}  // namespace

// The file names a channel that Configure refuses, imported with Hall shown or after a refused
// Configure: the load's box, and the window holds no channel, as after that refusal. Nothing
// reaches the network, neither on the import nor on Save.
TEST_F(ChannelImportLns, AFileOfAChannelConfigureRefusesOpensNoChannel)
{
    const struct {
        const char* channel;
        const char* member;  // the file's; Yard's has no unit, the others' have theirs
        const char* title;   // of the refusal's box
    } cases[] = {
        {"Yard", "U1", "Cannot load channel"},
        {"Backbone", "N1", "Invalid Channel"},
        {"Far", "F1", "Drawing Error"},
    };
    // The stored records and values, as text that a failure shows. The units' network variables
    // are left out: the router check pulses Far's units, as Configure of Far does.
    const auto stored = [this] {
        QJsonObject d = dump();
        d.remove("systemCalls");  // the network's openings
        QJsonArray devices;
        for (const QJsonValue& device : d.value("devices").toArray()) {
            QJsonObject o = device.toObject();
            o.remove("variables");
            devices.append(o);
        }
        d["devices"] = devices;
        return QString::fromUtf8(QJsonDocument(d).toJson(QJsonDocument::Compact));
    };
    for (const auto& c : cases) {
        for (const char* shown : {"Hall", "Yard"}) {
            SCOPED_TRACE(std::string(c.channel) + " imported where " + shown + " was configured");
            fMainAlone& w = open(RefusalsNetwork());
            configure(w, QString::fromLatin1(shown));
            const QString path = writeChannelFile(QString::fromLatin1(c.channel) + ".uxp", c.channel, {c.member});
            const QString before = stored();
            boxes.clear();
            boxes.answer(MsgResult::OK);
            import(w, path);

            ASSERT_EQ(boxes.boxes().size(), 1) << boxes.boxes().back().title.toStdString();
            EXPECT_EQ(boxes.boxes()[0].title, c.title);
            EXPECT_EQ(CurrentChannel.Name, "");
            EXPECT_EQ(MemberNames(), QStringList{});
            EXPECT_EQ(GridNames(w), QStringList{});
            EXPECT_EQ(CurrentChannel.Changed, 0);
            EXPECT_TRUE(EndOnRelease);
            EXPECT_EQ(items(w.ComboCChannel()), (QStringList{"Backbone", "Hall", "Far"}));
            EXPECT_EQ(w.ComboCChannel()->currentIndex(), -1);
            EXPECT_FALSE(FileLoading);
            EXPECT_FALSE(w.SkipChannelSelect);
            EXPECT_EQ(stored(), before);

            CurrentChannel.Changed = 1;
            QTest::mouseClick(w.bSave(), Qt::LeftButton);
            EXPECT_EQ(stored(), before);
        }
    }
    EndOnRelease = false;
}

// After a refused Configure, an import that opens a channel leaves the window as the channel's
// load does: the release of the LNS application's object leaves the shown window running.
TEST_F(ChannelImportLns, AnImportThatOpensAChannelAfterARefusedConfigureKeepsTheWindowOnRelease)
{
    MainWindowAsPlugIn host;
    SetPlugInWindowHost([&host]() -> PlugInWindow& { return host; });
    struct HostPutBack {
        ~HostPutBack() { SetPlugInWindowHost({}); }
    } const putBack;
    fMainAlone& w = open(RefusalsNetwork());
    const auto plugIn = std::make_unique<LNSPlugInAPI>();
    plugIn->SendCommand(13, 12, QStringLiteral("Test/Yard"));
    ASSERT_EQ(boxes.boxes().size(), 1);
    ASSERT_EQ(boxes.boxes()[0].title, "Cannot load channel");
    ASSERT_TRUE(EndOnRelease);

    boxes.clear();
    import(w, writeChannelFile("Hall.uxp", "Hall", {"U1", "U2"}));
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].title, "Import Complete");
    EXPECT_EQ(CurrentChannel.Name, "Hall");
    EXPECT_EQ(w.ComboCChannel()->currentText(), "Hall");

    boxes.clear();
    const int exitsBefore = exits;
    plugIn->Release();
    FlushDeletes();
    ASSERT_EQ(exits, exitsBefore);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.boxes().value(0).text.toStdString();
    EXPECT_EQ(CurrentChannel.Name, "Hall");
}
