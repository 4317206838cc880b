/*
 * Runs external tools through QProcess, reporting failures as test failures, and splits
 * pdftotext's layout output into pages.
 */
#include "tests/devicelink/PdfText.h"

#include <QProcess>

#include <gtest/gtest.h>

QString RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // The wait is capped at 60 s; on failure the output so far is still returned.
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

QStringList PdfPages(const QString& pdf)
{
    // pdftotext ends every page with a form feed, so the split leaves an empty last piece.
    QStringList pages = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}).split('\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}
