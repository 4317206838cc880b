#pragma once
// The download window: sends the configuration the channel data hold for a member (or the
// unit's factory defaults) to one unit or to every unit of the channel, over the unit's serial
// configuration-mode link or, in plug-in mode, over LNS. It checks first that the channel data
// are complete, and after each member records what the unit now holds (CRCs, stored download
// state, synchronization state) and lets the main window repaint the member's row.

#include "core/CfgImage.h"
#include "platform/lns/Lns.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

namespace Ui {
class fDownload;
}
class QCloseEvent;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
struct MemberRecord;

class fDownload : public QWidget {
    Q_OBJECT
public:
    // Loads the window for member `memberIndex` (the grid's current row) and shows it, modeless.
    // A window already loaded is only shown again. nullptr, with a beep, when the index names
    // no member of the channel.
    static fDownload* Open(int memberIndex);
    static fDownload* loaded();  // the window when loaded, else nullptr
    static void unload();
    // True while a download runs: from the press of Load to the end of its work. Its serial
    // exchanges, waits and boxes let window events run, and it writes what the unit now holds
    // into the member it downloads; nothing may change the open channel or its member table
    // meanwhile.
    static bool Running();

    ~fDownload() override;

    // The "Load" button; also run directly by the DownLoad command in manufacturing mode.
    void GoButton_Click();
    // CfgImage := the factory defaults of the unit whose MAC the image holds.
    void SetFactory();
    // Stores what the service-pin routing hands over; nothing waits on it.
    void RxNeuronId(const QString& NeuronId);
    // False, after the "Drawing Error" box, when the router member `mbr` holds has no side on
    // the current channel.
    static bool ChannelMatchRtr(const QString& mbr);
    // Writes CfgImage into the device's configuration properties (WriteLnsConfig) and keeps the
    // configuration object for the commit that follows.
    bool LnsDownload(const lns::AppDevice& A_Device, bool CfgValid);

    // The LNS channel of the current channel, set by the DownLoad command in plug-in mode.
    lns::Channel d_channel;

    int CurrentMember() const { return member_; }
    QString ReceivedNeuronId() const { return neuronId_; }
    bool NeuronIdFlag() const { return neuronIdFlag_; }

    QGroupBox* Frame1() const;
    QLineEdit* MemStateText() const;
    QComboBox* DataBaseCombo() const;
    QComboBox* DestCombo() const;
    QComboBox* PortCombo() const;
    QPushButton* GoButton() const;
    QPushButton* Command1() const;

    // The words shown for a synchronization state; empty for a code without words.
    static QString StateText(std::uint8_t code);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    explicit fDownload(int memberIndex);
    void Form_Load();
    bool LonWorksOffered() const;

    bool ValidateChannelData(int i);
    bool DownloadMember(int i);
    bool OnStartedChannel() const;
    MemberRecord* StartedMember() const;
    bool MemberLost();
    bool SerialDownload(int i);
    bool LnsRoadDownload(int i);
    bool CommonEnd();
    void PrepareUnitConfig();
    void TakeCheckedImage();
    enum class WriteResult { Stored, Cancelled, Refused };
    WriteResult SerialWriteConfig();
    bool AskRetry(const QString& title, const QString& prompt);
    void ShowCannotDownload(const QString& title, const QString& prompt);
    int WriteMemberToLns(int i);
    bool CommitConfig();
    bool FactorySelected() const;
    bool SerialRoad() const;
    int GridCurrentRow() const;

    std::unique_ptr<Ui::fDownload> ui;
    int member_ = 0;
    QString memberName_;  // the member being downloaded, and the channel the download started on
    QString channel_;
    bool busy_ = false;
    QString neuronId_;
    bool neuronIdFlag_ = false;
    lns::LonMarkObject configObject_;
    // The member's configuration as it was when its channel data were checked: what the unit is
    // sent, whatever the waits after the check let happen.
    UnitConfigImage checked_;
};

// The LNS download of CfgImage into a unit: IP mode, host IP, mask, multicast, gateway, MAC
// refresh, the target list (when cfgValid, up to and including its first empty element) and the
// target count, each through WriteCpValue. False at the first write that fails (its box has been
// shown); the unit's configuration object is handed back for the commit.
bool WriteLnsConfig(const lns::AppDevice& device, bool cfgValid, lns::LonMarkObject* configObject = nullptr);

// The DownLoad command of the member grid and its popup: opens the download window for the
// grid's current member and, in manufacturing mode, downloads at once. True when the window is
// open.
bool RunDownloadCommand(int gridRow);
