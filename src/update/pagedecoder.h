// Turns fetched page bytes into text in the charset the response or the page names, and makes the page name
// "gb2312" where it declared its own charset.
#pragma once

#include <QByteArray>
#include <QString>

namespace update {

// DecodeHtml: the page as core::DecodePage reads it, with CurCharset (the Content-Type's charset, or empty) as the
// header's charset; CurCharset receives the name used. charsetSetting is the `charset` setting (for the label
// "none"). *ok is false for a page no charset reads without damage or bytes that are no text; *refusal then says
// which, in the user's words (core::CharsetReading::refusal), and the text holds nothing of bytes that are no text.
QString DecodeHtml(const QByteArray& bytes, QString& CurCharset,
                   const QString& charsetSetting = QStringLiteral("gb2312"), bool* ok = nullptr,
                   QString* refusal = nullptr);

} // namespace update
