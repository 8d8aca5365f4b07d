// INI: the settings file as read from disk (byte-order marks, GBK or UTF-8), then written back and read again: what
// was read must survive the round trip.
#include "core/storage/inifile.h"
#include "fuzzinput.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    core::IniFile ini;
    ini.loadBytes(fuzz::bytes(data, size));
    const QString first = ini.toText();
    core::IniFile again;
    again.loadBytes(ini.toBytes());
    if (again.toText() != first)
        std::abort();
    return 0;
}
