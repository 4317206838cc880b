// Import of channel files into the channel being edited: "&Import File" of the "&Import/Export"
// menu. Stand-alone, an older channel file's members are added to the channel; in plug-in mode
// a channel file or an older channel file replaces the members, which are then matched with
// the devices of the LNS channel.
//
// The member table holds at most 96 members: the channel-file readers refuse a file that would
// take it past that, whole, with their "File Error" box, and leave the channel as it was.

#include "editor/fMainAlone.h"

#include "ui_fMainAlone.h"

#include "core/ChannelFile.h"
#include "core/Globals.h"
#include "editor/ChannelViewPainter.h"
#include "platform/ui/CommonDialog.h"
#include "platform/ui/Environment.h"
#include "platform/ui/MsgBox.h"

#include <exception>

namespace {

const QString InvalidFileType = QStringLiteral("Invalid file type");

// While an import reads a file or removes members: the hourglass, and FileLoading set, so that no
// unit is asked about a half-imported channel. Both are put back however the import ends.
class ImportRunning {
public:
    ImportRunning() : pointer_(CurrentMousePointer())
    {
        SetMousePointer(MousePointer::Hourglass);
        FileLoading = true;
    }
    ~ImportRunning()
    {
        FileLoading = false;
        SetMousePointer(pointer_);
    }
    ImportRunning(const ImportRunning&) = delete;
    ImportRunning& operator=(const ImportRunning&) = delete;

private:
    MousePointer pointer_;
};

}  // namespace

void fMainAlone::MenuImport_Click()
{
    CommonDialog& dialog = *ui->CommonDialog;
    dialog.CancelError = true;
    dialog.DialogTitle = QStringLiteral("Import File");
    dialog.Flags = 0x200004;  // no read-only check box, long file names
    dialog.InitDir = ProjectDir;
    if (IsPlugInMode()) {
        dialog.FileName = ProjectDir + QStringLiteral("*.uxp");
        dialog.Filter = QStringLiteral("Lonworks UXP file|*.uxp|DOS UX file (*.ux)|*.ux");
    } else {
        dialog.FileName = ProjectDir + QStringLiteral("*.ux");
        dialog.Filter = QStringLiteral("DOS UX file (*.ux)|*.ux");
    }
    if (!dialog.ShowOpen())
        return;  // Cancel ends the command without a word
    const QString path = dialog.FileName;

    // The type is in the last three characters of the name, in any case.
    const QString type = path.right(3).toLower();
    try {
        if (type == QLatin1String(".ux")) {
            ImportUxFile(path, !IsPlugInMode());
        } else if (type == QLatin1String("uxp") && !IsPlugInMode()) {
            Beep();
            MsgBox(QStringLiteral("File type must be '.UX'"), MsgButtons::OK, InvalidFileType, MsgIcon::None, 1, this);
        } else if (type != QLatin1String("uxp")) {
            Beep();
            MsgBox(QStringLiteral("File type must be either '.UXP' or '.UX'"), MsgButtons::OK, InvalidFileType,
                   MsgIcon::None, 1, this);
        }
    } catch (const std::exception&) {
        // An error while the import runs ends the command silently; the import has put its
        // pointer and FileLoading back on the way out.
    }
}

void fMainAlone::ImportUxFile(const QString& path, bool append)
{
    {
        const ImportRunning running;
        if (!LoadLegacyChannelFile(path, append))
            return;  // the reader has reported the error; the channel is as it was
    }
    ::RefreshChannelView(*this, false);
}
