#include "update/pagedecoder.h"

#include "core/stringroutines.h"
#include "core/webroutines.h"

namespace update {

namespace {

QString cleanDeclared(QString cs)
{
    const int space = cs.indexOf(QLatin1Char(' '));
    if (space >= 0)
        cs.truncate(space);
    cs.remove(QLatin1Char('/'));
    cs.remove(QLatin1Char('"'));
    cs.remove(QLatin1Char('\''));
    return cs;
}

} // namespace

QString DeclaredCharset(const QString& text)
{
    QString cs = core::GetBetween(text, QStringLiteral("charset="), QStringLiteral(">"));
    if (!cs.isEmpty())
        return cleanDeclared(cs);
    cs = core::GetBetween(text, QStringLiteral("encoding="), QStringLiteral(">"));
    if (!cs.isEmpty()) {
        cs = cleanDeclared(cs);
        cs.remove(QLatin1Char('?'));
        return cs;
    }
    return QStringLiteral("gb2312");
}

QString DecodeHtml(const QByteArray& bytes, QString& CurCharset, const QString& charsetSetting)
{
    QString text;
    if (!CurCharset.isEmpty()) {
        text = core::BytesToText(bytes, CurCharset, charsetSetting);
    } else {
        QString first = QStringLiteral("gb2312");
        text = core::BytesToText(bytes, first, charsetSetting);
        CurCharset = DeclaredCharset(text);
        if (CurCharset.isEmpty())
            CurCharset = QStringLiteral("gb2312");
        if (CurCharset.toLower() != QLatin1String("gb2312"))
            text = core::BytesToText(bytes, CurCharset, charsetSetting);
    }
    if (CurCharset.toLower() != QLatin1String("gb2312") && !CurCharset.isEmpty()) {
        text.replace(CurCharset, QStringLiteral("gb2312"), Qt::CaseSensitive);
        text.replace(CurCharset.toUpper(), QStringLiteral("gb2312"), Qt::CaseSensitive);
    }
    return text;
}

} // namespace update
