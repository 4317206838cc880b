#include "core/DeviceResources.h"

#include "core/CRegistry.h"
#include "platform/ldrfcatalog/LdrfCatalog.h"
#include "platform/registry/Registry.h"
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

// Deletes the files of a folder and then the folder; true when it is gone.
bool DeleteFolder(const QString& windowsPath)
{
    const QString path = NativePath(windowsPath);
    QDir dir(path);
    bool deleted = true;
    const QStringList files = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& file : files) {
        if (!dir.remove(file)) {
            ReportError(QStringLiteral("Path/File access error: cannot delete ") + dir.filePath(file));
            deleted = false;
        }
    }
    if (!QDir().rmdir(path)) {
        ReportError(QStringLiteral("Path/File access error: cannot remove the folder ") + path);
        deleted = false;
    }
    return deleted;
}

// Why the registry gives no LonWorks folder: the value is missing, empty or not a text, or the
// hive cannot be read.
QString WhyNoLonWorksFolder(const QString& key, const QString& name)
{
    kfreg::Value value;
    if (kfreg::GetValue(kfreg::Hive::LocalMachine, key.toStdString(), name.toStdString(), value) != kfreg::Status::Ok)
        return QString::fromStdString(kfreg::LastErrorMessage());
    return value.isText ? QStringLiteral("it is empty") : QStringLiteral("it is not a text value");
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
    // The installed copy is the user's to replace (a later registration replaces it), also when
    // the program's own files are read-only, and also when an earlier installation left it so.
    // (A copy of another user's stays as it is, and its replacement fails with the reason.)
    if (const QFileInfo old(destination); old.exists() && !old.isWritable())
        QFile::setPermissions(destination, old.permissions() | QFileDevice::WriteOwner);
    WholeFile out(destination);
    if (!out.open() || !out.setPermissions(in.permissions() | QFileDevice::ReadOwner | QFileDevice::WriteOwner))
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
    const QString lonWorksKey = QStringLiteral("SOFTWARE\\LonWorks");
    const QString lonWorksName = QStringLiteral("LonWorks Path");
    const QString lonWorks = CRegistry().MachineSetting(lonWorksKey, lonWorksName);
    if (lonWorks.isEmpty()) {
        ReportError(QStringLiteral("The device resource files cannot be installed: the registry names no LonWorks folder "
                                   "(\"%1\" of HKEY_LOCAL_MACHINE\\%2): %3")
                        .arg(lonWorksName, lonWorksKey, WhyNoLonWorksFolder(lonWorksKey, lonWorksName)));
        return false;
    }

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

    // 4. The catalog. A step that fails says what the catalog could not do and why.
    const QString catalogFolder = lonWorks + QStringLiteral("\\Types");
    const QString resourceFolder = lonWorks + QStringLiteral("\\types\\user\\ORU\\");
    const QString oldFolder = lonWorks + QStringLiteral("\\types\\User\\Oru\\Hovim");
    auto catalog = CreateLdrfCatalog(QLatin1String(LdrfCatalog::ProgramId));
    if (!catalog) {
        ReportError(QStringLiteral("ActiveX component can't create object: ") + QLatin1String(LdrfCatalog::ProgramId));
        return false;
    }
    const QString catalogName = QStringLiteral("the LonMark resource catalog");
    const auto catalogFailed = [&catalog](const QString& what) {
        ReportError(QStringLiteral("Unable to %1: %2").arg(what, catalog->ErrorText()));
        return false;
    };
    std::int32_t flags = 0;
    std::int32_t handle = 0;
    std::int32_t info[6] = {};
    if (catalog->OpenCatalog(catalogFolder, flags, handle) != LdrfResult::Ok)
        return catalogFailed(QStringLiteral("open ") + catalogName);
    if (catalog->GetCatalogInfo(handle, info[0], info[1], info[2], info[3], info[4], info[5]) != LdrfResult::Ok)
        return catalogFailed(QStringLiteral("read ") + catalogName);

    // 5. Look for the resource folder and for the old folder of the other model.
    bool listed = false;
    for (std::int32_t index = 0; index <= info[1]; ++index) {
        QString directory;
        if (catalog->CatalogGetDir(handle, static_cast<std::int16_t>(index), directory) != LdrfResult::Ok)
            continue;
        if (directory.compare(resourceFolder, Qt::CaseInsensitive) == 0) {
            listed = true;
        } else if (directory.compare(oldFolder + QLatin1Char('\\'), Qt::CaseInsensitive) == 0) {
            if (catalog->CatalogRmvDir(handle, oldFolder) != LdrfResult::Ok)
                installed = catalogFailed(QStringLiteral("remove %1 from %2").arg(oldFolder, catalogName)) && installed;
            else if (catalog->CatalogRefresh(handle) != LdrfResult::Ok)
                installed = catalogFailed(QStringLiteral("read %1 again").arg(catalogName)) && installed;
            if (FolderExists(oldFolder))
                installed = DeleteFolder(oldFolder) && installed;
        }
    }

    // 6. Enter the resource folder, and have the catalog read its files afresh. A folder listed
    //    already stays listed: taking it out and entering it again would write the catalog twice,
    //    and a second write that fails (a full disk) would leave the catalog without it. Listed
    //    already is also what a registration running at the same time may have done in between.
    bool entered = listed;
    if (!listed) {
        const LdrfResult added = catalog->CatalogAddDir(handle, resourceFolder);
        entered = added == LdrfResult::Ok || added == LdrfResult::AlreadyInCatalog;
        if (!entered)
            catalogFailed(QStringLiteral("enter %1 in %2").arg(resourceFolder, catalogName));
    }
    if (entered && catalog->CatalogRefresh(handle) != LdrfResult::Ok)
        entered = catalogFailed(QStringLiteral("read %1 again").arg(catalogName));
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
