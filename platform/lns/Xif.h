#pragma once
// Reading a unit's external interface file: its program ID, its LonMark objects, their
// configuration properties and its network variables.

#include <QString>
#include <QStringList>

#include <vector>

namespace lns::detail {

// The most elements an array property may declare.
inline constexpr int MaxArrayElements = 1024;

struct XifObject {
    int index = 0;
    int type = 0;
    QString name;
};

struct XifProperty {
    int object = 0;
    int typeIndex = 0;
    QString formatName;
    QString typeName;
    int size = 1;  // number of elements; more than 1 for an array property
    QString defaultValue;
};

struct XifVariable {
    QString direction;  // "input" or "output"
    QString name;
    QString typeName;
    QString defaultValue;
};

struct XifInterface {
    QString programId;  // 16 hexadecimal digits, upper case
    std::vector<XifObject> objects;
    std::vector<XifProperty> properties;
    std::vector<XifVariable> variables;
};

// Throws LnsError(ImportFailed) naming the file and line when it cannot be read or is malformed.
XifInterface ReadXif(const QString& path);

}  // namespace lns::detail
