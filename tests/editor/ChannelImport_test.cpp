// "&Import File" of the main window, chosen from its menu with the file dialog answered.

#include "tests/editor/MainWindowFixture.h"

#include "core/Addresses.h"
#include "core/Globals.h"
#include "platform/ui/Environment.h"
#include "platform/ui/FlexGrid.h"

#include <QAction>
#include <QComboBox>
#include <QFile>

namespace {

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
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = projectDir() + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    void import(fMainAlone& w, const QString& answer)
    {
        fileDialogs.answer(answer);
        w.menuAction("MenuImport")->trigger();
    }
    static QStringList memberNames()
    {
        QStringList names;
        for (int n = 1; n <= CurrentChannel.MemberCount; ++n)
            names << CurrentChannel.Members[n].Name;
        return names;
    }
    static QStringList gridNames(const fMainAlone& w)
    {
        QStringList names;
        for (int row = 1; row < w.fg()->Rows(); ++row)
            if (!w.fg()->TextMatrix(row, 0).isEmpty())
                names << w.fg()->TextMatrix(row, 0);
        return names;
    }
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

    EXPECT_EQ(memberNames(), (QStringList{"M1", "M2", "member7", "member12", "memberlong"}));
    EXPECT_EQ(gridNames(w), memberNames());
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
        EXPECT_EQ(memberNames(), (QStringList{"M1", "M2"}));
        EXPECT_EQ(gridNames(w), memberNames());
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
