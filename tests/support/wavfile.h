// A sound file the media player plays: a mono 16-bit PCM WAV of a quiet tone.
#pragma once

#include <QByteArray>
#include <QtEndian>

#include <cmath>

namespace testsupport {

inline QByteArray wav(double seconds)
{
    const int rate = 8000;
    const int samples = int(rate * seconds);
    QByteArray data;
    for (int i = 0; i < samples; ++i) {
        const qint16 v = qint16(3000 * std::sin(2 * M_PI * 440 * i / rate));
        data.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
    }
    auto u32 = [](quint32 v) {
        QByteArray b(4, 0);
        qToLittleEndian(v, b.data());
        return b;
    };
    auto u16 = [](quint16 v) {
        QByteArray b(2, 0);
        qToLittleEndian(v, b.data());
        return b;
    };
    return "RIFF" + u32(36 + data.size()) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(rate) + u32(rate * 2) +
           u16(2) + u16(16) + "data" + u32(data.size()) + data;
}

} // namespace testsupport
