#include "platform/ldrfcatalog/LdrfCatalog.h"

#include "platform/wholefile/WholeFile.h"
#include "platform/winpath/WinPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

const QString Header = QStringLiteral("LDRF CATALOG 1");

QString WithoutFinalSeparator(QString dir)
{
    while (dir.endsWith(QLatin1Char('\\')) || dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir;
}

}  // namespace

std::unique_ptr<LdrfCatalog> CreateLdrfCatalog(const QString& programId)
{
    if (programId.compare(QLatin1String(LdrfCatalog::ProgramId), Qt::CaseInsensitive) != 0)
        return nullptr;
    return std::make_unique<LdrfCatalog>();
}

LdrfResult LdrfCatalog::OpenCatalog(const QString& catalogFolder, std::int32_t& flags, std::int32_t& handle)
{
    const QString folder = NativePath(catalogFolder);
    if (!QFileInfo(folder).isDir())
        return LdrfResult::NoCatalogFolder;
    Open catalog;
    catalog.file = QDir(folder).filePath(QLatin1String(FileName));
    if (LdrfResult r = Read(catalog); r != LdrfResult::Ok)
        return r;
    flags = 0;
    handle = nextHandle_++;
    open_.emplace(handle, std::move(catalog));
    return LdrfResult::Ok;
}

LdrfResult LdrfCatalog::GetCatalogInfo(std::int32_t handle, std::int32_t& format, std::int32_t& directoryCount,
                                       std::int32_t& resourceFileCount, std::int32_t& reserved1,
                                       std::int32_t& reserved2, std::int32_t& reserved3)
{
    Open* catalog = find(handle);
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
    Open* catalog = find(handle);
    if (catalog == nullptr)
        return LdrfResult::BadHandle;
    if (index < 0 || index >= catalog->directories.size())
        return LdrfResult::NoSuchIndex;
    directory = catalog->directories.at(index);
    return LdrfResult::Ok;
}

LdrfResult LdrfCatalog::CatalogRmvDir(std::int32_t handle, const QString& directory)
{
    Open* catalog = find(handle);
    if (catalog == nullptr)
        return LdrfResult::BadHandle;
    const auto before = catalog->directories.size();
    catalog->directories.removeIf([&](const QString& d) { return SameDirectory(d, directory); });
    if (catalog->directories.size() == before)
        return LdrfResult::NotInCatalog;
    return Write(*catalog);
}

LdrfResult LdrfCatalog::CatalogAddDir(std::int32_t handle, const QString& directory)
{
    Open* catalog = find(handle);
    if (catalog == nullptr)
        return LdrfResult::BadHandle;
    for (const QString& d : catalog->directories)
        if (SameDirectory(d, directory))
            return LdrfResult::AlreadyInCatalog;
    catalog->directories.append(directory);
    if (LdrfResult r = Write(*catalog); r != LdrfResult::Ok) {
        catalog->directories.removeLast();
        return r;
    }
    return LdrfResult::Ok;
}

LdrfResult LdrfCatalog::CatalogRefresh(std::int32_t handle)
{
    Open* catalog = find(handle);
    if (catalog == nullptr)
        return LdrfResult::BadHandle;
    return Read(*catalog);
}

LdrfResult LdrfCatalog::CloseCatalog(std::int32_t handle)
{
    return open_.erase(handle) == 1 ? LdrfResult::Ok : LdrfResult::BadHandle;
}

LdrfCatalog::Open* LdrfCatalog::find(std::int32_t handle)
{
    auto it = open_.find(handle);
    return it == open_.end() ? nullptr : &it->second;
}

LdrfResult LdrfCatalog::Read(Open& catalog)
{
    QFile file(catalog.file);
    QStringList directories;
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return LdrfResult::CorruptCatalog;
        QTextStream in(&file);
        if (in.readLine() != Header)
            return LdrfResult::CorruptCatalog;
        while (!in.atEnd()) {
            const QString line = in.readLine();
            if (!line.isEmpty())
                directories.append(line);
        }
    }
    catalog.directories = directories;
    catalog.resourceFiles = CountResourceFiles(directories);
    return LdrfResult::Ok;
}

LdrfResult LdrfCatalog::Write(const Open& catalog)
{
    QString text = Header + QLatin1Char('\n');
    for (const QString& d : catalog.directories)
        text += d + QLatin1Char('\n');
    WholeFile file(catalog.file);
    return file.open() && file.write(text.toUtf8()) && file.commit() ? LdrfResult::Ok : LdrfResult::WriteFailed;
}

std::int32_t LdrfCatalog::CountResourceFiles(const QStringList& directories)
{
    std::int32_t count = 0;
    for (const QString& d : directories) {
        const QDir dir(NativePath(d));
        const QStringList files = dir.entryList(QDir::Files);
        for (const QString& f : files) {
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
