#pragma once
// Reading printed reports back: the tools of poppler-utils run on a PDF the test printed.

#include <QString>
#include <QStringList>

// Runs a tool and returns its standard output; a tool that fails or hangs fails the test.
QString RunTool(const QString& program, const QStringList& arguments);

// The text of each page of a PDF, in its printed layout (pdftotext -layout).
QStringList PdfPages(const QString& pdf);
