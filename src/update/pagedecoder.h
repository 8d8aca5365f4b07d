// Turns fetched page bytes into text in the charset the response or the page names, and makes the page name
// "gb2312" where it named its own charset.
#pragma once

#include <QByteArray>
#include <QString>

namespace update {

// DecodeHtml: decodes with CurCharset when it is set, else with the charset the page declares ("charset=" or
// "encoding="), else gb2312; CurCharset receives the name used. charsetSetting is the `charset` setting (for the
// label "none").
QString DecodeHtml(const QByteArray& bytes, QString& CurCharset,
                   const QString& charsetSetting = QStringLiteral("gb2312"));

// The charset a page declares in its text (first "charset=", then "encoding="), or "gb2312".
QString DeclaredCharset(const QString& text);

} // namespace update
