// Shared helpers of the fuzz targets: the raw input as bytes, as text, or split in two at its first NUL byte.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <utility>

namespace fuzz {

inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// UTF-8 text (bad sequences become U+FFFD, as a decoded page would have them).
inline QString text(const uint8_t* data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// The part before the first NUL byte and the part after it.
inline std::pair<QString, QString> split(const uint8_t* data, size_t size)
{
    const QByteArray all = bytes(data, size);
    const qsizetype nul = all.indexOf('\0');
    if (nul < 0)
        return {QString::fromUtf8(all), QString()};
    return {QString::fromUtf8(all.left(nul)), QString::fromUtf8(all.mid(nul + 1))};
}

} // namespace fuzz
