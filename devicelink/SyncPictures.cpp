/*
 * Loads sync pictures by file name from the picture folder and caches them in QPixmapCache, keyed
 * by the full path.
 */
#include "devicelink/SyncPictures.h"

#include <QCoreApplication>
#include <QPixmapCache>

namespace {

QString pictureFolder;

}  // namespace

void SetPictureFolder(const QString& folder)
{
    pictureFolder = folder;
}

QString PictureFolder()
{
    return pictureFolder.isEmpty() ? QCoreApplication::applicationDirPath() : pictureFolder;
}

QPixmap SyncPicture(const QString& fileName)
{
    const QString path = PictureFolder() + QLatin1Char('/') + fileName;
    QPixmap picture;
    // A file that fails to load is not cached, so the next call tries it again.
    if (!QPixmapCache::find(path, &picture) && picture.load(path))
        QPixmapCache::insert(path, picture);
    return picture;
}
