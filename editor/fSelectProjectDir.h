#pragma once
// The project directory dialog: a drive list, a directory list and the channel files
// ("*.uxp") of the chosen directory. Ok stores the directory as the plug-in's "DirPath" setting,
// makes it the project directory and, in stand-alone mode, lists its channels in the main
// window's channel combo. OkBtn_Enter does the same without showing the dialog.

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class QFileSystemModel;

namespace Ui {
class fSelectProjectDir;
}

// The plug-in's stored project directory (without a final separator).
QString StoredDirPath();
void StoreDirPath(const QString& path);

// The channel names of a directory: one per "*.uxp" file, by file name, each cut at its first ".".
QStringList ChannelFilesIn(const QString& directory);

class fSelectProjectDir : public QDialog {
    Q_OBJECT
public:
    static fSelectProjectDir& instance();
    static bool isLoaded();
    static void unload();
    ~fSelectProjectDir() override;

    QString Dir1Path() const { return dir1Path_; }
    void setDir1Path(const QString& path);   // the directory list's path (Dir1_Change follows)
    void setDrive(const QString& root);      // the drive list's choice (Drive1_Change follows)
    QStringList FileListEntries() const;     // the file list, as shown

    void OkBtn_Enter();  // Ok without showing the dialog

public slots:
    void OkBtn_Click();
    void CancelBtn_Click();

private:
    explicit fSelectProjectDir(QWidget* owner);
    void Form_Load();
    void Drive1_Change();
    void Dir1_Change();

    std::unique_ptr<Ui::fSelectProjectDir> ui;
    QFileSystemModel* dirModel_ = nullptr;
    QString dir1Path_;
    static QPointer<fSelectProjectDir> instance_;
};
