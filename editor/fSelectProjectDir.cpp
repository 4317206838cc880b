#include "editor/fSelectProjectDir.h"

#include "ui_fSelectProjectDir.h"

#include "core/Globals.h"
#include "editor/fMainAlone.h"
#include "core/CRegistry.h"

#include <QAbstractFileIconProvider>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QStorageInfo>

namespace {

const QString PlugInKey = QStringLiteral("SOFTWARE\\LonWorks\\LCA\\Plug-Ins\\Kestra_Fin");

// The channel files of a directory, by name; ".uxp" in any case.
QStringList ChannelFileNames(const QDir& dir)
{
    return dir.entryList({QStringLiteral("*.uxp")}, QDir::Files, QDir::Name);
}

// Icons and types by the kind of entry alone. The usual provider guesses a file's type from its
// first bytes, and a read of some files never returns (a kernel log under /proc): the folder tree
// would stop answering. It lists folders only and so needs nothing of a file's content.
class KindIconProvider : public QAbstractFileIconProvider {
public:
    QIcon icon(const QFileInfo& info) const override
    {
        return QAbstractFileIconProvider::icon(info.isDir() ? Folder : File);
    }
    QString type(const QFileInfo& info) const override
    {
        return info.isDir() ? QStringLiteral("Folder") : QStringLiteral("File");
    }
};

// One provider for every folder tree; it outlives each tree's model, which keeps no copy.
QAbstractFileIconProvider& FolderTreeIcons()
{
    static KindIconProvider provider;
    return provider;
}

}  // namespace

QString StoredDirPath()
{
    return CRegistry().MachineSetting(PlugInKey, QStringLiteral("DirPath"));
}

void StoreDirPath(const QString& path)
{
    // A registry that cannot be written leaves the setting as it was; the directory is still
    // used for this run.
    CRegistry().SetMachineSetting(PlugInKey, QStringLiteral("DirPath"), path);
}

QStringList ChannelFilesIn(const QString& directory)
{
    QStringList channels;
    if (directory.isEmpty())
        return channels;
    const QDir dir(directory);
    const auto files = ChannelFileNames(dir);
    for (const QString& file : files)
        channels << file.section(QLatin1Char('.'), 0, 0);
    return channels;
}

QPointer<fSelectProjectDir> fSelectProjectDir::instance_;

fSelectProjectDir& fSelectProjectDir::instance()
{
    if (!instance_) {
        QWidget* owner = fMainAlone::isLoaded() ? &fMainAlone::instance() : nullptr;
        instance_ = new fSelectProjectDir(owner);
        instance_->Form_Load();
    }
    return *instance_;
}

bool fSelectProjectDir::isLoaded() { return !instance_.isNull(); }

void fSelectProjectDir::unload()
{
    delete instance_.data();
}

fSelectProjectDir::fSelectProjectDir(QWidget* owner)
    : QDialog(owner), ui(std::make_unique<Ui::fSelectProjectDir>())
{
    ui->setupUi(this);
    setModal(true);
    dirModel_ = new QFileSystemModel(this);
    dirModel_->setIconProvider(&FolderTreeIcons());
    dirModel_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    dirModel_->setRootPath(QDir::rootPath());
    ui->Dir1->setModel(dirModel_);
    for (int c = 1; c < dirModel_->columnCount(); ++c)
        ui->Dir1->hideColumn(c);
    connect(ui->OkBtn, &QPushButton::clicked, this, &fSelectProjectDir::OkBtn_Click);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &fSelectProjectDir::CancelBtn_Click);
    connect(ui->Drive1, &QComboBox::activated, this, [this](int) { Drive1_Change(); });
    connect(ui->Dir1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid() && dirModel_->filePath(current) != dir1Path_) {
                    dir1Path_ = dirModel_->filePath(current);
                    Dir1_Change();
                }
            });
}

fSelectProjectDir::~fSelectProjectDir() = default;

void fSelectProjectDir::Form_Load()
{
    // The drives of this machine are its mounted volumes.
    QStringList roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady() && !roots.contains(volume.rootPath()))
            roots << volume.rootPath();
    roots.sort();
    ui->Drive1->addItems(roots);

    // The stored directory is handed to the directory list as it is, even when it no longer
    // exists: the user then chooses another.
    QString stored = StoredDirPath();
    if (stored.isEmpty())
        stored = QCoreApplication::applicationDirPath();
    setDir1Path(stored);
}

void fSelectProjectDir::setDrive(const QString& root)
{
    ui->Drive1->setCurrentText(root);
    Drive1_Change();
}

void fSelectProjectDir::Drive1_Change()
{
    setDir1Path(ui->Drive1->currentText());
}

void fSelectProjectDir::setDir1Path(const QString& path)
{
    dir1Path_ = path;
    const QModelIndex index = dirModel_->index(path);
    if (index.isValid()) {
        const QSignalBlocker quiet(ui->Dir1->selectionModel());
        ui->Dir1->setCurrentIndex(index);
        ui->Dir1->scrollTo(index);
        ui->Dir1->expand(index);
    }
    // The drive list shows the volume that holds the directory.
    const QString root = QStorageInfo(path).rootPath();
    if (!root.isEmpty() && ui->Drive1->findText(root) >= 0) {
        const QSignalBlocker quiet(ui->Drive1);
        ui->Drive1->setCurrentText(root);
    }
    Dir1_Change();
}

void fSelectProjectDir::Dir1_Change()
{
    ui->FileList->clear();
    const QDir dir(dir1Path_);
    if (!dir1Path_.isEmpty())
        ui->FileList->addItems(ChannelFileNames(dir));
}

QStringList fSelectProjectDir::FileListEntries() const
{
    QStringList entries;
    for (int i = 0; i < ui->FileList->count(); ++i)
        entries << ui->FileList->item(i)->text();
    return entries;
}

void fSelectProjectDir::OkBtn_Click()
{
    QString path = dir1Path_;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    StoreDirPath(path);
    ProjectDir = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    if (!IsPlugInMode() && fMainAlone::isLoaded()) {
        QComboBox* combo = fMainAlone::instance().ComboCChannel();
        combo->clear();
        for (const QString& file : FileListEntries())
            combo->addItem(file.section(QLatin1Char('.'), 0, 0));
        if (combo->count() > 0)
            combo->setCurrentIndex(0);
    }
    accept();
}

void fSelectProjectDir::OkBtn_Enter()
{
    OkBtn_Click();
}

void fSelectProjectDir::CancelBtn_Click()
{
    reject();
}
