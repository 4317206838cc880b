#pragma once
// The main window of Kestra_Fin: the channel editor. One instance, created on first use and
// loaded then; the same window serves the plug-in mode (kept hidden until the LNS application
// shows it) and the stand-alone mode (shown at once, editing channel files in a project
// directory).
//
// Its controls carry the names that the whole program uses (fg, ComboCChannel, ComboIPMode,
// ComboIPCentral, IpSubBox, IpMulticastBox, IpHostBox, IpSubCombo, IpGatewayBox, HbCombo,
// CommonDialog, MenuPopup, ...); code outside the editor reaches them through the accessors
// below, tests through findChild by name.
//
// The window's code is spread over the files of its concerns: fMainAlone.cpp (life cycle and
// menus), ChannelViewPainter.cpp (the repaint), ChannelWideControls.cpp (the channel-wide
// controls) and ProjectChannels.cpp (channel files in the project directory).

#include "core/ChannelView.h"
#include "core/Globals.h"
#include "core/LnsGlobals.h"
#include "core/LnsRecords.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class CommonDialog;
class fStatus;
class MemberCfgImages;
class FlexGrid;
class IpBoxLarge;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;

namespace Ui {
class fMainAlone;
}

class fMainAlone : public QMainWindow, public ChannelView, public LnsCommandTarget {
    Q_OBJECT
public:
    // The one window: created and loaded on first use.
    static fMainAlone& instance();
    static bool isLoaded();
    // Unloads the window (the closing steps, with the save question while it is visible and has
    // unsaved edits). False when the user cancelled and the window stays.
    static bool unload();

    // The one orderly end of the process: closes what LNS had open, unloads the window and ends
    // the program. Callers must not expect anything to run after it.
    static void EndPlugIn();

    // What ending the process does (default: leave the event loop). Tests replace it; returns
    // the previous hook.
    using ExitHook = std::function<void()>;
    static ExitHook SetExitHook(ExitHook hook);

    ~fMainAlone() override;

    // Public state of the window.
    bool fCommission1Loaded = false;
    bool FormCanceled = false;             // set by the new-channel dialog's Cancel
    bool InChannelClick = false;           // a channel combo selection is being handled
    bool SkipChannelSelect = false;        // the channel list is being refilled by code
    QString SavedCentralMember = NoCentralMember;  // central site kept while in multicast mode
    int PendingDigit = 0;                  // grid key handling
    QString HelpFile;                      // the program's help file (path only)
    QString RefusalMarker;                 // "Refuse to start" makes activation refuse the window

    // Controls shared with the rest of the program.
    FlexGrid* fg() const;
    QComboBox* ComboCChannel() const;
    QComboBox* ComboIPMode() const;
    QComboBox* ComboIPCentral() const;
    QWidget* IpSubBox() const;
    QWidget* IpMulticastBox() const;
    QWidget* IpHostBox() const;
    QWidget* IpSubCombo() const;
    QWidget* IpGatewayBox() const;
    QWidget* HbCombo() const;
    QLabel* LgSync() const;
    QPushButton* bSave() const;
    QPushButton* bAddMember() const;
    CommonDialog* commonDialog() const;
    QMenu* MenuPopup() const;
    QAction* menuAction(const char* name) const;  // a menu item by its name ("MenuSWink", ...)

    // Every command that changes the open channel or its member table, or uses the serial port
    // (View Details, Ping, the flash loader, the port choice), asks this first. While a download
    // runs (it holds the port and writes its result into the member it downloads) the command is
    // refused with a box saying so: false. Otherwise CloseCellEditor, and true.
    bool BeginChannelChange();
    // The refusal of BeginChannelChange alone (true when refused), for the central-site box,
    // whose keys and picks must not end the entry they belong to.
    bool RefuseWhileDownloading();
    // Every command that reads, saves, prints or leaves the channel runs this first (a Configure's
    // load too): an open cell editor of the member grid is closed as leaving its cell closes it (a
    // valid entry stored into its member, an invalid one explained and dropped), so that the
    // command sees what is shown. A central-site text being typed ends as well (EndCentralEntry).
    void CloseCellEditor();
    // Every command that saves, prints or downloads the channel, and the close of the window, runs
    // this first: what is left typed in the global mask or the multicast box is checked as leaving
    // the box checks it. A valid address is stored; an invalid one is refused with its box, the
    // focus stays in the box, and false: the command does not go on.
    bool CheckChannelWideEntries();
    // Another channel is not loaded under the window's running work (see WindowWork): a box
    // saying so, and true.
    bool RefuseWhileWorkRuns();

    // ---- channel files in the project directory (ProjectChannels.cpp) ----
    // True when the central site is "<none>" or names a member; otherwise a beep and
    // "Central Site is not a vaild Name" under the given title, and false.
    bool ValidateCentralSite(const QString& title);
    void OpenProjectAtStart();
    void SelectChannel(bool askToSave);
    // The channel file of a channel name in the project directory.
    static QString ChannelFilePath(const QString& name);
    // No channel open (no name: stand-alone, none was chosen or created, or its file could not
    // be read; plug-in mode, none was loaded yet or its load was refused): a box saying so, and
    // true. Nothing is added to such a channel and nothing is written under an empty name.
    bool RefuseWithoutChannel();
    // True when the channel has edits a save question is about: Changed is set and a channel is
    // open (one with a name). Without a channel there is nothing to save.
    bool HasUnsavedChannel() const;

    // ---- import of channel files (ChannelImport.cpp) ----
    // Imports an older channel file: its members follow the existing ones with `append`, else
    // replace them.
    void ImportUxFile(const QString& path, bool append);
    // Plug-in mode: imports a channel file into the LNS channel of the name the file holds.
    void ImportUxpFileToLns(const QString& path);
    // Plug-in mode: matches the members with the unit devices of the current LNS channel, asking
    // about each member without one; appends the units no member stands for. False when the user
    // abandoned the import (`fallback`, the channel open before it, has then been read again from
    // LNS).
    bool ImportMembersToLns(const lns::Channel& fallback);

    // ---- plug-in mode: the LNS database (LnsChannelLoad.cpp) ----
    // Writes the channel record and every member's records; members whose unit is not
    // commissioned also get their configuration written into the unit's properties. False, after
    // a box naming the channel or members whose records could not be written, when anything
    // failed: the channel then stays marked unsaved.
    bool SaveLNSDatabase();
    // Fills member i from its device's records, creating them for a device seen the first time.
    void LoadLNSMember(int i, const lns::AppDevice& m_device);
    // The three entry points of a "Configure" request.
    void ProcessChannelCommand(const lns::Channel& TheChannel, int Commandid) override;
    void ProcessDeviceCommand(const lns::AppDevice& TheDevice, int Commandid) override;
    void ProcessLonMarkObjectCommand(const lns::LonMarkObject& TheLMObject, int Commandid) override;
    // The LNS objects the window holds for the channel it edits.
    const LnsWorkingObjects& LnsObjects() const { return lns_; }

    // ---- ChannelView: what the channel core asks of the window while it loads a channel, and
    // what the device-link windows read of it ----
    void HideMemberGrid() override;
    void ShowMemberGrid() override;
    void ClearGrid() override;
    void FitGridRowsToHostBox() override;
    void ScrollGridToTop() override;
    void FocusChannelCombo() override;
    void ClearCentralCombo() override;
    void AddCentralComboItem(const QString& text) override;
    void SelectFirstCentralComboItem() override;
    void SetCentralComboEnabled(bool enabled) override;
    int IpModeComboIndex() const override;
    void RefreshChannelView(bool keepChanged) override;
    int MemberGridRow() const override;
    QString ChannelComboText() const override;
    lns::Channel OpenLnsChannel() const override;
    QWidget* OwnerWindow() override;

public slots:
    // Menu commands of the window itself.
    void MenuDeregister_Click();
    void MenuPrint_Click();
    void MenuSPrintFile_Click();
    void MenuFlash_Click();
    void MenuExit_Click();
    void MenuComm_Click();
    void MenuAbout_Click();
    void mLegend_Click();

    // Channel files (ProjectChannels.cpp).
    void SelectProjectDir_Click();
    void mChannel_Click();
    void bSave_Click();
    void MenuSSave_Click();
    void MenuSSaveAs_Click();
    void MenuExport_Click();
    void MenuSReload_Click();
    void ComboCChannel_Click();

    // Channel-wide controls (ChannelWideControls.cpp).
    void ComboIPCentral_Click();
    void ComboIPCentral_Change();
    void ComboIPMode_Click();
    void IpSubBox_NewIp();
    void IpMulticastBox_NewIp();
    // Writes the central-site text as code does: the text's change handling runs.
    void SetCentralText(const QString& text);

    // Commands whose windows belong to the device link, the import and the member grid; they
    // are wired when those land.
    void MenuImport_Click();
    void MenuSDetails_Click();
    void MenuSDownload_Click();
    void MenuSPing_Click();
    void MenuSWink_Click();
    void MenuSPulse_Click();
    void MenuSReboot_Click();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    fMainAlone();
    void Form_Load();
    void Form_Activate();
    void Form_Unload(bool& cancel);
    void RefuseStart();
    void NameMenuSeparators();
    void ConnectMenus();
    void LoadCommSelectUnseen();
    void CreateServiceButtonHost();
    void ReleaseLnsReferences();
    // The process is ending: the save question of a visible window with unsaved edits, asked
    // while LNS is still open. The process ends whatever the answer; the unload asks no more.
    void AskToSaveBeforeEnd();
    // An end put off while the window was busy, decided again when it comes due.
    static bool ReleaseEndStillDue();

    // Channel-wide controls.
    void ConnectChannelWideControls();
    void ClearTargetsWithoutCentral();
    void SelectCentralEntry(int index);
    int CentralEntryOf(const QString& name) const;
    void KeepCentralIndexWithText();
    bool ComboIPMode_KeyDown(int key);
    bool ComboIPCentral_KeyDown(int key);
    void IpBoxFocusLeaving(QWidget* box, QWidget* now);
    void PaintCentralCombo(bool enabled);
    // The central-site text being typed ends (Tab or Enter in it, the focus leaving it, a command):
    // every member whose configuration image differs from the one it had when the typing began is
    // marked changed, and only those.
    void EndCentralEntry();
    // A refused edit: the control shows the stored value again, quietly.
    void ShowStoredCentralSite();
    static void ShowStoredAddress(IpBoxLarge* box, const IpAddress& stored);
    // Ends an entry begun in the mask or the multicast box: what was typed and not yet accepted
    // is dropped, and the values set next are those the user's next entry starts from.
    void EndChannelWideEntries();

    // Channel files.
    void ConnectChannelFiles();
    bool SaveCurrentChannelFile();
    void FillChannelCombo(const QStringList& channels);
    void SelectChannelEntry(const QString& name);
    void LoadLnsChannelNamed(const QString& name);

    // Plug-in mode: the channel load from LNS. `network`: the network and system the channel
    // belongs to, held by the window while the channel is shown (ChannelLns).
    void LoadLnsChannel(const lns::Channel& channel, const LnsNetworkAndSystem& network);
    void RefuseLnsChannel(const QString& text, const QString& title);
    // The window empties to no channel: no name, no members, the boxes a new channel's.
    void HoldNoChannel();
    void EndRefusedLoad();
    // The refusals of a channel's load, for a channel a file names (the import): a channel the
    // load refuses is told with the load's box and the window is left as the refused load leaves
    // it, holding no channel. True when the channel was refused.
    bool RefuseImportedLnsChannel(const lns::Channel& channel, const LnsNetworkAndSystem& from);
    void ShowStatusWindow(bool shown);

    std::unique_ptr<Ui::fMainAlone> ui;
    // While the central-site text is being typed: the members' images from before its first key.
    std::unique_ptr<MemberCfgImages> centralEntryStart_;
    bool unloading_ = false;
    bool endingSave_ = false;  // the save runs as the process ends: failed edits are lost
    LnsWorkingObjects lns_;
    QPointer<fStatus> status_;

    static QPointer<fMainAlone> instance_;
};
