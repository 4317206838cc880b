#pragma once
// The Windows-1252 code page, in which channel files travel between installations. Qt's own
// converters do not all carry it, so the table is kept here.

#include <QByteArray>
#include <QString>

// Every byte has a character: the five bytes that the code page leaves undefined (81, 8D, 8F,
// 90, 9D) become the control characters of the same number, as Windows reads them.
QString DecodeWindows1252(const QByteArray& bytes);

// Characters that the code page cannot hold are written as "?".
QByteArray EncodeWindows1252(const QString& text);

// The first character of `text` that the code page cannot hold (both halves of a surrogate pair
// when it is one), or "" when the code page holds every character.
QString FirstCharOutsideWindows1252(const QString& text);
