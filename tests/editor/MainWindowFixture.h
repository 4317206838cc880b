#pragma once
// A main window under test: its own registry, project directory and pictures, an exit hook that
// counts instead of ending the test program, and responders for message boxes and file dialogs.

#include "core/ChannelRecord.h"
#include "editor/fMainAlone.h"
#include "platform/ui/CommonDialog.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/MsgBox.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

class QDialog;

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

class MainWindowFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString projectDir() const { return project_; }
    QString channelPath(const QString& name) const { return project_ + QLatin1Char('/') + name + QStringLiteral(".uxp"); }

    // Writes a channel file of `members` members (names M1, M2, ...) into the project directory.
    void writeChannel(const QString& name, int members, IpModeCode mode = IpModeCode::UnicastReplicated,
                      const QString& central = QStringLiteral("<none>"));
    // Makes the project directory the stored one.
    void storeProjectDir();

    // Loads the window in a mode; stand-alone first stores the project directory.
    fMainAlone& loadStandAlone();
    fMainAlone& loadPlugIn();

    AttendedDialogs attended;  // the tests drive the modal dialogs
    MsgBoxResponder boxes;
    CommonDialogResponder fileDialogs;
    int exits = 0;

private:
    QTemporaryDir temp_;
    QString project_;
    fMainAlone::ExitHook previousHook_;
    std::function<void()> previousCommEnd_;
    QByteArray previousRegistry_;
};

// Runs `action` on the next modal dialog of type T as soon as it is shown (within a few
// seconds); the dialog must close itself through the action.
void OnNextModal(const char* className, std::function<void(QDialog&)> action);

// Fills CurrentChannel with `members` members M1..Mn (hosts 10.0.0.n, global mask, gateway
// 10.0.0.254, MAC refresh 30 s), the given mode and central site.
void MakeChannel(const QString& name, int members, IpModeCode mode, const QString& central);

void FlushDeletes();

// Types `name` over the central-site box's text as the user does: a click into it, Ctrl+A, the
// keys, then Tab out of it.
void TypeCentralSite(fMainAlone& w, const QString& name);
