#include "platform/xif32bin/XifFile.h"

#include <QBuffer>
#include <QDataStream>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <limits>

namespace xif {

namespace {

// The five magic bytes and the version byte open every binary form; DecodeXfb refuses any input
// whose start differs from them.
constexpr char Magic[] = "KFXFB";
constexpr std::uint8_t FormatVersion = 1;
constexpr int MaxVariableLength = 31;
// The most elements an array property may declare (a unit's target list has 96).
constexpr qulonglong MaxArrayElements = 1024;

// Thrown by every check below and caught in ParseXif or EncodeXfb, which turn its reason into the
// result's message.
struct Invalid {
    QString reason;
};

// The fields of a declaration line: blank-separated words, a text in double quotes is one field
// (without its quotes, blanks kept).
QStringList SplitFields(const QString& line)
{
    QStringList fields;
    qsizetype i = 0;
    while (i < line.size()) {
        if (line[i].isSpace()) {
            ++i;
            continue;
        }
        if (line[i] == QLatin1Char('"')) {
            // An unclosed quote rejects the whole line. A closed one may be empty, which gives an
            // empty field, and needs no blank around it: a"b c"d gives the fields a, b c and d.
            const qsizetype close = line.indexOf(QLatin1Char('"'), i + 1);
            if (close < 0)
                throw Invalid{QStringLiteral("a text in double quotes is not closed")};
            fields << line.mid(i + 1, close - i - 1);
            i = close + 1;
            continue;
        }
        qsizetype end = i;
        while (end < line.size() && !line[end].isSpace() && line[end] != QLatin1Char('"'))
            ++end;
        fields << line.mid(i, end - i);
        i = end;
    }
    return fields;
}

std::uint16_t Number16(const QString& field, const char* what)
{
    bool ok = false;
    // Decimal only: "70000", "-1" and an empty field all throw.
    const uint value = field.toUInt(&ok, 10);
    if (!ok || value > std::numeric_limits<std::uint16_t>::max())
        throw Invalid{QStringLiteral("the %1 \"%2\" is not a number from 0 to 65535").arg(QLatin1String(what), field)};
    return static_cast<std::uint16_t>(value);
}

void RequireFieldCount(const QStringList& fields, int count, const char* form)
{
    // The count includes the keyword, so the message counts one fewer: CP needs 6 fields and
    // reports 5.
    if (fields.size() != count)
        throw Invalid{QStringLiteral("%1 expects %2 fields: %3").arg(fields[0]).arg(count - 1).arg(QLatin1String(form))};
}

// "9F:F0:0A:03:42:07:0B:15 1": eight hexadecimal fields at every third character, then the
// revision.
void ReadProgramIdLine(const QString& line, Interface& result)
{
    // Fields are read from columns 0, 3, 6 through 21 of the untrimmed line, so the ID must start
    // the line; the eighth field ends at column 23.
    for (int field = 0; field < 8; ++field) {
        const QString digits = line.mid(field * 3, 2);
        bool ok = digits.size() == 2;
        const uint value = ok ? digits.toUInt(&ok, 16) : 0;
        // toUInt would accept a leading blank or sign, as in " F" or "+F", so those are refused
        // explicitly.
        if (!ok || digits[0].isSpace() || digits[0] == QLatin1Char('+') || digits[0] == QLatin1Char('-'))
            throw Invalid{QStringLiteral("the program ID needs eight two-digit hexadecimal fields; field %1 is \"%2\"")
                              .arg(field + 1)
                              .arg(digits)};
        const qsizetype separator = field * 3 + 2;
        // Separators sit at columns 2, 5 through 20; none is required after the eighth field.
        if (field < 7 && (separator >= line.size() || !QStringLiteral(":.- ").contains(line[separator])))
            throw Invalid{QStringLiteral("the program ID fields must be separated by one \":\", \".\", \"-\" or blank")};
        result.programId[static_cast<std::size_t>(field)] = static_cast<std::uint8_t>(value);
    }
    // Text glued onto the eighth field is refused. A line of exactly 23 characters carries no
    // revision and leaves result.revision unchanged.
    if (line.size() > 23 && !line[23].isSpace())
        throw Invalid{QStringLiteral("a blank must follow the program ID")};
    const QString rest = line.mid(23).trimmed();
    if (!rest.isEmpty()) {
        const QStringList words = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() > 1)
            throw Invalid{QStringLiteral("only the interface revision may follow the program ID")};
        result.revision = Number16(words[0], "revision");
    }
}

// An array type ("ipaddr_t[96]") declares from 1 to MaxArrayElements elements.
void CheckArraySize(const QString& type)
{
    // Only types of the form word[digits] count as arrays; every other type passes unchecked.
    // "t[0]", "t[1025]" and a count too large for toULongLong all throw.
    static const QRegularExpression array(QStringLiteral("^\\w+\\[(\\d+)\\]$"));
    const QRegularExpressionMatch m = array.match(type);
    if (!m.hasMatch())
        return;
    bool ok = false;
    const qulonglong elements = m.captured(1).toULongLong(&ok);
    if (!ok || elements < 1 || elements > MaxArrayElements)
        throw Invalid{QStringLiteral("the array type \"%1\" needs from 1 to %2 elements").arg(type).arg(MaxArrayElements)};
}

// Remembers what earlier lines declared so that each new declaration can be checked against them;
// one Parser serves a whole file.
class Parser {
public:
    void Declaration(const QStringList& fields, Interface& result)
    {
        const QString& keyword = fields[0];
        if (keyword == QLatin1String("OBJECT")) {
            RequireFieldCount(fields, 4, "OBJECT <index> <type> \"<name>\"");
            // The fields go in declaration order: index, type, then the quoted name.
            LonMarkObject object{Number16(fields[1], "object index"), Number16(fields[2], "object type"), fields[3]};
            if (object.name.isEmpty())
                throw Invalid{QStringLiteral("the LonMark object has no name")};
            if (objects_.contains(object.index))
                throw Invalid{QStringLiteral("LonMark object %1 is declared twice").arg(object.index)};
            objects_.insert(object.index);
            result.objects << object;
        } else if (keyword == QLatin1String("CP")) {
            RequireFieldCount(fields, 6, "CP <object> <type index> <format name> <type> \"<default>\"");
            ConfigProperty property{Number16(fields[1], "object index"), Number16(fields[2], "type index"), fields[3],
                                    fields[4], fields[5]};
            CheckArraySize(property.type);
            // A property may only name an object declared on an earlier line, so the order of
            // lines in the file matters.
            if (!objects_.contains(property.object))
                throw Invalid{QStringLiteral("the property belongs to LonMark object %1, which is not declared before it")
                                  .arg(property.object)};
            // Each type index may appear once within an object; the same type index under two
            // different objects is allowed.
            if (properties_[property.object].contains(property.typeIndex))
                throw Invalid{QStringLiteral("object %1 has the property of type index %2 twice")
                                  .arg(property.object)
                                  .arg(property.typeIndex)};
            properties_[property.object].insert(property.typeIndex);
            result.properties << property;
        } else if (keyword == QLatin1String("NV")) {
            // Five fields without the initial value and six with it; any other count is reported
            // against the five-field form.
            if (fields.size() != 6)
                RequireFieldCount(fields, 5, "NV <input|output> <name> <type> <length> [\"<initial value>\"]");
            NetworkVariable variable;
            if (fields[1] == QLatin1String("input"))
                variable.direction = Direction::Input;
            else if (fields[1] == QLatin1String("output"))
                variable.direction = Direction::Output;
            else
                throw Invalid{QStringLiteral("the direction \"%1\" is neither input nor output").arg(fields[1])};
            variable.name = fields[2];
            variable.type = fields[3];
            bool ok = false;
            const int length = fields[4].toInt(&ok);
            // "0" and "32" are refused; the accepted range is 1 to 31.
            if (!ok || length < 1 || length > MaxVariableLength)
                throw Invalid{QStringLiteral("the length \"%1\" is not from 1 to %2 bytes").arg(fields[4]).arg(MaxVariableLength)};
            variable.length = static_cast<std::uint8_t>(length);
            if (fields.size() == 6)
                variable.initialValue = fields[5];
            // Names are compared exactly, so names differing only in case are two variables.
            if (variables_.contains(variable.name))
                throw Invalid{QStringLiteral("the network variable %1 is declared twice").arg(variable.name)};
            variables_.insert(variable.name);
            result.variables << variable;
        } else {
            throw Invalid{QStringLiteral("\"%1\" is not OBJECT, CP or NV").arg(keyword)};
        }
    }

private:
    QSet<std::uint16_t> objects_;
    QHash<std::uint16_t, QSet<std::uint16_t>> properties_;
    QSet<QString> variables_;
};

// A count or a byte length of the binary form: 16 bits, so a larger one cannot be written.
std::uint16_t Count16(qsizetype count, const QString& what)
{
    // Only the upper bound is checked; 65535 itself still fits.
    if (count > std::numeric_limits<std::uint16_t>::max())
        throw Invalid{QStringLiteral("%1 (%2) is more than the binary form holds (65535)").arg(what).arg(count)};
    return static_cast<std::uint16_t>(count);
}

void PutText(QDataStream& out, const QString& text, const char* what)
{
    // The prefix counts UTF-8 bytes, not characters: "Größe" has five characters and is written as
    // the length 7 followed by seven bytes.
    const QByteArray bytes = text.toUtf8();
    out << Count16(bytes.size(), QStringLiteral("the length in bytes of %1").arg(QLatin1String(what)));
    out.writeRawData(bytes.constData(), static_cast<int>(bytes.size()));
}

QString GetText(QDataStream& in)
{
    std::uint16_t size = 0;
    in >> size;
    // A size larger than what remains reads short. The stream is then marked past its end, which
    // stops the decode loops and makes DecodeXfb fail.
    QByteArray bytes(size, Qt::Uninitialized);
    if (in.readRawData(bytes.data(), size) != size)
        in.setStatus(QDataStream::ReadPastEnd);
    return QString::fromUtf8(bytes);
}

}  // namespace

ParseResult ParseXif(const QByteArray& text)
{
    // Lines end in LF or CR LF.
    QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);

    Interface result;
    // lines[3] is the fourth line. The first three lines are never read.
    int idLine = 4;
    if (lines.size() >= 4 && lines[3].trimmed().isEmpty())
        idLine = 5;
    if (lines.size() < idLine || lines[idLine - 1].trimmed().isEmpty())
        return {std::nullopt, {0, QStringLiteral("the file ends before its program ID line (line 4 or 5)")}};
    try {
        ReadProgramIdLine(lines[idLine - 1], result);
    } catch (const Invalid& invalid) {
        return {std::nullopt, {idLine, invalid.reason}};
    }

    Parser parser;
    // Declarations start on the line after the ID line; i + 1 turns the index into a 1-based line
    // number for the error.
    for (qsizetype i = idLine; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        try {
            parser.Declaration(SplitFields(line), result);
        } catch (const Invalid& invalid) {
            return {std::nullopt, {static_cast<int>(i + 1), invalid.reason}};
        }
    }
    // A file with only variables or properties is refused; at least one OBJECT line is required.
    if (result.objects.isEmpty())
        return {std::nullopt, {0, QStringLiteral("the file declares no LonMark object")}};
    return {result, {}};
}

EncodeResult EncodeXfb(const Interface& interface)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Little-endian on every host; DecodeXfb sets the same order.
    out.setByteOrder(QDataStream::LittleEndian);
    // An overlong count or text ends the encoding with no bytes returned, so a partial form is
    // never handed out.
    try {
        out.writeRawData(Magic, 5);
        out << FormatVersion;
        // The eight ID bytes are written raw, in field order.
        out.writeRawData(reinterpret_cast<const char*>(interface.programId.data()), 8);
        out << interface.revision;
        out << Count16(interface.objects.size(), QStringLiteral("the number of LonMark objects"));
        for (const LonMarkObject& object : interface.objects) {
            out << object.index << object.type;
            PutText(out, object.name, "an object name");
        }
        out << Count16(interface.properties.size(), QStringLiteral("the number of configuration properties"));
        for (const ConfigProperty& property : interface.properties) {
            out << property.object << property.typeIndex;
            PutText(out, property.formatName, "a format name");
            PutText(out, property.type, "a property type");
            PutText(out, property.defaultValue, "a default value");
        }
        out << Count16(interface.variables.size(), QStringLiteral("the number of network variables"));
        for (const NetworkVariable& variable : interface.variables) {
            // The direction is written as one byte; DecodeXfb accepts only 0 and 1.
            out << static_cast<std::uint8_t>(variable.direction);
            PutText(out, variable.name, "a variable name");
            PutText(out, variable.type, "a variable type");
            out << variable.length;
            PutText(out, variable.initialValue, "an initial value");
        }
    } catch (const Invalid& invalid) {
        return {std::nullopt, invalid.reason};
    }
    return {bytes, {}};
}

// Checks only the layout, not the rules ParseXif applies: duplicate indexes or a property of an
// undeclared object decode as they stand.
std::optional<Interface> DecodeXfb(const QByteArray& bytes)
{
    QDataStream in(bytes);
    in.setByteOrder(QDataStream::LittleEndian);
    char magic[5] = {};
    std::uint8_t version = 0;
    if (in.readRawData(magic, 5) != 5 || QByteArray(magic, 5) != QByteArray(Magic, 5))
        return std::nullopt;
    in >> version;
    if (version != FormatVersion)
        return std::nullopt;
    Interface result;
    if (in.readRawData(reinterpret_cast<char*>(result.programId.data()), 8) != 8)
        return std::nullopt;
    in >> result.revision;
    std::uint16_t count = 0;
    in >> count;
    // Each loop stops as soon as a read fails; the status check at the end then rejects the input.
    for (int i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        LonMarkObject object;
        in >> object.index >> object.type;
        object.name = GetText(in);
        result.objects << object;
    }
    in >> count;
    for (int i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        ConfigProperty property;
        in >> property.object >> property.typeIndex;
        property.formatName = GetText(in);
        property.type = GetText(in);
        property.defaultValue = GetText(in);
        result.properties << property;
    }
    in >> count;
    for (int i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        NetworkVariable variable;
        std::uint8_t direction = 0;
        in >> direction;
        if (direction > 1)
            return std::nullopt;
        variable.direction = static_cast<Direction>(direction);
        variable.name = GetText(in);
        variable.type = GetText(in);
        in >> variable.length;
        variable.initialValue = GetText(in);
        result.variables << variable;
    }
    // Any short read, or bytes left over after the last variable, makes the whole input invalid.
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return std::nullopt;
    return result;
}

}  // namespace xif
