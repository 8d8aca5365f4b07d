// Builds small compiled help files for tests with chmcmd: the project and contents files in GBK with the Chinese
// language id, then the header field that chmcmd writes wrong for larger books set to 0.
#pragma once

#include "core/text/charset.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace chmtest {

struct Page
{
    QString name;     // relative path inside the project ("a.htm", "sub/b.htm")
    QByteArray bytes; // file content as stored
};

// One contents entry: a name and a page, or a folder entry (empty local) whose children follow with depth + 1.
struct Entry
{
    QString name;
    QString local;
    int depth = 0;
};

inline QString contentsFile(const QList<Entry>& entries)
{
    QString text = QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\r\n<HTML><BODY>\r\n"
                                  "<OBJECT type=\"text/site properties\"><param name=\"ImageType\" value=\"Folder\">"
                                  "</OBJECT>\r\n<UL>\r\n");
    int depth = 0;
    for (const Entry& e : entries) {
        for (; depth < e.depth; ++depth)
            text += QStringLiteral("<UL>\r\n");
        for (; depth > e.depth; --depth)
            text += QStringLiteral("</UL>\r\n");
        text += QStringLiteral("<LI> <OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"") + e.name +
                QStringLiteral("\">");
        if (!e.local.isEmpty())
            text += QStringLiteral("<param name=\"Local\" value=\"") + e.local + QStringLiteral("\">");
        text += QStringLiteral("</OBJECT>\r\n");
    }
    for (; depth > 0; --depth)
        text += QStringLiteral("</UL>\r\n");
    text += QStringLiteral("</UL>\r\n</BODY></HTML>\r\n");
    return text;
}

// Sets the 4-byte field at the ITSP header + 0x20 to 0 (chmcmd writes a wrong value there for larger books).
inline void fixItspHeader(const QString& chm)
{
    QFile f(chm);
    if (!f.open(QIODevice::ReadWrite))
        return;
    QByteArray all = f.readAll();
    const qsizetype at = all.indexOf("ITSP");
    if (at < 0 || at + 0x24 > all.size())
        return;
    f.seek(at + 0x20);
    f.write(QByteArray(4, '\0'));
}

// Compiles pages and a contents file (the raw text, GBK) in projectDir into projectDir/<name>.chm; "" on failure.
// The header is set as the program sets its own books' (fixItspHeader), unless `asCompiled`: as chmcmd wrote it, as a
// book the user imports may come.
inline QString build(const QString& projectDir, const QString& name, const QList<Page>& pages, const QString& hhcText,
                     const QString& defaultTopic = QString(), bool asCompiled = false)
{
    QDir().mkpath(projectDir);
    auto write = [&](const QString& rel, const QByteArray& bytes) {
        const QString path = projectDir + QLatin1Char('/') + rel;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    QString files;
    for (const Page& p : pages) {
        if (!write(p.name, p.bytes))
            return QString();
        files += p.name + QStringLiteral("\r\n");
    }
    const QString topic = defaultTopic.isEmpty() && !pages.isEmpty() ? pages.first().name : defaultTopic;
    if (!hhcText.isEmpty())
        write(QStringLiteral("book.hhc"), core::charset::toGbk(hhcText));
    const QString hhp = QStringLiteral("[OPTIONS]\r\nCompatibility=1.1 or later\r\nCompiled file=") + name +
                        QStringLiteral(".chm\r\n") +
                        (hhcText.isEmpty() ? QString() : QStringLiteral("Contents file=book.hhc\r\n")) +
                        QStringLiteral("Default topic=") + topic +
                        QStringLiteral("\r\nDisplay compile progress=No\r\nLanguage=0x804\r\nTitle=") + name +
                        QStringLiteral("\r\n\r\n[FILES]\r\n") + files;
    write(QStringLiteral("book.hhp"), core::charset::toGbk(hhp));
    QProcess chmcmd;
    chmcmd.setWorkingDirectory(projectDir);
    chmcmd.start(QStringLiteral("chmcmd"), {QStringLiteral("book.hhp")});
    if (!chmcmd.waitForFinished(120000) || chmcmd.exitCode() != 0)
        return QString();
    const QString out = projectDir + QLatin1Char('/') + name + QStringLiteral(".chm");
    if (!QFileInfo(out).isFile())
        return QString();
    if (!asCompiled)
        fixItspHeader(out);
    return out;
}

// A book of `count` pages "p<k>.htm" (GBK, `body` of k inside the page), each a contents entry "第<k>章", compiled
// once into a folder that lives as long as the test program: chmcmd takes seconds for a book of some size. "" on
// failure.
template <typename Body> QString numberedBook(const QString& name, int count, const Body& body)
{
    static QTemporaryDir dir;
    if (!dir.isValid())
        return QString();
    QList<Page> pages;
    QList<Entry> entries;
    for (int k = 1; k <= count; ++k) {
        pages.append({QStringLiteral("p%1.htm").arg(k),
                      core::charset::toGbk(QStringLiteral("<html><body>") + body(k) + QStringLiteral("</body></html>"))});
        entries.append({QStringLiteral("第%1章").arg(k), pages.last().name});
    }
    return build(dir.path() + QLatin1Char('/') + name, name, pages, contentsFile(entries));
}

// Replaces every occurrence of `from` by `to` (same length) in the file's raw bytes: renames directory entries.
inline bool patchBytes(const QString& path, const QByteArray& from, const QByteArray& to)
{
    if (from.size() != to.size())
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    QByteArray all = f.readAll();
    if (!all.contains(from))
        return false;
    all.replace(from, to);
    f.seek(0);
    return f.write(all) == all.size();
}

// The files below the folder, relative to it, sorted.
inline QStringList filesBelow(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

// Cuts the file to its first half.
inline void truncateHalf(const QString& path)
{
    QFile f(path);
    f.resize(f.size() / 2);
}

} // namespace chmtest
