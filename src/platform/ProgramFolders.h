#pragma once

// Where the program's read-only files are. In a build tree they sit beside the
// binary (skin/, DefaultData/, Font/, SDK/); installed, the binary is in
// <prefix>/bin and they are in <prefix>/share/tivrel, with loadable libraries in
// <prefix>/lib/tivrel. Found from the binary, never from the working folder.

#include <QString>

namespace tivrel {

struct ProgramFolders {
    QString data;      // skin/, DefaultData/, Font/ and the SDK/ folder, with a trailing slash
    QString libraries; // loadable libraries, with a trailing slash

    // binaryFolder: the folder of the running binary. A folder with the skin
    // beside the binary wins (build tree); otherwise the installed layout.
    static ProgramFolders From(const QString& binaryFolder);
};

// The folders of the running program (QCoreApplication::applicationDirPath()).
const ProgramFolders& Folders();

} // namespace tivrel
