#include "editor/fMainAlone.h"

#include "platform/ui/FlexGrid.h"
#include "platform/ui/MsgBox.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Flushes the deferred deletion of an unloaded window.
void FlushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class MainWindowSkeleton : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = fMainAlone::SetExitHook([this] { ++exits_; });
    }
    void TearDown() override
    {
        fMainAlone::unload();
        FlushDeletes();
        fMainAlone::SetExitHook(previous_);
    }
    MsgBoxResponder boxes_;
    fMainAlone::ExitHook previous_;
    int exits_ = 0;
};

}  // namespace

TEST_F(MainWindowSkeleton, FormHoldsEveryControlWithItsCaptionTabIndexAndTag)
{
    auto& w = fMainAlone::instance();
    struct Control {
        const char* name;
        const char* text;  // caption or text; nullptr = none to check
        int tabIndex;      // -1 = none
        const char* tag;   // nullptr = no tag
    };
    const Control controls[] = {
        {"Frame1", "IP Channel Sync.", 17, nullptr},
        {"Label7", "Database Synchronization of all channel members.", 24, "0"},
        {"LgSync", nullptr, 25, nullptr},
        {"Picture1", nullptr, 16, "0"},
        {"bSave", "Save Channel", 7, "1"},
        {"FrameGlobal", "Channel Global IP Parameters", 10, "0"},
        {"Label1", "Channel Name:", 15, "0"},
        {"ComboCChannel", nullptr, 1, "1"},
        {"Label2", "Global IP Subnet Mask:", 14, "0"},
        {"IpSubBox", nullptr, 2, "1"},
        {"Label3", "IP Address Mode:", 13, "0"},
        {"ComboIPMode", nullptr, 3, "1"},
        {"Label4", "Multicast IP Address:", 12, "0"},
        {"IpMulticastBox", nullptr, 4, "1"},
        {"Label5", "IP Central Site Member Name:", 11, "0"},
        {"ComboIPCentral", nullptr, 5, "1"},
        {"FrameChannel", "Channel Member List", 9, "0"},
        {"bAddMember", "Add New Member", 6, "1"},
        {"fg", nullptr, 23, "1"},
        {"IpHostBox", nullptr, 19, "1"},
        {"IpSubCombo", nullptr, 20, "1"},
        {"IpGatewayBox", nullptr, 21, "1"},
        {"HbCombo", nullptr, 22, "1"},
        {"Label6", "Double Click on Member name to Download,  Right click for options.", 18, "0"},
        {"CommonDialog", nullptr, -1, "0"},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.name);
        auto* widget = w.findChild<QWidget*>(c.name);
        ASSERT_NE(widget, nullptr);
        if (c.text) {
            QString text;
            if (auto* box = qobject_cast<QGroupBox*>(widget))
                text = box->title();
            else if (auto* label = qobject_cast<QLabel*>(widget))
                text = label->text();
            else if (auto* button = qobject_cast<QPushButton*>(widget))
                text = button->text();
            EXPECT_EQ(text, QString::fromUtf8(c.text));
        }
        if (c.tabIndex >= 0)
            EXPECT_EQ(widget->property("TabIndex").toInt(), c.tabIndex);
        if (c.tag) {
            EXPECT_EQ(widget->property("tag").toString(), QString::fromUtf8(c.tag));
        } else {
            EXPECT_FALSE(widget->property("tag").isValid());
        }
    }
    // The cell editors lie on the grid and start hidden.
    for (const char* editor : {"IpHostBox", "IpSubCombo", "IpGatewayBox", "HbCombo"}) {
        auto* widget = w.findChild<QWidget*>(editor);
        EXPECT_EQ(widget->parentWidget(), w.fg()) << editor;
        EXPECT_TRUE(widget->isHidden()) << editor;
    }
    EXPECT_EQ(w.ComboCChannel()->toolTip(), "The Name of Communications channel");
    EXPECT_FALSE(w.ComboCChannel()->isEditable());
    EXPECT_FALSE(w.ComboIPMode()->isEditable());
    EXPECT_TRUE(w.ComboIPCentral()->isEditable());
}

TEST_F(MainWindowSkeleton, MenusCarryTheirCaptionsAndThePopupStaysOutOfTheBar)
{
    auto& w = fMainAlone::instance();
    const std::pair<const char*, const char*> items[] = {
        {"SelectProjectDir", "&Set Project Directory"}, {"mChannel", "&New Channel"},
        {"MenuSSave", "Sa&ve Channel"}, {"MenuSSaveAs", "Save Channel &As"},
        {"MenuSReload", "&Reload/Refresh Channel"}, {"MenuDeregister", "&Deregister Plugin"},
        {"MenuPrint", "&Print"}, {"MenuSPrintFile", "Print to Fi&Le"}, {"MenuFlash", "&Flash Loader"},
        {"MenuExit", "&Exit"}, {"MenuExport", "&Export File"}, {"MenuImport", "&Import File"},
        {"MenuComm", "&Com Port"}, {"MenuAbout", "&About"}, {"mLegend", "&Display Status Legend"},
        {"MenuSDetails", "&View Details"}, {"MenuSDownload", "Down&Load"}, {"MenuSPing", "&Ping"},
        {"MenuRename", "&Rename Member"}, {"MenuSDeleteMember", "&Delete Member"}, {"MenuSWink", "Wink"},
        {"MenuSPulse", "Pulse Router Service Pin"}, {"MenuSReboot", "Soft Reboot"},
    };
    for (const auto& [name, caption] : items) {
        QAction* action = w.menuAction(name);
        ASSERT_NE(action, nullptr) << name;
        EXPECT_EQ(action->text(), QString::fromUtf8(caption)) << name;
    }
    for (const char* divider : {"MenuDivider1", "MenuDivider2", "MenuDivider3", "MenuDivider4", "MenuDivider5",
                                "MenuDivider6"}) {
        QAction* action = w.menuAction(divider);
        ASSERT_NE(action, nullptr) << divider;
        EXPECT_TRUE(action->isSeparator()) << divider;
    }
    QStringList bar;
    for (QAction* a : w.menuBar()->actions())
        bar << a->text();
    EXPECT_EQ(bar, QStringList({"&File", "&Import/Export", "&Com Port", "&Help"}));
    EXPECT_EQ(w.MenuPopup()->title(), "&Popup");
}

TEST_F(MainWindowSkeleton, SingleInstanceAndUnloadEndsTheProcess)
{
    EXPECT_FALSE(fMainAlone::isLoaded());
    auto& first = fMainAlone::instance();
    EXPECT_TRUE(fMainAlone::isLoaded());
    EXPECT_EQ(&first, &fMainAlone::instance());
    EXPECT_TRUE(fMainAlone::unload());
    EXPECT_FALSE(fMainAlone::isLoaded());
    EXPECT_EQ(exits_, 1);
    FlushDeletes();
}

TEST_F(MainWindowSkeleton, EndPlugInUnloadsTheWindowAndEndsOnce)
{
    fMainAlone::instance();
    fMainAlone::EndPlugIn();
    EXPECT_FALSE(fMainAlone::isLoaded());
    EXPECT_EQ(exits_, 1);
    // Without a window it still ends the process.
    fMainAlone::EndPlugIn();
    EXPECT_EQ(exits_, 2);
}
