#pragma once
// Where a test finds the source tree (fixtures) and the build tree (programs, artefacts).

#include <QString>

QString SourceDir();               // the project's source tree
QString BinaryDir();               // the build tree
QString ProgramDir();              // the folder holding the built programs and libraries
QString ArtefactDir(const QString& name);  // <build>/test-artefacts/<name>, created on demand
