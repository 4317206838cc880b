// Registering the plug-in's commands as component applications in a network of the LNS
// stand-in, with the interface-file search and conversion in a LonWorks folder of the test's own.

#include "core/ComponentApps.h"
#include "core/LnsGlobals.h"
#include "core/PlugInCommands.h"
#include "platform/ui/MsgBox.h"
#include "platform/xif32bin/XifFile.h"

#include "tests/support/ScopedRegistry.h"
#include "tests/support/TestNetwork.h"
#include "tests/support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

// gtest prints a value in a failure message through a PrintTo overload it can find for that type.
// Without this one, a QString that fails a comparison is shown as a dump of bytes instead of
// quoted text.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// This is the program ID that the unit's templates carry. The hand-written interface files below
// put the same ID, colon-separated, on their fourth line, so the search still matches them to this
// unit.
const QString UnitId = QStringLiteral("9FF00A0342070B15");
// This program identifier marks this plug-in's rows. The removal test expects rows with any other
// identifier, such as "Other.PlugIn", to stay.
const QString Ours = QStringLiteral("Kestrafin.LNSPlugInAPI");

// Builds one component-application row in the form the network description uses, for rows of
// another plug-in or for system rows set up before a run. Description, version and manufacturer
// are fixed, so only the five arguments vary between rows.
QJsonObject App(const QString& name, const QString& programIdentifier, int objectType, int command, bool isDefault = false)
{
    return {{"name", name}, {"programIdentifier", programIdentifier}, {"objectType", objectType}, {"command", command},
            {"description", "another plug-in"}, {"version", "2.0"}, {"manufacturer", "7"}, {"defaultAction", isDefault}};
}

// Each test gets its own registry, and so its own LonWorks folder, plus a responder that records
// every box and answers from a queue. The Import folder is created empty before the test body
// runs.
class ComponentAppsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Tests write Scope and OfferDefault in the shared command table directly. Resetting it
        // here and again in TearDown keeps one test's changes out of the next.
        InitCommandTable();
        import_ = registry_.lonWorksDir() + QStringLiteral("/Import");
        QDir().mkpath(import_);
    }
    void TearDown() override
    {
        // The globals are cleared before net_ is reset, so none of them points into a TestNetwork
        // that has already been destroyed.
        LnsSystem = {};
        LnsNetwork = {};
        ObjectServer = nullptr;
        net_.reset();
        InitCommandTable();
    }

    // Network "Test" with the given templates and system applications, opened as the plug-in
    // opens it.
    void open(const QJsonArray& templates = {}, const QJsonArray& systemApps = {})
    {
        // The templates and componentApps keys are overwritten after OneChannel builds the
        // description, so an empty argument leaves the network with no templates or system rows.
        QJsonObject description = TestNetwork::OneChannel({});
        description["templates"] = templates;
        description["componentApps"] = systemApps;
        net_ = std::make_unique<TestNetwork>(description);
        // The plug-in reaches the object server, network and system only through these globals.
        // They must therefore be set before any RegisterComponentApps or RemoveComponentApps call.
        ObjectServer = &net_->server();
        LnsNetwork = net_->network();
        LnsSystem = net_->system();
    }
    lns::ObjectServer& server() { return net_->server(); }
    // A new dump is taken on every call, so each helper below sees the network as it is at that
    // moment, after every earlier write.
    QJsonObject dump() const { return lns::DumpNetwork(net_->folder(), QStringLiteral("Test")); }
    QJsonObject templateNamed(const QString& name) const
    {
        for (const auto& t : dump()["templates"].toArray())
            if (t.toObject()["name"].toString() == name)
                return t.toObject();
        // A missing template is only a non-fatal failure. The empty object returned makes later
        // field checks fail with empty values instead of stopping the test.
        ADD_FAILURE() << "no template " << name.toStdString();
        return {};
    }
    QStringList templateNames() const
    {
        QStringList names;
        for (const auto& t : dump()["templates"].toArray())
            names << t.toObject()["name"].toString();
        return names;
    }
    // The converter in the LonWorks folder's "bin", as the resource installation puts it.
    void installConverter() const
    {
        QDir().mkpath(registry_.lonWorksDir() + QStringLiteral("/bin"));
        // ASSERT_TRUE inside a void helper returns only from the helper. The calling test goes on,
        // and later checks then fail on the missing converter.
        ASSERT_TRUE(QFile::copy(ProgramDir() + QStringLiteral("/XIF32BIN"), registry_.lonWorksDir() + QStringLiteral("/bin/XIF32BIN")));
    }
    // Returns the absolute path so a test can derive the name of the binary form beside it.
    // Missing parent folders are created first.
    QString placeXif(const QString& relativePath, const QByteArray& content = {}) const
    {
        const QString path = import_ + QLatin1Char('/') + relativePath;
        QDir().mkpath(QFileInfo(path).path());
        // Empty content stands for the real interface file, copied from the source resources. Any
        // other content is written as it is.
        if (content.isEmpty()) {
            EXPECT_TRUE(QFile::copy(SourceDir() + QStringLiteral("/resources/Hovux20.xif"), path));
        } else {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        return path;
    }
    // The row this plug-in is expected to register has command 13, this plug-in's identifier and
    // no default flag. The tests pair objectType 7 with template rows, 28 with LonMark object rows
    // and 12 with object-server rows.
    static QJsonObject ExpectedApp(const QString& name, int objectType)
    {
        return {{"name", name}, {"programIdentifier", Ours}, {"objectType", objectType}, {"command", 13},
                {"description", "Oru Brivanta Plugin"}, {"version", "1.01"}, {"manufacturer", "0"},
                {"defaultAction", false}};
    }

    // Members are destroyed in reverse order, so net_ goes first and the registry with its
    // LonWorks folder goes last.
    ScopedRegistry registry_;
    MsgBoxResponder boxes;
    QString import_;
    std::unique_ptr<TestNetwork> net_;
};

}  // namespace

// The existing template has the unit's program ID under another name. It is found by that ID and
// renamed to "Hovux20". The second run adds no row, which is why each array holds exactly one
// entry.
TEST_F(ComponentAppsTest, AnExistingTemplateIsRenamedAndEachApplicationMadeOnceOverTwoRuns)
{
    open({QJsonObject{{"name", "Old name"}, {"programId", UnitId}, {"xif", "Hovux20.xif"}}});
    RegisterComponentApps();
    RegisterComponentApps();

    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(templateNames(), QStringList{"Hovux20"});
    const QJsonObject unit = templateNamed("Hovux20");
    EXPECT_EQ(unit["componentApps"].toArray(), QJsonArray{ExpectedApp("Kestra_Fin", 7)});
    EXPECT_EQ(unit["objectComponentApps"].toObject()["Configuration Object"].toArray(),
              QJsonArray{ExpectedApp("Kestra_Fin", 28)});
    EXPECT_EQ(dump()["serverComponentApps"].toArray(), QJsonArray{ExpectedApp("Kestra_Fin", 12)});
    EXPECT_EQ(dump()["componentApps"].toArray(), QJsonArray{});
    // Nothing was searched or converted.
    EXPECT_TRUE(QDir(import_).isEmpty());
}

// "Hovux20" is taken by a template with another program ID, so the new template gets "Hovux20
// (1)". On the server, "Kestra_Fin" is held by another plug-in's row, so this row becomes
// "Kestra_Fin (1)".
TEST_F(ComponentAppsTest, ANewTemplateTakesAFreeNameAndIsFilledFromTheConvertedFileOfADeeperFolder)
{
    // A template of another unit has the name; another plug-in has the application name.
    open({QJsonObject{{"name", "Hovux20"}, {"programId", "0102030405060708"}}});
    server().ComponentApplications().Add(QStringLiteral("Kestra_Fin"), QStringLiteral("Other.PlugIn"), 12);
    installConverter();
    // The empty folders a and b sit on either side of a2, whose interface file lies one level
    // deeper, in a2/oru.
    QDir().mkpath(import_ + QStringLiteral("/a"));
    // This file's fourth line holds a different program ID, so the search has to pass over it and
    // keep looking.
    placeXif(QStringLiteral("a2/Other.xif"), "1\n2\n3\n01:02:03:04:05:06:07:08\nOBJECT 0 1 \"O\"\n");
    const QString xif = placeXif(QStringLiteral("a2/oru/Hovux20.xif"));
    QDir().mkpath(import_ + QStringLiteral("/b"));

    RegisterComponentApps();

    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(templateNames(), (QStringList{"Hovux20", "Hovux20 (1)"}));
    const QJsonObject unit = templateNamed("Hovux20 (1)");
    EXPECT_EQ(unit["programId"].toString(), UnitId);
    EXPECT_EQ(unit["componentApps"].toArray(), QJsonArray{ExpectedApp("Kestra_Fin", 7)});
    EXPECT_EQ(unit["objectComponentApps"].toObject()["Configuration Object"].toArray(),
              QJsonArray{ExpectedApp("Kestra_Fin", 28)});
    EXPECT_EQ(templateNamed("Hovux20")["componentApps"].toArray(), QJsonArray{});
    const QJsonArray serverApps = dump()["serverComponentApps"].toArray();
    ASSERT_EQ(serverApps.size(), 2);
    EXPECT_EQ(serverApps[0].toObject()["programIdentifier"].toString(), "Other.PlugIn");
    // The other plug-in's row keeps its place at index 0, and the new row is appended after it.
    EXPECT_EQ(serverApps[1].toObject(), ExpectedApp("Kestra_Fin (1)", 12));

    // The converter left the binary form beside the interface file.
    QFile xfb(xif.left(xif.size() - 3) + QStringLiteral("XFB"));
    ASSERT_TRUE(xfb.open(QIODevice::ReadOnly));
    EXPECT_TRUE(xif::DecodeXfb(xfb.readAll()).has_value());
}

// An XFB already lies beside the text file and no converter is installed, so any box here would
// mean a conversion was tried. The template's program ID comes from the text file.
TEST_F(ComponentAppsTest, AnInterfaceFileWithItsBinaryFormIsImportedWithoutTheConverter)
{
    open();
    placeXif(QStringLiteral("Hovux20.xif"));
    placeXif(QStringLiteral("Hovux20.XFB"), "made earlier");  // no converter is installed
    RegisterComponentApps();
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(templateNamed("Hovux20")["programId"].toString(), UnitId);
    EXPECT_EQ(templateNamed("Hovux20")["componentApps"].toArray().size(), 1);
}

TEST_F(ComponentAppsTest, AMalformedFileGivesTheConvertersFailureBoxAndCancelEndsThatRow)
{
    open();
    installConverter();
    // This file carries the unit's program ID, so the search still picks it, but the converter
    // fails on it.
    const QString xif = placeXif(QStringLiteral("Hovux20.xif"), "1\n2\n3\n9F:F0:0A:03:42:07:0B:15\nOBJECT 0 24206\n");
    // Only three answers are queued, and they match the first row's three boxes: OK to the
    // failure, Cancel at the prompt, OK to the note.
    boxes.answer(MsgResult::OK).answer(MsgResult::Cancel).answer(MsgResult::OK);
    RegisterComponentApps();

    // Rows 0 and 1 each: the converter's failure, the copy prompt (cancelled), the row given up.
    const QList<MsgBoxRecord>& shown = boxes.boxes();
    ASSERT_EQ(shown.size(), 6);
    // "…/Hovux20.xif" loses "xif", which leaves "…/Hovux20.", the stem the expected texts append
    // "XFB" to.
    const QString stem = xif.left(xif.size() - 3);
    EXPECT_EQ(shown[0].text, "The file " + stem + "XFB cannot be found.  Please copy it into the same directory as the XIF file.");
    EXPECT_EQ(shown[0].title, "Cannot Export Database");
    EXPECT_EQ(shown[0].icon, MsgIcon::Critical);
    EXPECT_EQ(shown[1].text, "Copy the external interface file (XIF and XFB versions) for the Hovux20 device type into "
                             "the directory " + import_ + " and click OK");
    EXPECT_EQ(shown[1].title, "Kestra_Fin");
    EXPECT_EQ(shown[1].icon, MsgIcon::Information);
    EXPECT_EQ(shown[1].buttons, MsgButtons::OKCancel);
    EXPECT_EQ(shown[2].text, "No external interface file for the Hovux20 device type was provided.  Kestra_Fin is not "
                             "registered for Hovux20 devices.");
    // The second row shows the same three boxes, in the same order, as the first.
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(shown[i].text, shown[i - 3].text);
    // A failed conversion leaves no binary form behind for a later run to pick up.
    EXPECT_FALSE(QFile::exists(stem + "XFB"));

    // No template application; the object server's row is still registered.
    for (const auto& t : dump()["templates"].toArray())
        EXPECT_TRUE(t.toObject()["componentApps"].toArray().isEmpty());
    EXPECT_EQ(dump()["serverComponentApps"].toArray(), QJsonArray{ExpectedApp("Kestra_Fin", 12)});
}

// An XFB is present, so no conversion runs, and the import itself fails. The report comes first,
// then the copy prompt.
TEST_F(ComponentAppsTest, AFailedImportIsReportedAndTheCopyPromptFollows)
{
    open();
    // The program ID is found, but the file declares no LonMark object, so LNS refuses it.
    const QString xif = placeXif(QStringLiteral("Hovux20.xif"), "1\n2\n3\n9F:F0:0A:03:42:07:0B:15\n");
    placeXif(QStringLiteral("Hovux20.XFB"), "made earlier");
    boxes.answer(MsgResult::OK).answer(MsgResult::OK);  // the report, then OK at the prompt: the file is there
    PlugInCommands[1].Scope = 0;                         // row 0 alone needs the template
    PlugInCommands[2].Scope = 0;
    RegisterComponentApps();

    ASSERT_EQ(boxes.boxes().size(), 2);
    EXPECT_TRUE(boxes.boxes()[0].text.startsWith("Could not import the external interface file " + xif + ".  "))
        << boxes.boxes()[0].text.toStdString();
    EXPECT_TRUE(boxes.boxes()[0].text.contains("no LonMark object"));
    EXPECT_EQ(boxes.boxes()[0].icon, MsgIcon::Information);
    EXPECT_EQ(boxes.boxes()[0].title, "Kestra_Fin");
    EXPECT_TRUE(boxes.boxes()[1].text.startsWith("Copy the external interface file"));
    // The second import fails without a word; the template's application is made all the same.
    EXPECT_EQ(templateNamed("Hovux20")["componentApps"].toArray(), QJsonArray{ExpectedApp("Kestra_Fin", 7)});
}

TEST_F(ComponentAppsTest, TheDefaultActionQuestionClearsOtherPlugInsFlags)
{
    open({QJsonObject{{"name", "Hovux20"}, {"programId", UnitId}, {"xif", "Hovux20.xif"},
                      {"componentApps", QJsonArray{App("Viewer", "Other.PlugIn", 7, 13, true)}}}});
    // The other plug-in's server row starts with the default flag set.
    server().ComponentApplications().Add(QStringLiteral("Other"), QStringLiteral("Other.PlugIn"), 12).SetDefaultAction(true);
    PlugInCommands[0].OfferDefault = true;
    PlugInCommands[1].OfferDefault = true;
    PlugInCommands[2].OfferDefault = true;
    // One answer is queued per row, in row order: template, then LonMark object, then channel
    // objects.
    boxes.answer(MsgResult::Yes).answer(MsgResult::No).answer(MsgResult::No);
    RegisterComponentApps();

    ASSERT_EQ(boxes.boxes().size(), 3);
    EXPECT_EQ(boxes.boxes()[0].text, "Do you wish to make Configure the default action for Hovux20 devices?");
    EXPECT_EQ(boxes.boxes()[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(boxes.boxes()[0].icon, MsgIcon::Question);
    EXPECT_EQ(boxes.boxes()[1].text,
              "Do you wish to make Configure the default action for the LonMark object Configuration Object on Hovux20 devices?");
    EXPECT_EQ(boxes.boxes()[2].text, "Do you wish to make Configure the default action for Channel objects?");

    const QJsonArray templateApps = templateNamed("Hovux20")["componentApps"].toArray();
    ASSERT_EQ(templateApps.size(), 2);
    // The other plug-in's row keeps index 0; this plug-in's row is appended after it.
    EXPECT_FALSE(templateApps[0].toObject()["defaultAction"].toBool());  // the other plug-in's, cleared
    EXPECT_TRUE(templateApps[1].toObject()["defaultAction"].toBool());
    const QJsonArray serverApps = dump()["serverComponentApps"].toArray();
    ASSERT_EQ(serverApps.size(), 2);
    EXPECT_TRUE(serverApps[0].toObject()["defaultAction"].toBool());  // No leaves the others alone
    EXPECT_FALSE(serverApps[1].toObject()["defaultAction"].toBool());
}

// One run registers every row before the removal runs. The other plug-in's template row and system
// row are the ones expected to survive.
TEST_F(ComponentAppsTest, RemovalTakesOnlyThisPlugInsApplicationsAndKeepsTheTemplate)
{
    open({QJsonObject{{"name", "Hovux20"}, {"programId", UnitId}, {"xif", "Hovux20.xif"},
                      {"componentApps", QJsonArray{App("Viewer", "Other.PlugIn", 7, 13)}}}},
         {App("Register", Ours, 3, 50), App("Other register", "Other.PlugIn", 3, 50)});
    RegisterComponentApps();
    RemoveComponentApps();
    EXPECT_TRUE(boxes.boxes().isEmpty());

    const QJsonObject unit = templateNamed("Hovux20");
    const QJsonArray templateApps = unit["componentApps"].toArray();
    ASSERT_EQ(templateApps.size(), 1);
    EXPECT_EQ(templateApps[0].toObject()["name"].toString(), "Viewer");
    // Only this plug-in's row was under the LonMark object, so after removal the whole map is
    // empty.
    EXPECT_TRUE(unit["objectComponentApps"].toObject().isEmpty());
    EXPECT_EQ(dump()["serverComponentApps"].toArray(), QJsonArray{});
    const QJsonArray systemApps = dump()["componentApps"].toArray();
    ASSERT_EQ(systemApps.size(), 1);
    EXPECT_EQ(systemApps[0].toObject()["programIdentifier"].toString(), "Other.PlugIn");
    // A second removal finds nothing more to remove and fails nowhere.
    RemoveComponentApps();
    EXPECT_EQ(dump()["componentApps"].toArray().size(), 1);
}

// A template made for the unit stays only when it was filled: after Cancel at the copy prompt it
// is gone, so that a later Register makes it under its own name.
TEST_F(ComponentAppsTest, CancelAtTheCopyPromptRemovesTheTemplateThisRunMade)
{
    // Each case lists the answers for one row. They are queued twice, once for each of rows 0 and
    // 1. Without a file, the prompt and the note make two boxes per row, four in all. With a file
    // LNS refuses, the failure report comes first, which makes three per row, six in all.
    const struct {
        const char* what;
        QByteArray xif;  // in the import folder beside an XFB; empty: no file
        QList<MsgResult> answers;
    } cases[] = {
        {"no interface file", {}, {MsgResult::Cancel, MsgResult::OK}},
        {"a file LNS refuses", "1\n2\n3\n9F:F0:0A:03:42:07:0B:15\n", {MsgResult::OK, MsgResult::Cancel, MsgResult::OK}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        // open() does not touch the Import folder, so the previous case's files are removed here.
        QDir(import_).removeRecursively();
        QDir().mkpath(import_);
        if (!c.xif.isEmpty()) {
            placeXif(QStringLiteral("Hovux20.xif"), c.xif);
            placeXif(QStringLiteral("Hovux20.XFB"), "made earlier");
        }
        // Clearing drops the boxes recorded so far, so the count at the next check covers only
        // this run.
        boxes.clear();
        for (int row = 0; row < 2; ++row)
            for (MsgResult answer : c.answers)
                boxes.answer(answer);
        RegisterComponentApps();
        EXPECT_EQ(boxes.boxes().size(), 2 * c.answers.size());
        EXPECT_EQ(templateNames(), QStringList{});

        // The file provided since: the next Register makes the template under its own name.
        QDir(import_).removeRecursively();
        placeXif(QStringLiteral("Hovux20.xif"));
        placeXif(QStringLiteral("Hovux20.XFB"), "made earlier");
        boxes.clear();
        RegisterComponentApps();
        EXPECT_TRUE(boxes.boxes().isEmpty());
        EXPECT_EQ(templateNames(), QStringList{"Hovux20"});
        EXPECT_EQ(templateNamed("Hovux20")["programId"].toString(), UnitId);
        EXPECT_EQ(templateNamed("Hovux20")["componentApps"].toArray(), QJsonArray{ExpectedApp("Kestra_Fin", 7)});
    }
}
