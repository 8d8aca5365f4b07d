// Continuing a file at its end in place, for a long page whose new rows go before its last bytes.
#pragma once

#include <QByteArrayView>
#include <QFile>
#include <QString>

namespace core {

// Makes the end of a file opened for reading and writing `bytes` from offset `from` on, in place: a long page
// continued at its end is not written again whole. `oldEnd` is what the file holds from `from` on; a write that
// fails puts it back, so the file is left as it was (with the reason in *error, a full disk named as such).
bool ReplaceFileEnd(QFile& file, qint64 from, QByteArrayView oldEnd, QByteArrayView bytes, QString* error = nullptr);

} // namespace core
