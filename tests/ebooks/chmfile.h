// Reads a compiled e-book back as a viewer would, through the program's help-file reader: its entry names and the
// bytes or GBK text of an entry.
#pragma once

#include "core/text/charset.h"
#include "ebooks/chmreader.h"

#include <QByteArray>
#include <QDir>
#include <QRegularExpression>
#include <QStringList>

namespace ebookstest {

// An entry's text as the pages declare it (GBK).
inline QString gbk(const QByteArray& bytes)
{
    return core::charset::fromGbk(bytes);
}

class ChmFile
{
public:
    explicit ChmFile(const QString& path) { reader_.open(path); }
    bool isOpen() const { return reader_.isOpen(); }
    QStringList entries() const { return reader_.entries(); }
    // The entry's bytes; empty when it is missing.
    QByteArray read(const QString& name) const
    {
        QByteArray bytes;
        reader_.read(name, bytes);
        return bytes;
    }

    // The links of the book's pages (href and src) and of its contents and index files (Local) that lead to no entry
    // of the book, as "page -> link". Web addresses and fragments within a page are not the book's to hold.
    QStringList deadLinks() const
    {
        const QStringList all = entries();
        QStringList lower;
        for (const QString& e : all)
            lower << e.toLower();
        static const QRegularExpression link(
            QStringLiteral("\\b(?:href|src|value)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>\"']+))"),
            QRegularExpression::CaseInsensitiveOption);
        QStringList dead;
        for (const QString& entry : all) {
            const QString lowerEntry = entry.toLower();
            const bool sitemap =
                lowerEntry.endsWith(QLatin1String(".hhc")) || lowerEntry.endsWith(QLatin1String(".hhk"));
            if (!sitemap && !lowerEntry.endsWith(QLatin1String(".htm")) && !lowerEntry.endsWith(QLatin1String(".html")))
                continue;
            const QString text = gbk(read(entry));
            const QString folder = sitemap ? QStringLiteral("/") : entry.left(entry.lastIndexOf(QLatin1Char('/')) + 1);
            for (auto it = link.globalMatch(text); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                if (m.captured(0).startsWith(QLatin1String("value"), Qt::CaseInsensitive) &&
                    !text.mid(qMax<qsizetype>(0, m.capturedStart() - 30), 30).contains(QLatin1String("\"Local\"")))
                    continue; // only the Local values of the sitemap files are addresses
                QString target = m.captured(1) + m.captured(2) + m.captured(3);
                target = target.section(QLatin1Char('#'), 0, 0).section(QLatin1Char('?'), 0, 0);
                if (target.isEmpty() || target.contains(QLatin1Char(':')))
                    continue;
                const QString resolved =
                    QDir::cleanPath(target.startsWith(QLatin1Char('/')) ? target : folder + target);
                if (!lower.contains(resolved.toLower()))
                    dead << entry + QStringLiteral(" -> ") + target;
            }
        }
        return dead;
    }

private:
    ebooks::ChmReader reader_;
};

} // namespace ebookstest
