#include "platform/wholefile/WholeFile.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

WholeFile::WholeFile(const QString& path) : file_(path) {}

bool WholeFile::open()
{
    // Unbuffered: a write the disk refuses is seen by the write that makes it, with its reason.
    return file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || fail();
}

bool WholeFile::setPermissions(QFileDevice::Permissions permissions)
{
    return file_.setPermissions(permissions) || fail();
}

bool WholeFile::write(QByteArrayView bytes)
{
    if (!failure_.isEmpty() || !file_.isOpen())
        return false;
    // A full disk first takes part of the bytes; the next write brings the system's reason.
    while (!bytes.isEmpty()) {
        const qint64 written = file_.write(bytes.data(), bytes.size());
        if (written <= 0)
            return fail();
        bytes = bytes.sliced(written);
    }
    return true;
}

bool WholeFile::commit()
{
    if (!file_.isOpen())
        return false;
    if (failure_.isEmpty() && ::fsync(file_.handle()) != 0)
        failure_ = QString::fromLocal8Bit(std::strerror(errno));
    if (!failure_.isEmpty()) {
        file_.cancelWriting();
        file_.commit();  // removes the temporary file
        return false;
    }
    return file_.commit() || fail();
}

QString WholeFile::errorString() const
{
    return failure_.isEmpty() ? file_.errorString() : failure_;
}

bool WholeFile::fail()
{
    if (failure_.isEmpty())
        failure_ = file_.errorString();
    return false;
}
