#include "core/DeviceResources.h"

#include "core/CRegistry.h"
#include "platform/ldrfcatalog/LdrfCatalog.h"
#include "platform/ui/MsgBox.h"
#include "platform/wholefile/WholeFile.h"
#include "platform/winpath/WinPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString XifName = QStringLiteral("Hovux20");
const QString ConverterName = QStringLiteral("XIF32BIN");
const QString ResourceFiles[] = {QStringLiteral("Oru.enu"), QStringLiteral("Oru.fmt"), QStringLiteral("Oru.fpt"),
                                 QStringLiteral("Oru.typ")};

void ReportError(const QString& description)
{
    Beep();
    MsgBox(description, MsgButtons::OK, QStringLiteral("Error"));
}

// A folder of the LonWorks layout exists when a folder of that name, in any case, does.
bool FolderExists(const QString& windowsPath)
{
    return QFileInfo(NativePath(windowsPath)).isDir();
}

bool MakeFolder(const QString& windowsPath)
{
    const QString path = NativePath(windowsPath);
    if (QDir().mkpath(path))
        return true;
    ReportError(QStringLiteral("Path/File access error: cannot create the folder ") + path);
    return false;
}

// Deletes the files of a folder and then the folder.
void DeleteFolder(const QString& windowsPath)
{
    const QString path = NativePath(windowsPath);
    QDir dir(path);
    const QStringList files = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& file : files) {
        if (!dir.remove(file))
            ReportError(QStringLiteral("Path/File access error: cannot delete ") + dir.filePath(file));
    }
    if (!QDir().rmdir(path))
        ReportError(QStringLiteral("Path/File access error: cannot remove the folder ") + path);
}

// Copies a file with its permissions, replacing the destination. The copy is written under a
// name of its own in the destination's folder and renamed over the destination only when whole:
// two registrations at once never remove or read each other's half copy, and a reader of the
// destination finds the old file or the new one. Returns what failed, or "".
QString CopyWhole(const QString& source, const QString& destination)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read it: ") + in.errorString();
    WholeFile out(destination);
    if (!out.open() || !out.setPermissions(in.permissions()))
        return QStringLiteral("cannot write the copy: ") + out.errorString();
    while (!in.atEnd()) {
        const QByteArray block = in.read(64 * 1024);
        if (block.isEmpty() && in.error() != QFileDevice::NoError)
            return QStringLiteral("cannot read it: ") + in.errorString();
        if (!out.write(block))
            return QStringLiteral("cannot write the copy: ") + out.errorString();
    }
    if (!out.commit())
        return QStringLiteral("cannot write the copy: ") + out.errorString();
    return {};
}

}  // namespace

bool InstallDeviceResources()
{
    return InstallDeviceResourcesFrom(QCoreApplication::applicationDirPath());
}

bool InstallDeviceResourcesFrom(const QString& programFolder)
{
    // 1. The LonWorks folder. Without one nothing can be installed.
    const QString lonWorks = CRegistry().MachineSetting(QStringLiteral("SOFTWARE\\LonWorks"), QStringLiteral("LonWorks Path"));
    if (lonWorks.isEmpty())
        return false;

    // Every step that fails is reported where it fails and the installation goes on; the result
    // says whether everything is in place.
    bool installed = true;
    const auto folder = [&installed](const QString& windowsPath) {
        if (!FolderExists(windowsPath))
            installed = MakeFolder(windowsPath) && installed;
    };

    // 2. The folders of the resource files. No LonWorks installation has laid out the folder
    //    here, so the import folder is made as well when it is missing.
    folder(lonWorks + QStringLiteral("\\Import"));
    folder(lonWorks + QStringLiteral("\\types\\User"));
    folder(lonWorks + QStringLiteral("\\types\\User\\Oru"));

    // 3. The five files.
    const QString source = programFolder + QLatin1Char('/');
    installed = CopyFileReport(source + XifName + QStringLiteral(".xif"),
                               NativePath(lonWorks + QStringLiteral("\\Import\\") + XifName + QStringLiteral(".xif")))
                && installed;
    for (const QString& file : ResourceFiles)
        installed = CopyFileReport(source + file, NativePath(lonWorks + QStringLiteral("\\types\\user\\ORU\\") + file))
                    && installed;

    // The interface-file converter of the LonWorks folder ships beside the program too; the
    // registration runs it from the folder's "bin". Without it there the copy is left out: the
    // conversion then reports the missing binary interface file.
    const QString converter = source + ConverterName;
    if (QFileInfo(converter).isFile()) {
        folder(lonWorks + QStringLiteral("\\bin"));
        installed = CopyFileReport(converter, NativePath(lonWorks + QStringLiteral("\\bin\\") + ConverterName)) && installed;
    }

    // 4. The catalog.
    const QString resourceFolder = lonWorks + QStringLiteral("\\types\\user\\ORU\\");
    const QString oldFolder = lonWorks + QStringLiteral("\\types\\User\\Oru\\Hovim");
    auto catalog = CreateLdrfCatalog(QLatin1String(LdrfCatalog::ProgramId));
    if (!catalog) {
        ReportError(QStringLiteral("ActiveX component can't create object: ") + QLatin1String(LdrfCatalog::ProgramId));
        return false;
    }
    std::int32_t flags = 0;
    std::int32_t handle = 0;
    std::int32_t info[6] = {};
    if (catalog->OpenCatalog(lonWorks + QStringLiteral("\\Types"), flags, handle) != LdrfResult::Ok
        || catalog->GetCatalogInfo(handle, info[0], info[1], info[2], info[3], info[4], info[5]) != LdrfResult::Ok)
        return false;

    // 5. Look for the resource folder and for the old folder of the other model.
    bool listed = false;
    for (std::int32_t index = 0; index <= info[1]; ++index) {
        QString directory;
        if (catalog->CatalogGetDir(handle, static_cast<std::int16_t>(index), directory) != LdrfResult::Ok)
            continue;
        if (directory.compare(resourceFolder, Qt::CaseInsensitive) == 0) {
            listed = true;
        } else if (directory.compare(oldFolder + QLatin1Char('\\'), Qt::CaseInsensitive) == 0) {
            catalog->CatalogRmvDir(handle, oldFolder);
            catalog->CatalogRefresh(handle);
            if (FolderExists(oldFolder))
                DeleteFolder(oldFolder);
        }
    }

    // 6. (Re-)enter the resource folder so that the catalog reads its files afresh.
    if (listed) {
        catalog->CatalogRmvDir(handle, resourceFolder);
        catalog->CatalogRefresh(handle);
    }
    // Listed already: another registration running at the same time entered it in between.
    const LdrfResult added = catalog->CatalogAddDir(handle, resourceFolder);
    const bool entered = added == LdrfResult::Ok || added == LdrfResult::AlreadyInCatalog;
    catalog->CatalogRefresh(handle);
    catalog->CloseCatalog(handle);
    return entered && installed;
}

bool CopyFileReport(const QString& source, const QString& destination)
{
    QString failure;
    if (!QFileInfo(source).isFile())
        failure = QStringLiteral("Unable to find file ") + source;
    else if (const QString cause = CopyWhole(source, destination); !cause.isEmpty())
        failure = QStringLiteral("Unable to copy file %1 to %2: %3").arg(source, destination, cause);
    if (failure.isEmpty())
        return true;
    Beep();
    MsgBox(failure, MsgButtons::OK, QStringLiteral("File Copy Error"));
    return false;
}
