// XIF32BIN <interface file> <binary file>: checks the unit's external interface file and writes
// its binary form. Exit code 0 when the binary file has been written; otherwise a message on
// standard error and 1 (wrong arguments), 2 (the interface file cannot be read), 3 (it is not a
// valid interface file), 4 (the binary file cannot be written) or 5 (the interface does not fit
// the binary form). A failed run leaves no binary file behind and an existing one as it was.

#include "platform/wholefile/WholeFile.h"
#include "platform/xif32bin/XifFile.h"

#include <QFile>
#include <QString>

#include <csignal>
#include <cstdio>

namespace {

int Fail(int code, const QString& message)
{
    std::fprintf(stderr, "XIF32BIN: %s\n", message.toLocal8Bit().constData());
    return code;
}

}  // namespace

int main(int argc, char** argv)
{
    // A file-size limit fails the write that passes it (EFBIG), which is reported as a full disk
    // is; the signal would kill the converter instead.
    std::signal(SIGXFSZ, SIG_IGN);
    if (argc != 3)
        return Fail(1, QStringLiteral("usage: XIF32BIN <interface file .xif> <binary file .xfb>"));
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString target = QString::fromLocal8Bit(argv[2]);

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return Fail(2, QStringLiteral("cannot read %1: %2").arg(source, in.errorString()));
    const xif::ParseResult parsed = xif::ParseXif(in.readAll());
    if (!parsed.interface) {
        const QString where = parsed.error.line > 0 ? QStringLiteral(", line %1").arg(parsed.error.line) : QString();
        return Fail(3, QStringLiteral("%1%2 is not a valid external interface file: %3.")
                           .arg(source, where, parsed.error.reason));
    }

    const xif::EncodeResult encoded = xif::EncodeXfb(*parsed.interface);
    if (!encoded.bytes)
        return Fail(5, QStringLiteral("%1 cannot be written in the binary form: %2.").arg(source, encoded.error));
    const QByteArray& bytes = *encoded.bytes;
    WholeFile out(target);
    if (!out.open() || !out.write(bytes) || !out.commit())
        return Fail(4, QStringLiteral("cannot write %1: %2").arg(target, out.errorString()));
    std::printf("XIF32BIN: %s written\n", target.toLocal8Bit().constData());
    return 0;
}
