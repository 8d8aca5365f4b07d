#include "ebooks/chmreader.h"

#include "core/text/charsetdecision.h"
#include "core/storage/fileroutines.h"
#include "core/storage/filesafety.h"
#include "ebooks/chmstructure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

#include <chm_lib.h>

namespace ebooks {

namespace {

// Entry names are stored as UTF-8; files made by older compilers may carry the ANSI code page instead. A name with
// a NUL or a control character keeps it, so it is refused as a name and shown as it is.
QString decodeName(const QByteArray& raw)
{
    for (const char c : raw)
        if (uchar(c) < 0x20 || uchar(c) == 0x7f)
            return QString::fromUtf8(raw);
    return core::CharsetDecision::readPlainText(raw).text;
}

bool isControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

// A name as the user can read it: a control character as \xNN.
QString shownName(const QString& name)
{
    QString shown;
    for (const QChar c : name)
        shown += isControl(c) ? QStringLiteral("\\x") +
                                    QString::number(c.unicode(), 16).rightJustified(2, QLatin1Char('0')).toUpper()
                              : QString(c);
    return shown;
}

// The help system's own objects: the system and topic tables, the full-text index, the storage sections.
bool isContentEntry(const QByteArray& raw)
{
    return !raw.isEmpty() && !raw.endsWith('/') && !raw.startsWith("::") && !raw.startsWith("/#") &&
           !raw.startsWith("/$");
}

bool insideFolder(const QString& path, const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QString parent = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    return !canonical.isEmpty() && !parent.isEmpty() &&
           (parent == canonical || parent.startsWith(canonical + QLatin1Char('/')));
}

} // namespace

ChmReader::~ChmReader()
{
    close();
}

void ChmReader::close()
{
    if (file_)
        chm_close(file_);
    file_ = nullptr;
    path_.clear();
    names_.clear();
    units_.clear();
}

bool ChmReader::open(const QString& path)
{
    close();
    error_.clear();
    damaged_ = false;
    if (!QFileInfo(path).isFile()) {
        error_ = QStringLiteral("无此文件");
        return false;
    }
    // chmlib trusts the file's links and lengths: a damaged one is refused before chmlib sees it. The entries are
    // the check's own reading of the directory, every chunk of it: chmlib's listing follows the chain alone, which
    // some writers start at a later chunk.
    QList<ChmStructure::Entry> entries;
    if (const QString problem = ChmStructure::read(path, &entries); !problem.isEmpty()) {
        error_ = ChmStructure::damagedMessage(path);
        damaged_ = true;
        return false;
    }
    file_ = chm_open(QFile::encodeName(path).constData());
    if (!file_) {
        error_ = QStringLiteral("不是可读的chm文件");
        return false;
    }
    path_ = path;
    for (const ChmStructure::Entry& e : std::as_const(entries)) {
        if (!isContentEntry(e.name))
            continue;
        const QString name = decodeName(e.name);
        if (!units_.contains(name)) {
            names_.append(name);
            units_.insert(name, Unit{e.start, e.length, e.space});
        }
    }
    return true;
}

QStringList ChmReader::entriesInStoredOrder() const
{
    QStringList names = names_;
    std::stable_sort(names.begin(), names.end(), [this](const QString& a, const QString& b) {
        const Unit& x = units_[a];
        const Unit& y = units_[b];
        return x.space != y.space ? x.space < y.space : x.start < y.start;
    });
    return names;
}

bool ChmReader::read(const QString& name, QByteArray& bytes) const
{
    bytes.clear();
    const qint64 length = size(name);
    if (length < 0 || length > std::numeric_limits<int>::max())
        return false;
    bytes.resize(qsizetype(length));
    if (!readInto(name, bytes.data())) {
        bytes.clear();
        return false;
    }
    return true;
}

qint64 ChmReader::size(const QString& name) const
{
    const auto unit = units_.constFind(name);
    if (!file_ || unit == units_.constEnd() || unit->length > quint64(std::numeric_limits<qint64>::max()))
        return -1;
    return qint64(unit->length);
}

bool ChmReader::readInto(const QString& name, char* to) const
{
    const auto unit = units_.constFind(name);
    if (!file_ || unit == units_.constEnd())
        return false;
    if (unit->length == 0)
        return true;
    chmUnitInfo ui{};
    ui.start = unit->start;
    ui.length = unit->length;
    ui.space = unit->space;
    const LONGINT64 got =
        chm_retrieve_object(file_, &ui, reinterpret_cast<unsigned char*>(to), 0, LONGINT64(ui.length));
    if (got == LONGINT64(ui.length))
        return true;
    // chmlib keeps a block it failed to decode in its cache, and the next read of that block "succeeds" with what the
    // cache holds: the file is opened afresh (checked again, it may have been replaced), so every read of a damaged
    // entry fails alike.
    chm_close(file_);
    file_ = ChmStructure::problem(path_).isEmpty() ? chm_open(QFile::encodeName(path_).constData()) : nullptr;
    return false;
}

QString ChmReader::SafeEntryPath(const QString& folder, const QString& name)
{
    if (name.contains(QLatin1Char('\\')))
        return QString();
    // Every name of the file begins at its root "/": one that goes on with another "/" or with a drive ("/C:/x") is
    // an absolute path, refused as a name that climbs out is.
    const QString inside = name.startsWith(QLatin1Char('/')) ? name.mid(1) : name;
    if (inside.startsWith(QLatin1Char('/')))
        return QString();
    QStringList parts;
    for (const QString& part : inside.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return QString();
        if (parts.isEmpty() && part.size() == 2 && part[1] == QLatin1Char(':') && part[0].isLetter())
            return QString();
        for (const QChar c : part)
            if (isControl(c))
                return QString();
        parts << part;
    }
    if (parts.isEmpty())
        return QString();
    QString base = QDir::cleanPath(folder);
    return base + QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

QString ChmReader::RefusedEntriesText(const QStringList& names)
{
    constexpr qsizetype kShown = 5;
    QStringList shown;
    for (qsizetype i = 0; i < names.size() && i < kShown; ++i)
        shown << shownName(names[i]);
    if (names.size() > kShown)
        shown << QStringLiteral("……");
    return QStringLiteral("chm文件中有%1个文件的名称不安全（含“../”、绝对路径、反斜杠或控制字符），已跳过：\n")
               .arg(names.size()) +
           shown.join(QLatin1Char('\n'));
}

QString ChmReader::UnwrittenEntriesText(const QList<Unwritten>& entries)
{
    constexpr qsizetype kShown = 5;
    QStringList shown;
    for (qsizetype i = 0; i < entries.size() && i < kShown; ++i)
        shown << shownName(entries[i].name) + QStringLiteral("（") + entries[i].why + QStringLiteral("）");
    if (entries.size() > kShown)
        shown << QStringLiteral("……");
    return QStringLiteral("chm文件中有%1个文件无法写入，已跳过：\n").arg(entries.size()) +
           shown.join(QLatin1Char('\n'));
}

namespace {

// Why the folder of an entry cannot be had inside `folder`; "" when it is there (made now if need be).
QString folderProblem(const QString& parent, const QString& folder)
{
    const QString base = QDir::cleanPath(folder);
    const QStringList parts = parent.mid(base.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path = base;
    for (const QString& part : parts) {
        path += QLatin1Char('/') + part;
        if (QFile::encodeName(part).size() > 255)
            return core::WriteErrorText(ENAMETOOLONG, folder);
        const QFileInfo info(path);
        // A subfolder that is a link (to somewhere else, maybe) is neither written through nor made through.
        if (info.isSymLink())
            return QStringLiteral("文件夹是指向别处的链接");
        if (info.exists() && !info.isDir())
            return core::WriteErrorText(EEXIST, folder);
    }
    if (!QDir().mkpath(parent))
        return QStringLiteral("无法建立文件夹");
    if (!insideFolder(parent + QStringLiteral("/x"), folder))
        return QStringLiteral("文件夹是指向别处的链接");
    return QString();
}

} // namespace

bool ChmReader::extractAll(const QString& folder, QStringList* skipped, QList<Unwritten>* unwritten)
{
    if (!file_) {
        error_ = QStringLiteral("chm文件未打开");
        return false;
    }
    if (!QFileInfo(folder).isDir()) {
        error_ = QStringLiteral("文件夹不存在：") + folder;
        return false;
    }
    // An entry that cannot be written (a name too long for the file system, a file where another entry made a
    // folder) is left out and named; the rest of the book is unpacked. Only a damaged book or a full disk ends it.
    const auto leftOut = [unwritten](const QString& name, const QString& why) {
        if (unwritten)
            unwritten->append({name, why});
    };
    // Thousands of pages share a handful of folders: each folder is made and checked once.
    QHash<QString, QString> folderProblems;
    for (const QString& name : names_) {
        const QString target = SafeEntryPath(folder, name);
        if (target.isEmpty()) {
            if (skipped)
                skipped->append(name);
            continue;
        }
        QByteArray bytes;
        if (!read(name, bytes)) {
            error_ = ChmStructure::unreadableMessage(path_, name);
            return false;
        }
        const QString parent = target.left(target.lastIndexOf(QLatin1Char('/')));
        auto known = folderProblems.find(parent);
        if (known == folderProblems.end())
            known = folderProblems.insert(parent, folderProblem(parent, folder));
        if (!known->isEmpty()) {
            leftOut(name, *known);
            continue;
        }
        if (QFile::encodeName(QFileInfo(target).fileName()).size() > 255) {
            leftOut(name, core::WriteErrorText(ENAMETOOLONG, folder));
            continue;
        }
        QString why;
        if (!core::WriteFileAtomically(bytes, target, &why)) {
            if (core::IsDiskFullText(why)) {
                error_ = why;
                return false;
            }
            leftOut(name, why);
        }
    }
    return true;
}

QString ChmReader::ExtractFile(const QString& chmPath, const QString& folder, QStringList* skipped,
                               QList<Unwritten>* unwritten)
{
    ChmReader reader;
    if (!reader.open(chmPath))
        return reader.error();
    if (!reader.extractAll(folder, skipped, unwritten))
        return reader.error();
    return QString();
}

} // namespace ebooks
