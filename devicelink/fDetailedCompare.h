#pragma once
// The comparison window: for one member, what its unit holds next to what the database holds
// (identity, eight configuration values in two columns, the verdict whether they agree, and the
// two target lists). View Details fills it and shows it modeless, without an owner. Its menu
// prints the comparison or writes it to the text file "OruTemp.Txt" beside the program, which is
// then opened with the desktop's text program.
//
// The value labels come in pairs, a control array in the unit's terms: index 0 is the unit
// column, index 1 the database column. Both labels of a pair carry the pair's name as their
// objectName and their index in the dynamic property "Index".

#include "core/ChannelRecord.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace Ui {
class fDetailedCompare;
}
class FlexGrid;
class QAction;
class QGroupBox;
class QLabel;
class QPushButton;
class ReportPrinter;
class ReportTextFile;

class fDetailedCompare : public QMainWindow {
    Q_OBJECT
public:
    // The one window: created on first use, discarded by Exit or its close box.
    static fDetailedCompare& instance();
    static bool isLoaded();
    static void unload();

    ~fDetailedCompare() override;

    // True when unit and database agree; printed as the "Database matches Member: " line.
    bool DetailedCompare = false;

    // The Print command: the print dialog, then one printed comparison per copy.
    void PPrint_Click();
    // The Print to File command.
    void FPrint_Click();

    // The unit column (0) and the database column (1) of a value row.
    using LabelPair = std::array<QLabel*, 2>;
    const LabelPair& LabelHostIP() const { return hostIp_; }
    const LabelPair& LabelIpMask() const { return ipMask_; }
    const LabelPair& LabelGateway() const { return gateway_; }
    const LabelPair& LabelIPMode() const { return ipMode_; }
    const LabelPair& LabelMulticast() const { return multicast_; }
    const LabelPair& LabelMac() const { return mac_; }
    const LabelPair& HeartBeat() const { return heartBeat_; }
    const LabelPair& FacDefault() const { return facDefault_; }

    QLabel* LabelChannel() const;
    QLabel* LabelName() const;
    QLabel* LabelProductId() const;
    QLabel* LabelCommissioned() const;
    QGroupBox* Frame2() const;
    FlexGrid* CmpFg() const;
    QLabel* LgSync() const;

    // The two MAC addresses behind the MAC row (the unit's and the member's), as they were when
    // the window was filled; the text file writes them in its own form. No database MAC: the
    // member's is unknown, and its place stays empty.
    void SetComparedMacs(const MacAddress& unit, const std::optional<MacAddress>& database);

    // A new comparison starts: the target grid keeps its header row only and its frame shows.
    void StartNewComparison();

private:
    fDetailedCompare();
    void Form_Load();
    void bExit_Click();
    void fdcAbout_Click();
    void fdcLedgend_Click();

    // ---- the outputs ----
    // False when the output failed part way; outputFailure_ then says why.
    bool PrintComparison(bool toFile);
    void PrintHeader(const QString& title, bool toFile, bool newPage, float y);
    void PrintTextLine(const QString& text, bool toFile);
    void FileCompareRow(const QString& label, const QString& unitText, const QString& databaseText);
    void PrintCompareRow(const QString& label, const QString& unitText, const QString& databaseText);
    bool TargetListPrinted() const;
    // The eight value rows: the row label and its pair.
    struct ValueRow {
        QLabel* label;
        LabelPair pair;
    };
    std::array<ValueRow, 8> ValueRows() const;

    std::unique_ptr<Ui::fDetailedCompare> ui;
    LabelPair hostIp_{}, ipMask_{}, gateway_{}, ipMode_{}, multicast_{}, mac_{}, heartBeat_{}, facDefault_{};
    MacAddress unitMac_{};
    std::optional<MacAddress> databaseMac_;

    // Column positions: indices 1 and 2 are the unit and database columns (characters in the
    // file, inches on paper); index 0 is kept for its place and used by neither.
    std::array<float, 3> ColPos{};
    float PrintOffsetX = 0.0F;
    float PrintOffsetY = 0.0F;
    float LeftMargin = 0.0F;
    float TopMargin = 0.0F;
    float RightMargin = 0.0F;
    std::int16_t PageNo = 0;  // titles printed since the Print command started

    // The output of the command that runs: the printer document or the text file.
    ReportPrinter* printerOut_ = nullptr;
    ReportTextFile* fileOut_ = nullptr;
    QString outputFailure_;

    static QPointer<fDetailedCompare> instance_;
};
