#pragma once
// The synchronization pictures: a member's state in the grid, the channel's state beside the
// grid and in the comparison window, and the legend that explains them. Read from the picture
// folder (the program's folder unless set); a missing or unreadable file gives an empty picture.

#include <QPixmap>
#include <QString>

inline const QString PictureInSync = QStringLiteral("Insync.bmp");
inline const QString PictureFactoryInSync = QStringLiteral("InSync.bmp");
inline const QString PictureFactory = QStringLiteral("FacSync.bmp");
inline const QString PictureOutOfSync = QStringLiteral("OutSync.bmp");
inline const QString PictureChannelInSync = QStringLiteral("LgInSnc.bmp");
inline const QString PictureChannelOutOfSync = QStringLiteral("LgOutSnc.bmp");

QPixmap SyncPicture(const QString& fileName);
void SetPictureFolder(const QString& folder);  // empty: the program's folder
QString PictureFolder();
