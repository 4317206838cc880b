#pragma once
// A file replaced whole. What is written goes to a temporary file beside the target, which is
// renamed over the target only when every byte of it has reached the disk. A disk that fills up
// accepts part of a write and refuses the rest: the failure keeps the system's reason, and the
// target stays as it was (or absent).
//
// QSaveFile alone is not enough: it buffers what is written, and its commit() renames the
// temporary file into place even when the last flush of that buffer failed, publishing a short
// or empty file as a success. Here every write goes to the file at once and is checked.

#include <QByteArrayView>
#include <QFileDevice>
#include <QSaveFile>
#include <QString>

class WholeFile {
public:
    explicit WholeFile(const QString& path);

    // Creates the temporary file; false when it cannot be created.
    bool open();
    // The permissions the file has once in place.
    bool setPermissions(QFileDevice::Permissions permissions);
    // Writes all of `bytes`; false at the first failure, after which nothing more is written.
    bool write(QByteArrayView bytes);
    // Puts the file in place. False when any of it could not be written or made durable; the
    // temporary file is then removed and the target left as it was.
    bool commit();

    // The system's description of the first failure.
    QString errorString() const;
    QString fileName() const { return file_.fileName(); }

private:
    bool fail();

    QSaveFile file_;
    QString failure_;
};
