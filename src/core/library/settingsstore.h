// Loads and saves the settings block in book.ini (IniFilePath): two sections, Main and Chm, each key written in the
// order of its group. On a first start (no book.ini) the values come from the registry stand-in and book.ini is
// written at once.
#pragma once

#include <QString>
#include <QStringList>

namespace core {

class ProgramContext;
class Registry;

// One whole value of book.ini ("" when missing).
QString GetIniString(const ProgramContext& ctx, const QString& section, const QString& key);
// Writes one key (the single-key writers: layout, skin, toolbar, last chapter read …) and its variable's file line.
// False, with why in *error, when book.ini could not be read or written.
bool WriteIniString(const ProgramContext& ctx, const QString& section, const QString& key, const QString& value,
                    QString* error = nullptr);

// Every key of book.ini into the settings block, with the defaults applied and numbers held to their ranges; returns
// each value that was changed so ("IntervalTime=30（原为10）"), which book.ini then holds.
QStringList LoadSettingsFromIni(ProgramContext& ctx);
// What the user is told of the values LoadSettingsFromIni changed.
QString rangeChangedText(const QStringList& changed);
// The first-run reader: the Main keys up to bIsAddMore and the Chm keys but chmBookmark, from the registry section
// "ombrelprg"/RegSection, with the same defaults. The keys it does not read are left empty.
void LoadSettingsFromRegistry(ProgramContext& ctx, const Registry& registry);
void LoadChmSettingsFromRegistry(ProgramContext& ctx, const Registry& registry);

// The group writers; each returns false when book.ini could not be written (the file is then unchanged).
bool SaveOptionSettingsToIni(ProgramContext& ctx); // the 36 option keys
bool SaveStyleSettingsToIni(ProgramContext& ctx);  // the 12 style keys
bool SaveSettingsToIni(ProgramContext& ctx);       // options, the 15 layout keys, then style
bool SaveChmSettingsToIni(ProgramContext& ctx);    // the 23 Chm keys

// A book.ini that cannot be the settings file (a folder in its place, far larger than any real one, binary, no
// section at all, a flood of lines) is renamed to book.ini.bad (book.ini.bad2, … when that exists); returns what the
// user is told, "" when the file is sound or missing.
QString SetAsideDamagedIni(ProgramContext& ctx);

// The start-up order: a damaged book.ini set aside (and said); LoadSettingsFromIni when book.ini exists; otherwise the registry reader, then SaveSettingsToIni
// and SaveChmSettingsToIni at once. False when that first write failed.
bool LoadOrCreateSettings(ProgramContext& ctx, const Registry& registry);

} // namespace core
