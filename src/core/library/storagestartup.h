// The start-up steps that give the program its data folder, database and settings, each reporting through the
// context's message sink. The main window runs them in its own order; OpenStorage runs them all.
#pragma once

#include <QString>

#include <future>

namespace core {

class ProgramContext;
class Registry;

// Shown when the data folder, or a folder or file the program keeps in it, cannot be written.
QString dataFolderWriteMessage(const QString& path);
// Shown when the database cannot be connected: the program's words, then the file and why it could not be opened (a
// link to nowhere, a missing or unreadable file, a folder; else the engine's own words).
QString DatabaseConnectFailedMessage(const QString& path, const QString& engineError);

// Creates the data folder (with its parents) when missing. False, with a message, when it cannot be had.
bool PrepareDataFolder(ProgramContext& ctx);
// Copies the empty template pim.dat to pim.mdb when pim.mdb is missing; an existing file, even an empty one, is
// never touched.
// False when the copy failed (the connect that follows then reports it).
bool CopyDatabaseTemplate(ProgramContext& ctx, const QString& templatePath);
// Connects DBConnection to DBPath (which must hold the program's tables); on failure shows
// "数据库连接不成功，请查看"使用说明"-"常见问题"。" with the file and the reason (DatabaseConnectFailedMessage,
// exclamation) and returns false. Then makes sure the temp folder
// exists. A folder in the file's place, or a file the user may not read or write, is said so in that message (no
// restore is offered: none would mend it). A file that cannot be the library (empty, damaged, foreign:
// core/library/libraryfile.h) is not opened at all: with
// damage given, the problem goes there and nothing is shown (the caller offers a restore); otherwise the
// damaged-library message is shown. Every page is read first (SQLite's quick_check); `pages`, when valid, is that
// check of the same file started earlier (StartPagesCheck) and is waited for here.
bool InitGlobalsAndOpenDatabase(ProgramContext& ctx, QString* damage = nullptr,
                                const std::shared_future<QString>& pages = {});
// Makes sure a folder below the data folder exists ("temp", "usermodel", "chm"); false with a message otherwise.
bool EnsureDataSubfolder(ProgramContext& ctx, const QString& name);

// All of it: data folder, template copy, settings (first run through the registry), connection, the temp, usermodel
// and chm folders, schema upgrade. False when the program cannot go on (the message has been shown).
bool OpenStorage(ProgramContext& ctx, const Registry& registry, const QString& templatePath);

} // namespace core
