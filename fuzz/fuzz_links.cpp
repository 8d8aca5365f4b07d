// Links: the links of a contents or chapter page and the stylesheet address; the input's first NUL byte separates
// the page from its address.
#include "fuzzinput.h"
#include "update/linkharvester.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const auto [html, address] = fuzz::split(data, size);
    QStringList urls;
    QStringList titles;
    const bool stop = false;
    update::LinkHarvester::GetLinks(html, urls, titles, stop);
    update::LinkHarvester::GetCssUrl(html, address.isEmpty() ? QStringLiteral("http://a.com/b/c.htm") : address);
    return 0;
}
