/*
 * Parses an external interface file into an XifInterface: a program ID line near the top, then one
 * OBJECT, CP or NV declaration per line. ReadXif reads every line first, locates the ID line, and
 * walks the rest in order, splitting each with Fields and checking field counts and numbers. A
 * property is accepted only after its object has been declared. Any problem stops the read through
 * Fail, which names the file and, when known, the 1-based line.
 */
#include "platform/lns/Xif.h"

#include "platform/lns/Lns.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

namespace lns::detail {

namespace {

// A line of 0 or less leaves the line number out, for faults of the file as a whole.
[[noreturn]] void Fail(const QString& path, int line, const QString& why)
{
    throw LnsError(static_cast<int>(ErrorNumber::ImportFailed),
                   line > 0 ? QStringLiteral("%1, line %2: %3").arg(path).arg(line).arg(why)
                            : QStringLiteral("%1: %2").arg(path, why));
}

// Splits a line into blank-separated fields; a field in double quotes may hold blanks.
std::optional<QStringList> Fields(const QString& line)
{
    QStringList fields;
    int i = 0;
    const int n = line.size();
    while (i < n) {
        if (line[i].isSpace()) {
            ++i;
            continue;
        }
        // A quoted field runs to the next quote, with no escapes, and the quotes are dropped, so
        // "" gives an empty field; a quote inside an unquoted field stays an ordinary character.
        if (line[i] == QLatin1Char('"')) {
            const int end = line.indexOf(QLatin1Char('"'), i + 1);
            if (end < 0)
                return std::nullopt;
            fields << line.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        int end = i;
        while (end < n && !line[end].isSpace())
            ++end;
        fields << line.mid(i, end - i);
        i = end;
    }
    return fields;
}

int Number(const QString& text, const QString& path, int line, const char* what)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    // Text toInt cannot read, such as "12a" or a number beyond int, is refused, and so is a
    // negative number.
    if (!ok || n < 0)
        Fail(path, line, QStringLiteral("%1 \"%2\" is not a number").arg(QLatin1String(what), text));
    return n;
}

// The program ID line: eight two-digit hexadecimal fields with one separator between them. A
// line that starts below "8" spells the ID in characters, one field per character, "00" a blank.
QString ProgramIdOf(const QString& line, const QString& path, int lineNumber)
{
    static const QRegularExpression form(QStringLiteral("^([0-9A-Fa-f]{2}[:.\\- ]){7}[0-9A-Fa-f]{2}(\\s|$)"));
    if (!form.match(line).hasMatch())
        Fail(path, lineNumber, QStringLiteral("the program ID line is not eight hexadecimal fields"));
    QString id;
    // Every separator is one character, so field k starts at 3k: "80:00:01:01:01:00:00:00" gives
    // "8000010101000000". Text after the eighth field is ignored, since the pattern only needs a
    // blank or the end there.
    for (int k = 0; k < 8; ++k)
        id += line.mid(3 * k, 2);
    return id.toUpper();
}

}  // namespace

XifInterface ReadXif(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        Fail(path, 0, QStringLiteral("the file cannot be read (%1)").arg(file.errorString()));
    QTextStream in(&file);
    QStringList lines;
    while (!in.atEnd())
        lines << in.readLine();

    XifInterface xif;
    int idLine = 3;  // the fourth line, or the fifth when the fourth is blank
    if (idLine < lines.size() && lines[idLine].trimmed().isEmpty())
        ++idLine;
    if (idLine >= lines.size())
        Fail(path, 0, QStringLiteral("the file ends before its program ID line"));
    xif.programId = ProgramIdOf(lines[idLine], path, idLine + 1);

    for (int i = idLine + 1; i < lines.size(); ++i) {
        const QString text = lines[i].trimmed();
        const int lineNumber = i + 1;
        // Blank lines and # comments are skipped anywhere after the ID line; keywords are matched
        // case-sensitively.
        if (text.isEmpty() || text.startsWith(QLatin1Char('#')))
            continue;
        const auto fields = Fields(text);
        if (!fields || fields->isEmpty())
            Fail(path, lineNumber, QStringLiteral("a quoted text is not closed"));
        const QStringList& f = *fields;
        const QString& keyword = f[0];
        if (keyword == QLatin1String("OBJECT")) {
            if (f.size() != 4)
                Fail(path, lineNumber, QStringLiteral("OBJECT needs an index, a type number and a name"));
            xif.objects.push_back({Number(f[1], path, lineNumber, "object index"),
                                   Number(f[2], path, lineNumber, "object type"), f[3]});
        } else if (keyword == QLatin1String("CP")) {
            if (f.size() != 6)
                Fail(path, lineNumber,
                     QStringLiteral("CP needs an object, a type index, a format name, a type and a default"));
            XifProperty cp;
            cp.object = Number(f[1], path, lineNumber, "object index");
            cp.typeIndex = Number(f[2], path, lineNumber, "type index");
            cp.formatName = f[3];
            cp.typeName = f[4];
            static const QRegularExpression array(QStringLiteral("^(\\w+)\\[(\\d+)\\]$"));
            // A type written as name[size], such as SNVT_ip[96], is split into the name and an
            // element count; without brackets the size stays 1.
            if (const auto m = array.match(cp.typeName); m.hasMatch()) {
                cp.typeName = m.captured(1);
                // Every element is stored and padded on each read: a size no property can hold
                // (a unit's target list has 96 entries) is refused before anything is built.
                bool ok = false;
                // Reading as unsigned long long lets a count too large for int be refused with the
                // message instead of wrapping; 0 is refused too.
                const qulonglong size = m.captured(2).toULongLong(&ok);
                if (!ok || size < 1 || size > static_cast<qulonglong>(MaxArrayElements))
                    Fail(path, lineNumber,
                         QStringLiteral("an array property holds from 1 to %1 elements, not %2")
                             .arg(MaxArrayElements)
                             .arg(m.captured(2)));
                cp.size = static_cast<int>(size);
            }
            cp.defaultValue = f[5];
            // Only objects from earlier lines are searched, so an OBJECT line must precede the CP
            // lines that name its index.
            const bool known = std::any_of(xif.objects.begin(), xif.objects.end(),
                                           [&](const XifObject& o) { return o.index == cp.object; });
            if (!known)
                Fail(path, lineNumber, QStringLiteral("the property belongs to no object declared before it"));
            xif.properties.push_back(cp);
        } else if (keyword == QLatin1String("NV")) {
            if (f.size() < 5 || f.size() > 6 || (f[1] != QLatin1String("input") && f[1] != QLatin1String("output")))
                Fail(path, lineNumber,
                     QStringLiteral("NV needs a direction (input or output), a name, a type, a length and a default"));
            // The length is checked to be a non-negative number but not kept; without a sixth
            // field the default stays empty.
            Number(f[4], path, lineNumber, "length");
            xif.variables.push_back({f[1], f[2], f[3], f.size() == 6 ? f[5] : QString()});
        } else {
            Fail(path, lineNumber, QStringLiteral("unknown keyword \"%1\"").arg(keyword));
        }
    }
    if (xif.objects.empty())
        Fail(path, 0, QStringLiteral("the file declares no LonMark object"));
    return xif;
}

}  // namespace lns::detail
