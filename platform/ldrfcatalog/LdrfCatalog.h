#pragma once
// The LonMark device resource catalog (program identifier "ILONMarkDvcRsrc.LdrfCatalog.1"): the
// list of folders that hold LonMark resource files (.typ, .fmt, .fpt, .enu). A catalog lives in a
// catalog folder (the LonWorks "Types" folder) as the text file "ldrf.cat":
//     LDRF CATALOG 1
//     <one directory text per line, as it was added>
// Directory texts are kept as given; they compare without regard to case, and a final "\" or "/"
// does not count ("...\Oru\Hovim" removes "...\Oru\Hovim\"). Every change is written at once
// (temporary file renamed over the catalog). A catalog file that cannot be read as such makes
// OpenCatalog fail and is left as it is.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>

enum class LdrfResult : std::int32_t {
    Ok = 0,
    NoCatalogFolder = 1,   // the catalog folder does not exist
    BadHandle = 2,         // not a handle of an open catalog
    CorruptCatalog = 3,    // the catalog file cannot be read as a catalog
    NoSuchIndex = 4,       // directory index out of range
    NotInCatalog = 5,      // removing a directory that is not listed
    AlreadyInCatalog = 6,  // adding a directory that is listed
    WriteFailed = 7,       // the catalog file could not be written
};

class LdrfCatalog {
public:
    static constexpr const char* ProgramId = "ILONMarkDvcRsrc.LdrfCatalog.1";
    static constexpr const char* FileName = "ldrf.cat";

    // Opens the catalog of `catalogFolder` (a missing catalog file is an empty catalog). `flags`
    // is 0 on entry and stays so; `handle` receives the catalog handle.
    LdrfResult OpenCatalog(const QString& catalogFolder, std::int32_t& flags, std::int32_t& handle);
    // Six numbers: the catalog format (1), the number of directories, the number of resource files
    // in the listed directories, and three reserved zeros.
    LdrfResult GetCatalogInfo(std::int32_t handle, std::int32_t& format, std::int32_t& directoryCount,
                              std::int32_t& resourceFileCount, std::int32_t& reserved1, std::int32_t& reserved2,
                              std::int32_t& reserved3);
    // The directory at `index` (from 0).
    LdrfResult CatalogGetDir(std::int32_t handle, std::int16_t index, QString& directory);
    LdrfResult CatalogRmvDir(std::int32_t handle, const QString& directory);
    LdrfResult CatalogAddDir(std::int32_t handle, const QString& directory);
    // Reads the catalog file again and recounts the resource files.
    LdrfResult CatalogRefresh(std::int32_t handle);
    LdrfResult CloseCatalog(std::int32_t handle);

    // What the last operation that failed could not do and why: the catalog file or folder and
    // the system's reason. Empty after an operation that succeeded.
    QString ErrorText() const { return errorText_; }

private:
    struct Open {
        QString file;
        QStringList directories;
        std::int32_t resourceFiles = 0;
    };
    Open* find(std::int32_t handle);
    LdrfResult Read(Open& catalog);
    LdrfResult Write(const Open& catalog);
    LdrfResult Fail(LdrfResult result, const QString& text);
    static std::int32_t CountResourceFiles(const QStringList& directories);
    static bool SameDirectory(const QString& a, const QString& b);

    std::map<std::int32_t, Open> open_;
    std::int32_t nextHandle_ = 1;
    QString errorText_;
};

// Creates the catalog object, as its program identifier names it; nullptr for any other name.
std::unique_ptr<LdrfCatalog> CreateLdrfCatalog(const QString& programId);
