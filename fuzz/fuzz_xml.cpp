// XML: the data documents as files are read (declared encoding, no DTD, no entities from outside) and the rule
// and message tables read from their text.
#include "core/data/messagexml.h"
#include "core/data/xmldocument.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    core::XmlDocument doc;
    doc.loadBytes(fuzz::bytes(data, size));
    core::MessageTable table;
    core::ParseMessageXml(fuzz::text(data, size), QStringLiteral("SiteSign"), table);
    return 0;
}
