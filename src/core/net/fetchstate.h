// The flags a page fetch reads and writes: the stop request, the failure of the last fetch and the charset its
// Content-Type named. The update state carries them; the chapter download may keep its own.
#pragma once

#include "core/net/fetchfailure.h"

#include <QString>

namespace update {

struct FetchState
{
    bool bIsStop = false;    // a stop has been requested; ends every wait at its next turn
    bool bIsGetFail = false; // the last fetch failed (error, time-out, status >= 400, refused address)
    QString CurCharset;      // charset named by the Content-Type of the last completed response
    QString failReason;      // why the last fetch failed, when it is worth telling (an answer over its size cap)
    QString failText;        // the user's words for why the last fetch failed (HttpFetcher::failureText)
    FetchFailure failure;    // why the last fetch failed, as a kind (None after one that succeeded)
    QString finalUrl;        // where redirects took the last fetch that succeeded, else empty
    QString movedTo;         // the address it has moved to for good (FetchResult::movedTo), else empty
    QString contentType;     // the whole Content-Type of the last fetch that succeeded, else empty
};

} // namespace update
