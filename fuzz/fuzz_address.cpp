// Addresses: splitting, encoding and decoding web addresses, the site part of an address, and the local-path and
// download-address forms the fetcher accepts.
#include "core/library/novelqueries.h"
#include "core/net/httpfetcher.h"
#include "core/data/sitesigns.h"
#include "core/text/stringroutines.h"
#include "core/text/webroutines.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 16 * 1024)
        return 0;
    const QString address = fuzz::text(data, size);
    QString root;
    QString folder;
    core::SplitPageUrl(address, root, folder);
    core::UrlDecode(address);
    core::UrlEncodeAnsi(address);
    core::UrlEncodeDbcs(address);
    core::UrlEncodeUtf8(address);
    core::UrlDecodeHex(address.left(6));
    core::HtmlDecode(address);
    core::DecodeHtmlEntities(address);
    core::CollapseBlanks(address);
    // A link joined to a page: the text split in two, the first half as the page.
    const QString page = address.left(address.size() / 2);
    core::ResolveUrl(page, address.mid(page.size()));
    core::ResolveUrl(QStringLiteral("http://h/a/b.htm"), address);
    core::AddressKey(address);
    core::HtmlEncode(address);
    core::siteAddressCore(address);
    core::NovelBaseUrl(address);
    core::NovelSiteRoot(address);
    update::HttpFetcher::CleanDownloadUrl(address);
    update::HttpFetcher::charsetOfContentType(address);
    if (update::HttpFetcher::isLocalPath(address))
        update::HttpFetcher::localFilePath(address);
    return 0;
}
