// Names typed into the name dialogs of the stand-alone window (New Channel, Add New Member,
// Rename Member) and what the channel file then holds: a name must come back from its file as
// it was given, or be refused while it is typed.

#include "tests/editor/MainWindowFixture.h"

#include "core/Addresses.h"
#include "core/ChannelFile.h"
#include "core/Globals.h"
#include "platform/ui/FlexGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// Of the address-control test support: a combo entry picked with the mouse.
void PickWithMouse(QComboBox* combo, int index);

namespace {

constexpr int ColName = 0;

class TypedNames : public MainWindowFixture {
protected:
    // A shown stand-alone window on the channel Alpha of two members M1, M2.
    fMainAlone& open()
    {
        writeChannel(QStringLiteral("Alpha"), 2);
        fMainAlone& w = loadStandAlone();
        w.show();
        QApplication::setActiveWindow(&w);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        boxes.clear();
        return w;
    }

    // Types text as a keyboard does, one key per character; characters beyond Latin-1 too.
    static void typeText(QWidget* box, const QString& text)
    {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, text.mid(i, length), Qt::NoModifier);
            i += length - 1;
        }
    }

    struct Outcome {
        bool stayed = false;  // the dialog was still open after Enter
    };

    // Runs a name command: the dialog that opens gets `name` typed into its box and Enter; when
    // it stays open, its Cancel button closes it.
    static void nameCommand(const std::function<void()>& command, const char* dialogClass, const QString& name,
                            Outcome& outcome)
    {
        OnNextModal(dialogClass, [name, &outcome](QDialog& dialog) {
            auto* box = dialog.findChild<QLineEdit*>();
            box->setFocus();
            box->selectAll();
            typeText(box, name);
            QTest::keyClick(box, Qt::Key_Return);
            outcome.stayed = dialog.isVisible();
            if (outcome.stayed)
                QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("CancelButton")), Qt::LeftButton);
        });
        command();
    }

    static void newChannel(fMainAlone& w, const QString& name, Outcome& outcome)
    {
        nameCommand([&w] { w.menuAction("mChannel")->trigger(); }, "fNewChannel", name, outcome);
    }
    static void addMember(fMainAlone& w, const QString& name, Outcome& outcome)
    {
        nameCommand([&w] { QTest::mouseClick(w.bAddMember(), Qt::LeftButton); }, "fAddMember", name, outcome);
    }
    // Rename Member on the member of `row`, chosen with a click on its name.
    static void renameMember(fMainAlone& w, int row, const QString& name, Outcome& outcome)
    {
        FlexGrid& grid = *w.fg();
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                          grid.viewport()->mapFrom(&grid, grid.CellRect(row, ColName).center()));
        nameCommand([&w] { w.menuAction("MenuRename")->trigger(); }, "fRename", name, outcome);
    }

    QStringList projectFiles() const { return QDir(projectDir()).entryList(QDir::Files | QDir::Hidden); }
    static QByteArray fileBytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QStringList memberNames()
    {
        QStringList names;
        for (int n = 1; n <= CurrentChannel.MemberCount; ++n)
            names << CurrentChannel.Members[n].Name;
        return names;
    }
};

}  // namespace

// A channel file is Windows-1252 text: a character it cannot hold would come back as "?", which
// makes a channel name unreadable and lets two member names become one.
TEST_F(TypedNames, EveryNameDialogRefusesACharacterTheChannelFileCannotHold)
{
    fMainAlone& w = open();
    const QByteArray alpha = fileBytes(channelPath("Alpha"));
    for (const QString& name : {QStringLiteral("Łódź"), QStringLiteral("Ωmega"), QStringLiteral("Σigma"),
                               QStringLiteral("Pump 😀")}) {
        SCOPED_TRACE(name.toStdString());
        struct Dialog {
            const char* title;
            std::function<void(Outcome&)> run;
        };
        const Dialog dialogs[] = {
            {"New Channel", [&](Outcome& o) { newChannel(w, name, o); }},
            {"Add New Member", [&](Outcome& o) { addMember(w, name, o); }},
            {"Rename Member", [&](Outcome& o) { renameMember(w, 2, name, o); }},
        };
        for (const Dialog& dialog : dialogs) {
            SCOPED_TRACE(dialog.title);
            boxes.clear();
            Outcome outcome;
            dialog.run(outcome);
            EXPECT_TRUE(outcome.stayed);
            ASSERT_EQ(boxes.boxes().size(), 1);
            EXPECT_EQ(boxes.boxes()[0].title, "Notice!");
            EXPECT_TRUE(boxes.boxes()[0].text.contains("a channel file cannot hold this character"))
                << boxes.boxes()[0].text.toStdString();
            EXPECT_EQ(CurrentChannel.Name, "Alpha");
            EXPECT_EQ(memberNames(), QStringList({"M1", "M2"}));
            EXPECT_EQ(w.fg()->TextMatrix(2, ColName), "M2");
            EXPECT_EQ(w.ComboCChannel()->currentText(), "Alpha");
        }
    }
    EXPECT_EQ(projectFiles(), QStringList({"Alpha.uxp"}));
    EXPECT_EQ(fileBytes(channelPath("Alpha")), alpha);
}

// The central site is typed freely; a save that cannot write it as it is writes nothing. A ";"
// would end the value, and the file would read back as the member named before it.
TEST_F(TypedNames, SaveThatTheFileCannotHoldWholeFailsAndKeepsTheOldFileAndTheFlag)
{
    const struct {
        QString central;
        const char* reason;
    } cases[] = {
        {QStringLiteral("Ωmega"), "\"Ω\", a character a channel file cannot hold"},
        {QStringLiteral("M2;x"), "\";\""},
        {QStringLiteral(";"), "\";\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.central.toStdString());
        fMainAlone& w = open();
        const QByteArray alpha = fileBytes(channelPath("Alpha"));
        QLineEdit* central = w.ComboIPCentral()->lineEdit();
        QTest::mouseClick(central, Qt::LeftButton);
        central->selectAll();
        typeText(central, c.central);
        QTest::keyClick(central, Qt::Key_Tab);
        ASSERT_EQ(CurrentChannel.CentralMember, c.central);
        ASSERT_EQ(CurrentChannel.Changed, 1);

        QTest::mouseClick(w.bSave(), Qt::LeftButton);
        ASSERT_EQ(boxes.boxes().size(), 1);
        EXPECT_EQ(boxes.boxes()[0].title, "File Error");
        EXPECT_TRUE(boxes.boxes()[0].text.contains(QStringLiteral("The central site contains ") + c.reason))
            << boxes.boxes()[0].text.toStdString();
        EXPECT_EQ(boxes.beeps(), 1);
        EXPECT_EQ(fileBytes(channelPath("Alpha")), alpha);
        EXPECT_EQ(projectFiles(), QStringList({"Alpha.uxp"}));
        EXPECT_EQ(CurrentChannel.Changed, 1);
        EXPECT_EQ(CurrentChannel.CentralMember, c.central);
        EXPECT_EQ(w.ComboIPCentral()->currentText(), c.central);
        fMainAlone::unload();
        FlushDeletes();
    }
}

// The reader drops the blanks that end a value: a channel named with them would be listed under
// one name and saved under another, and a central site so named would lose its member.
TEST_F(TypedNames, BlanksAroundATypedNameAreNoPartOfIt)
{
    fMainAlone& w = open();
    QStringList files{"Alpha.uxp"};
    const struct {
        const char* typed;
        const char* name;
    } channels[] = {{"Foo ", "Foo"}, {" Bar", "Bar"}, {"  Baz  ", "Baz"}};
    for (const auto& c : channels) {
        SCOPED_TRACE(c.typed);
        Outcome outcome;
        newChannel(w, QString::fromLatin1(c.typed), outcome);
        EXPECT_FALSE(outcome.stayed);
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(CurrentChannel.Name, name);
        EXPECT_EQ(w.ComboCChannel()->currentText(), name);
        files << name + ".uxp";
        files.sort();
        EXPECT_EQ(projectFiles(), files);
        EXPECT_TRUE(fileBytes(channelPath(name)).startsWith("Channel:" + name.toLatin1() + "\r\n"));
    }

    // The members of the last channel, named with blanks around.
    Outcome outcome;
    addMember(w, QStringLiteral(" Valve "), outcome);
    addMember(w, QStringLiteral("Pump "), outcome);
    renameMember(w, 1, QStringLiteral("  Gate"), outcome);
    EXPECT_EQ(memberNames(), QStringList({"Gate", "Pump"}));
    EXPECT_EQ(w.fg()->TextMatrix(1, ColName), "Gate");
    QTest::mouseClick(w.bSave(), Qt::LeftButton);
    const QByteArray saved = fileBytes(channelPath("Baz"));
    EXPECT_TRUE(saved.contains("Member:Gate,1\r\n"));
    EXPECT_TRUE(saved.contains("Member:Pump,2\r\n"));
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

// One rule for member names, typed, loaded or imported: two names are one member's when they
// agree without the blanks around them and without regard to letter case; "<none>" means no
// central site; a name the channel file cannot hold is refused or left out.
TEST_F(TypedNames, OneNameRuleForTypedLoadedAndImportedMembers)
{
    // A file of the older program: member "M1 " stored with its final blank.
    MakeChannel(QStringLiteral("Old"), 2, IpModeCode::UnicastReplicated, NoCentralMember);
    CurrentChannel.Members[1].Name = QStringLiteral("M1 ");
    ASSERT_TRUE(SaveChannelFile(channelPath("Old")));
    CurrentChannel = ChannelRecord{};
    fMainAlone& w = loadStandAlone();
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    ASSERT_EQ(CurrentChannel.Name, "Old");

    // Loaded: "M1 " chosen as central site, saved and read again, still names its member.
    PickWithMouse(w.ComboIPCentral(), 1);
    ASSERT_EQ(CurrentChannel.CentralMember, "M1 ");
    QTest::mouseClick(w.bSave(), Qt::LeftButton);
    EXPECT_EQ(CurrentChannel.Changed, 0);
    w.menuAction("MenuSReload")->trigger();
    EXPECT_EQ(CurrentChannel.CentralMember, "M1 ");
    EXPECT_EQ(w.ComboIPCentral()->currentText(), "M1 ");
    EXPECT_TRUE(boxes.boxes().isEmpty());

    // Typed into Add New Member.
    const struct {
        const char* typed;
        const char* refusal;
    } typed[] = {
        {"M1", "Duplicate Member Name!"},
        {" m1", "Duplicate Member Name!"},
        {"m2 ", "Duplicate Member Name!"},
        {"<none>", "A Member Name can not be \"<none>\": it stands for no central site."},
        {"<None>", "A Member Name can not be \"<none>\": it stands for no central site."},
        {"a,b", "A Member Name can not contain \",\" or \";\"."},
    };
    for (const auto& t : typed) {
        SCOPED_TRACE(t.typed);
        boxes.clear();
        Outcome outcome;
        addMember(w, QString::fromLatin1(t.typed), outcome);
        EXPECT_TRUE(outcome.stayed);
        ASSERT_EQ(boxes.boxes().size(), 1);
        EXPECT_EQ(boxes.boxes()[0].text, QString::fromLatin1(t.refusal));
        EXPECT_EQ(memberNames(), QStringList({"M1 ", "M2"}));
    }

    // Imported from an older ".ux" file.
    QFile legacy(projectDir() + QStringLiteral("/more.ux"));
    ASSERT_TRUE(legacy.open(QIODevice::WriteOnly));
    legacy.write("member1:10.0.0.11\r\nmember1 :10.0.0.12\r\nMEMBER1:10.0.0.13\r\nmember,x:10.0.0.5\r\n"
                 "member\tt:10.0.0.6\r\n");
    legacy.close();
    boxes.clear();
    fileDialogs.answer(legacy.fileName());
    w.menuAction("MenuImport")->trigger();
    EXPECT_EQ(memberNames(), QStringList({"M1 ", "M2", "member1"}));
    EXPECT_EQ(CurrentChannel.Members[3].HostIp, MakeIp(10, 0, 0, 11));
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].title, "Can Not Import Member");
    EXPECT_EQ(boxes.boxes()[0].text,
              "The channel already holds members of these names; they were not imported: member1 , member1\n"
              "A channel file cannot hold these member names; they were not imported: member,x, member\tt");

    // What the channel now holds is saved and read back as it is.
    boxes.clear();
    QTest::mouseClick(w.bSave(), Qt::LeftButton);
    w.menuAction("MenuSReload")->trigger();
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(memberNames(), QStringList({"M1 ", "M2", "member1"}));
    EXPECT_EQ(CurrentChannel.CentralMember, "M1 ");
}
