/*
 * Keeps resource-folder catalogs open by handle, each held in memory as its file path, its
 * directory list and a resource file count. OpenCatalog reads the file into a new entry of open_,
 * and GetCatalogInfo and CatalogGetDir answer from memory. CatalogAddDir and CatalogRmvDir change
 * the list and rewrite the whole file; if the write fails, they put the in-memory list back so it
 * keeps matching the file. Every public method first clears errorText_, and each failure sets it
 * through Fail, so ErrorText reflects only the latest call.
 */
#include "platform/ldrfcatalog/LdrfCatalog.h"

#include "platform/wholefile/WholeFile.h"
#include "platform/winpath/WinPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

// Must be the exact first line of a catalog file; Read compares it as a whole line.
const QString Header = QStringLiteral("LDRF CATALOG 1");

// Strips every trailing separator, not just one, so C:\Lon\X\/ becomes C:\Lon\X. Separators inside
// the text are left as they are, so C:/Lon and C:\Lon still differ.
QString WithoutFinalSeparator(QString dir)
{
    while (dir.endsWith(QLatin1Char('\\')) || dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir;
}

}  // namespace

std::unique_ptr<LdrfCatalog> CreateLdrfCatalog(const QString& programId)
{
    // The identifier matches without regard to case.
    if (programId.compare(QLatin1String(LdrfCatalog::ProgramId), Qt::CaseInsensitive) != 0)
        return nullptr;
    return std::make_unique<LdrfCatalog>();
}

LdrfResult LdrfCatalog::OpenCatalog(const QString& catalogFolder, std::int32_t& flags, std::int32_t& handle)
{
    errorText_.clear();
    const QString folder = NativePath(catalogFolder);
    if (!QFileInfo(folder).isDir())
        return Fail(LdrfResult::NoCatalogFolder, QStringLiteral("the catalog folder %1 does not exist").arg(folder));
    Open catalog;
    catalog.file = QDir(folder).filePath(QLatin1String(FileName));
    // A failed read creates no entry and uses up no handle.
    if (LdrfResult r = Read(catalog); r != LdrfResult::Ok)
        return r;
    flags = 0;
    // Handles start at 1 and only grow, so a closed handle is not handed out again.
    handle = nextHandle_++;
    open_.emplace(handle, std::move(catalog));
    return LdrfResult::Ok;
}

LdrfResult LdrfCatalog::GetCatalogInfo(std::int32_t handle, std::int32_t& format, std::int32_t& directoryCount,
                                       std::int32_t& resourceFileCount, std::int32_t& reserved1,
                                       std::int32_t& reserved2, std::int32_t& reserved3)
{
    errorText_.clear();
    Open* catalog = find(handle);
    // find has already set the error text for an unknown handle.
    if (catalog == nullptr)
        return LdrfResult::BadHandle;
    format = 1;
    directoryCount = static_cast<std::int32_t>(catalog->directories.size());
    resourceFileCount = catalog->resourceFiles;
    reserved1 = reserved2 = reserved3 = 0;
    return LdrfResult::Ok;
}

LdrfResult LdrfCatalog::CatalogGetDir(std::int32_t handle, std::int16_t index, QString& directory)
{
    errorText_.clear();
    Open* catalog = find(handle);
    if (catalog == nullptr)
        return LdrfResult::BadHandle;
    // Indexes count from 0; a negative index is refused here rather than by at().
    if (index < 0 || index >= catalog->directories.size())
        return Fail(LdrfResult::NoSuchIndex, QStringLiteral("the catalog lists no directory at index %1").arg(index));
    directory = catalog->directories.at(index);
    return LdrfResult::Ok;
}

LdrfResult LdrfCatalog::CatalogRmvDir(std::int32_t handle, const QString& directory)
{
    errorText_.clear();
    Open* catalog = find(handle);
    if (catalog == nullptr)
        return LdrfResult::BadHandle;
    // The copy lets a failed write put back the list the file still holds.
    const QStringList before = catalog->directories;
    catalog->directories.removeIf([&](const QString& d) { return SameDirectory(d, directory); });
    if (catalog->directories.size() == before.size())
        return Fail(LdrfResult::NotInCatalog, QStringLiteral("the catalog does not list %1").arg(directory));
    if (LdrfResult r = Write(*catalog); r != LdrfResult::Ok) {
        catalog->directories = before;  // the file still lists it
        return r;
    }
    return LdrfResult::Ok;
}

LdrfResult LdrfCatalog::CatalogAddDir(std::int32_t handle, const QString& directory)
{
    errorText_.clear();
    Open* catalog = find(handle);
    if (catalog == nullptr)
        return LdrfResult::BadHandle;
    // The error names the form already listed, which may differ in case or final separator from
    // the one given.
    for (const QString& d : catalog->directories)
        if (SameDirectory(d, directory))
            return Fail(LdrfResult::AlreadyInCatalog, QStringLiteral("the catalog lists %1 already").arg(d));
    catalog->directories.append(directory);
    if (LdrfResult r = Write(*catalog); r != LdrfResult::Ok) {
        // The new entry was appended last, so removing the last entry restores the list.
        catalog->directories.removeLast();
        return r;
    }
    return LdrfResult::Ok;
}

LdrfResult LdrfCatalog::CatalogRefresh(std::int32_t handle)
{
    errorText_.clear();
    Open* catalog = find(handle);
    if (catalog == nullptr)
        return LdrfResult::BadHandle;
    // A failed read keeps the previous list and count, because Read assigns them only on success.
    return Read(*catalog);
}

LdrfResult LdrfCatalog::CloseCatalog(std::int32_t handle)
{
    errorText_.clear();
    return open_.erase(handle) == 1 ? LdrfResult::Ok : Fail(LdrfResult::BadHandle, QStringLiteral("no catalog is open as %1").arg(handle));
}

LdrfCatalog::Open* LdrfCatalog::find(std::int32_t handle)
{
    auto it = open_.find(handle);
    if (it == open_.end()) {
        // Sets the error text itself so callers can return BadHandle straight away.
        Fail(LdrfResult::BadHandle, QStringLiteral("no catalog is open as %1").arg(handle));
        return nullptr;
    }
    return &it->second;
}

LdrfResult LdrfCatalog::Fail(LdrfResult result, const QString& text)
{
    errorText_ = text;
    return result;
}

LdrfResult LdrfCatalog::Read(Open& catalog)
{
    QFile file(catalog.file);
    QStringList directories;
    // A missing file reads as an empty catalog; the file is first created by Write.
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return Fail(LdrfResult::CorruptCatalog,
                        QStringLiteral("the catalog file %1 cannot be read: %2").arg(catalog.file, file.errorString()));
        QTextStream in(&file);
        if (in.readLine() != Header)
            return Fail(LdrfResult::CorruptCatalog, QStringLiteral("the catalog file %1 does not start with \"%2\"")
                                                        .arg(catalog.file, Header));
        while (!in.atEnd()) {
            const QString line = in.readLine();
            // Blank lines are skipped and never count as directories.
            if (!line.isEmpty())
                directories.append(line);
        }
    }
    catalog.directories = directories;
    // The count is taken only here, not by add or remove, so files placed in a listed folder later
    // show up only after CatalogRefresh.
    catalog.resourceFiles = CountResourceFiles(directories);
    return LdrfResult::Ok;
}

LdrfResult LdrfCatalog::Write(const Open& catalog)
{
    QString text = Header + QLatin1Char('\n');
    for (const QString& d : catalog.directories)
        text += d + QLatin1Char('\n');
    WholeFile file(catalog.file);
    // Stops at the first step that fails, and errorString then gives that step's reason.
    if (file.open() && file.write(text.toUtf8()) && file.commit())
        return LdrfResult::Ok;
    return Fail(LdrfResult::WriteFailed,
                QStringLiteral("the catalog file %1 could not be written: %2").arg(catalog.file, file.errorString()));
}

std::int32_t LdrfCatalog::CountResourceFiles(const QStringList& directories)
{
    std::int32_t count = 0;
    for (const QString& d : directories) {
        const QDir dir(NativePath(d));
        // Only files directly in each folder count, not those in subfolders; a folder that does
        // not exist adds nothing.
        const QStringList files = dir.entryList(QDir::Files);
        for (const QString& f : files) {
            // The suffix is compared in lower case, so X.TYP counts.
            const QString suffix = QFileInfo(f).suffix().toLower();
            if (suffix == QLatin1String("typ") || suffix == QLatin1String("fmt") || suffix == QLatin1String("fpt")
                || suffix == QLatin1String("enu"))
                ++count;
        }
    }
    return count;
}

bool LdrfCatalog::SameDirectory(const QString& a, const QString& b)
{
    return WithoutFinalSeparator(a).compare(WithoutFinalSeparator(b), Qt::CaseInsensitive) == 0;
}
