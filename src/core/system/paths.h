// Where the program's files live: the writable data folder (the "program folder" of the original design) and the
// read-only shared folder with the shipped templates and the database template.
#pragma once

#include <QString>

namespace core::paths {

// $PELVORA_HOME when set, else $XDG_DATA_HOME/pelvora (usually ~/.local/share/pelvora). No trailing "/".
QString dataFolder();

// The shipped files: $PELVORA_SHARE when set, else <binary>/../share/pelvora when it exists (installed), else the
// build tree's share folder. No trailing "/".
QString shareFolder();
// The same choice for a program in binaryFolder, without the environment: <binaryFolder>/../share/pelvora when it
// holds the templates, else the build tree's share folder.
QString shareFolderBeside(const QString& binaryFolder);

// The program's helper `name` (a program it starts): <binary>/../libexec/pelvora/<name> when that is there
// (installed), else the build tree's.
QString helperProgram(const QString& name);

// shareFolder() + "/model"
QString modelFolder();

// Where e-books and exports go unless the user chose a folder: "Pelvora 电子书" in the user's documents folder
// (xdg-user-dir DOCUMENTS, else ~/Documents), where the user finds them; never inside the data folder. No trailing
// "/".
QString defaultEbookFolder();

} // namespace core::paths
