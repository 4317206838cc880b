#pragma once
// Editing the channel's members in the main window's member grid `fg`. Row r of the grid shows
// member r of CurrentChannel; the grid's current row is the current member of every member
// command. The grid edits the Targets column itself, in its drop-down list; the address and
// interval columns are edited by the main window's editors laid exactly over the cell
// (IpHostBox, IpSubCombo, IpGatewayBox, HbCombo), which validate their entry before the focus
// leaves them. A digit typed on a cell starts the edit and becomes the editor's first input.
//
// Also here: the right-click member popup, the double click on a name (the download command),
// and the member commands that change the member table: Add member, Rename Member and Delete
// Member. Every stored edit sets the repaint bits of the cells it changed and asks the main
// window for a repaint that marks the channel as changed.
//
// The main window creates one instance, owned by itself, when it loads.

#include "editor/CurrentGridRow.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>

class FlexGrid;
class HbCombo;
class IpBoxLarge;
class IpCombo;
class QPoint;
class fMainAlone;

class MemberGridEditing : public QObject {
    Q_OBJECT
public:
    explicit MemberGridEditing(fMainAlone& frm);
    ~MemberGridEditing() override;

    // The editor laid over a cell while an edit runs, or nullptr.
    QWidget* ActiveEditor() const { return activeEditor; }
    // Closes the open editor as leaving its cell does: its own check stores a valid changed entry
    // into the member it was opened on; an invalid entry, once the editor has said why, is
    // dropped. Nothing happens without an open editor.
    void CloseEditor();

public slots:
    // Member commands (disabled in plug-in mode, where the members are the channel's devices).
    void bAddMember_Click();
    void MenuRename_Click();
    void MenuSDeleteMember_Click();

signals:
    // A double click on a member's name: the download command for the grid's current member.
    void DownloadCommand();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Grid events.
    void fg_KeyDown(int keyCode, Qt::KeyboardModifiers shift);
    void fg_BeforeEdit(int row, int col, bool& cancel);
    void fg_StartEdit(int row, int col, bool& cancel);
    void fg_AfterEdit(int row, int col);
    void fg_RightMouseDown(int row, int col, const QPoint& globalPos);
    void fg_DblClick();

    // Editor events.
    void Editor_Validate(QWidget* editor, bool& cancel);
    bool EditorEntryValid(QWidget* editor);
    void Editor_TabClick(qint16 bestFit);
    void IpHostBox_NewIp();
    void IpSubCombo_NewIp();
    void IpGatewayBox_NewIp();
    void HbCombo_NewHb();

    QWidget* EditorOfColumn(int col) const;
    void ReplayPendingDigit(QWidget* editor);
    void FocusChanged(QWidget* old, QWidget* now);
    void HideEditor();
    void RebuildCentralCombo();
    int CurrentMember() const;  // the grid's current row when it shows a member, else 0
    int EditedMember() const;   // the member the editor was opened on, when still a member, else 0
    void Repaint();

    fMainAlone& frm;
    FlexGrid* fg = nullptr;
    IpBoxLarge* ipHostBox = nullptr;
    IpCombo* ipSubCombo = nullptr;
    IpBoxLarge* ipGatewayBox = nullptr;
    HbCombo* hbCombo = nullptr;
    QPointer<QWidget> activeEditor;
    int editRow = 0;  // the row the last editor was opened on
    bool swallowPress = false;  // the mouse press that tried to leave an invalid entry
    GridRowProvider previousRowProvider;
};
