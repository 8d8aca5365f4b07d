#include "core/storage/fileroutines.h"

#include "core/text/charsetdecision.h"
#include "core/storage/dbaccess.h"
#include "core/storage/pagewrites.h"
#include "core/text/stringroutines.h"
#include "core/storage/stagedfile.h"
#include "core/storage/filesafety.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace core {

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool isMarkupFile(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("htm") || suffix == QLatin1String("html") || suffix == QLatin1String("xml");
}

void sortNames(QStringList& names)
{
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
}

// Lists the folder's entries of one kind that `take` accepts; true when one was taken.
template <typename Take> bool listEntries(const QString& folder, QDir::Filters kind, QStringList& names, Take take)
{
    QDir dir(folder);
    if (!dir.exists())
        return false;
    QStringList found;
    const QStringList all = dir.entryList(kind | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QString& name : all) {
        if (take(name))
            found << name;
    }
    if (found.isEmpty())
        return false;
    sortNames(found);
    names = found;
    return true;
}

bool moveFolder(const QString& source, const QString& destination)
{
    if (!QFileInfo(source).isDir())
        return true;
    if (QFileInfo::exists(destination))
        return false;
    return QDir().rename(source, destination);
}

} // namespace

QString ReadTextFile(const QString& path)
{
    return charset::fromGbk(readAll(path));
}

QString ReadTextFileUnicode(const QString& path)
{
    return charset::fromUtf16Le(readAll(path));
}

bool IsUnicodeFile(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(2);
    return head.size() == 2 && uchar(head[0]) == 0xFF && uchar(head[1]) == 0xFE;
}

namespace {
// Names the temporary files of atomic writes, so those left by a killed program are found again and nothing else.
const QString kTemporaryMark = QStringLiteral(".pvtmp-");

// The name's end after the mark: the writing process's number, a dash, a random part. Only one program writes to a
// data folder, so a temporary file of another process is a leftover however young it is.
QString temporarySuffix()
{
    return kTemporaryMark + QString::number(qint64(::getpid())) + QLatin1Char('-') +
           QString::number(QRandomGenerator::global()->generate64(), 36);
}

// A temporary name in the folder for the file `name`: it holds as much of the name as leaves it within the longest
// name a folder takes (a long name that fits is written; only one that does not fit is refused for its length).
QString temporaryPath(const QString& folder, const QString& name)
{
    QString stem = name;
    while (!stem.isEmpty() && QFile::encodeName(stem).size() > 200)
        stem.chop(stem.size() > 1 && stem.back().isLowSurrogate() ? 2 : 1);
    return folder + QStringLiteral("/.") + stem + temporarySuffix();
}

// The process number a temporary name carries; 0 for a name of an older form, which carries none.
qint64 temporaryWriter(const QString& name)
{
    const qsizetype mark = name.lastIndexOf(kTemporaryMark);
    if (mark < 0)
        return 0;
    const qsizetype start = mark + kTemporaryMark.size();
    const qsizetype dash = name.indexOf(QLatin1Char('-'), start);
    if (dash <= start)
        return 0;
    bool numeric = false;
    const qint64 pid = QStringView(name).sliced(start, dash - start).toLongLong(&numeric);
    return numeric && pid > 0 ? pid : 0;
}
} // namespace

void RemoveStaleTemporaryFiles(const QString& folder, const QDateTime& before, const std::atomic<bool>* stop)
{
    const qint64 self = qint64(::getpid());
    QDirIterator it(folder, {QStringLiteral(".*") + kTemporaryMark + QLatin1Char('*')},
                    QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext() && !(stop && stop->load(std::memory_order_relaxed))) {
        const QString path = it.next();
        // Another writer's is a leftover at once; one of this process's number is this run's unless it is older
        // than the run (an earlier program that had the same number), and so is one of a name without a number.
        const qint64 writer = temporaryWriter(it.fileName());
        if ((writer > 0 && writer != self) || !before.isValid() || it.fileInfo().lastModified() < before)
            QFile::remove(path);
    }
}

namespace {

QString stageFile(const std::function<bool(QFile&)>& fill, const QString& path, QString* error, bool ownerOnly,
                  const QString& stagingFolder = {})
{
    // A temporary file beside the target is renamed over it, so no reader ever sees half a file. It is not synced
    // to disk: the database keeps the index durable, a page lost to a power cut reads as a chapter to fetch again,
    // and syncing every chapter page would hold the window for as long as a busy disk takes.
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return QString();
    };
    const QFileInfo target(path);
    if (path.isEmpty())
        return fail(QStringLiteral("文件名无效"));
    if (target.exists() && target.isDir())
        return fail(WriteErrorText(EISDIR, target.absolutePath()));
    // One plain create and one rename: cheaper for the file system than an anonymous temporary file linked later.
    const QString folder = stagingFolder.isEmpty() ? target.absolutePath() : stagingFolder;
    QFile temp;
    int err = 0;
    for (int attempt = 0; attempt < 16 && !temp.isOpen(); ++attempt) {
        temp.setFileName(temporaryPath(folder, target.fileName()));
        errno = 0;
        if (!temp.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            err = errno;
            if (temp.error() != QFileDevice::OpenError)
                break;
        }
    }
    if (!temp.isOpen())
        return fail(err ? WriteErrorText(err, folder) : temp.errorString());
    const auto discard = [&temp, &fail](const QString& why) {
        temp.close();
        QFile::remove(temp.fileName());
        return fail(why);
    };
    // Set before the bytes go in, so a private file is never readable by others, not even half written.
    const QFileDevice::Permissions permissions =
        ownerOnly ? (QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        : target.exists()
            ? QFile::permissions(path)
            : (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    temp.setPermissions(permissions);
    errno = 0;
    if (!fill(temp) || !temp.flush()) {
        err = errno;
        return discard(err ? WriteErrorText(err, folder) : temp.errorString());
    }
    temp.close();
    return temp.fileName();
}

QString stageFile(const QByteArray& bytes, const QString& path, QString* error, bool ownerOnly,
                  const QString& stagingFolder = {})
{
    return stageFile([&bytes](QFile& file) { return file.write(bytes) == bytes.size(); }, path, error, ownerOnly,
                     stagingFolder);
}

} // namespace

QString StageFile(const QByteArray& bytes, const QString& path, QString* error)
{
    return stageFile(bytes, path, error, false);
}

bool CommitStagedFile(const QString& staged, const QString& path, QString* error)
{
    int err = 0;
    if (!PageWrites::land(path, [&] {
            const bool renamed =
                std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(path).constData()) == 0;
            err = renamed ? 0 : errno;
            return renamed;
        })) {
        if (error)
            *error = WriteErrorText(err, QFileInfo(path).absolutePath());
        QFile::remove(staged);
        return false;
    }
    return true;
}

NewFile CreateNewFile(const QByteArray& bytes, const QString& path, QString* error, const QString& stagingFolder)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st = {};
    if (::lstat(name.constData(), &st) == 0)
        return NewFile::Exists;
    // Written aside and moved into place whole: a program killed in the middle of a large page leaves a temporary
    // file (swept at the next start), never a page cut short under the name a reader opens.
    QString staged = stageFile(bytes, path, error, false, stagingFolder);
    if (staged.isEmpty() && !stagingFolder.isEmpty())
        staged = stageFile(bytes, path, error, false); // no staging folder to be had: beside its place
    if (staged.isEmpty())
        return NewFile::Failed;
    QByteArray stagedName = QFile::encodeName(staged);
    // Moved only where nothing is yet, so a file that came meanwhile is never replaced.
    int err = 0;
    for (bool beside = stagingFolder.isEmpty();; beside = true) {
        if (::renameat2(AT_FDCWD, stagedName.constData(), AT_FDCWD, name.constData(), RENAME_NOREPLACE) == 0) {
            err = 0;
            break;
        }
        err = errno;
        if (err == EINVAL || err == ENOSYS) { // a file system without it: a hard link fails the same way
            err = ::link(stagedName.constData(), name.constData()) == 0 ? 0 : errno;
            ::unlink(stagedName.constData());
        }
        if (err != EXDEV || beside)
            break;
        // The staging folder is on another file system: written beside its place after all.
        ::unlink(stagedName.constData());
        staged = stageFile(bytes, path, error, false);
        if (staged.isEmpty())
            return NewFile::Failed;
        stagedName = QFile::encodeName(staged);
    }
    if (err == 0)
        return NewFile::Written;
    ::unlink(stagedName.constData());
    if (err == EEXIST)
        return NewFile::Exists;
    if (error)
        *error = WriteErrorText(err, QFileInfo(path).absolutePath());
    return NewFile::Failed;
}

bool WriteFileAtomically(const QByteArray& bytes, const QString& path, QString* error)
{
    const QString staged = StageFile(bytes, path, error);
    return !staged.isEmpty() && CommitStagedFile(staged, path, error);
}

bool RewriteFileAtomically(const QByteArray& bytes, const QString& path, unsigned mode, QString* error)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || slash == path.size() - 1) {
        if (error)
            *error = QStringLiteral("文件名无效");
        return false;
    }
    const QString folder = path.left(slash);
    const QString name = path.sliced(slash + 1);
    QByteArray staged;
    int fd = -1;
    int err = 0;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        staged = QFile::encodeName(temporaryPath(folder, name));
        fd = ::open(staged.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        err = fd < 0 ? errno : 0;
        if (fd < 0 && err != EEXIST)
            break;
    }
    if (fd < 0) {
        if (error)
            *error = WriteErrorText(err, folder);
        return false;
    }
    // The file's own mode before a byte goes in, so the page is never readable by more than it was.
    ::fchmod(fd, mode_t(mode & 07777));
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0 && err == 0) {
        const ssize_t put = ::write(fd, data, size_t(left));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            err = put < 0 ? errno : EIO;
            break;
        }
        data += put;
        left -= put;
    }
    // A full disk may only tell at the close: the page stays as it was.
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err != 0) {
        ::unlink(staged.constData());
        if (error)
            *error = WriteErrorText(err, folder);
        return false;
    }
    return CommitStagedFile(QFile::decodeName(staged), path, error);
}

bool WriteFileAtomicallyInPieces(const std::function<bool(const PutBytes&)>& write, const QString& path,
                                 QString* error)
{
    const QString staged = stageFile(
        [&write](QFile& file) {
            return write([&file](QByteArrayView piece) { return file.write(piece.data(), piece.size()) == piece.size(); });
        },
        path, error, false);
    return !staged.isEmpty() && CommitStagedFile(staged, path, error);
}

bool SaveBytesToFile(const QByteArray& bytes, const QString& path, QString* error)
{
    return bytes.isEmpty() || WriteFileAtomically(bytes, path, error);
}

bool WritePrivateFileAtomically(const QByteArray& bytes, const QString& path, QString* error)
{
    const QString staged = stageFile(bytes, path, error, true);
    return !staged.isEmpty() && CommitStagedFile(staged, path, error);
}

bool CopyFileChecked(const QString& source, const QString& target, QString* error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = in.errorString();
        return false;
    }
    // Chapters and pictures are small; a large file is read in pieces.
    constexpr qint64 kWhole = 16 * 1024 * 1024;
    if (in.size() <= kWhole) {
        const QByteArray bytes = in.readAll();
        if (in.error() != QFileDevice::NoError) {
            if (error)
                *error = in.errorString();
            return false;
        }
        return WriteFileAtomically(bytes, target, error);
    }
    const QFileInfo info(target);
    const QString part = info.absolutePath() + QStringLiteral("/.") + info.fileName() + temporarySuffix();
    QFile out(part);
    errno = 0;
    bool ok = out.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    int err = ok ? 0 : errno;
    while (ok && !in.atEnd()) {
        const QByteArray piece = in.read(1024 * 1024);
        errno = 0;
        if (piece.isEmpty() || out.write(piece) != piece.size()) {
            err = errno;
            ok = false;
        }
    }
    errno = 0;
    if (ok && !out.flush()) {
        err = errno;
        ok = false;
    }
    out.close();
    if (ok && std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0) {
        err = errno;
        ok = false;
    }
    if (!ok) {
        QFile::remove(part);
        if (error)
            *error = err ? WriteErrorText(err, info.absolutePath()) : out.errorString();
    }
    return ok;
}

QString DiskFullText(const QString& folder)
{
    return QStringLiteral("磁盘空间已满，请腾出空间后再试：%1").arg(QDir::toNativeSeparators(folder));
}

bool IsDiskFullText(const QString& reason)
{
    // A file write says the first; the database says the second when the disk fills under its log, which of the two
    // comes first depending on how far the writes got.
    return reason.contains(QStringLiteral("磁盘空间已满")) || reason.contains(kDbDiskFullReason);
}

QString WriteErrorText(int err, const QString& folder)
{
    switch (err) {
    case ENOSPC:
    case EDQUOT:
        return DiskFullText(folder);
    case EACCES:
    case EPERM:
        return QStringLiteral("没有写入权限");
    case EROFS:
        return QStringLiteral("文件系统是只读的");
    case ENAMETOOLONG:
        return QStringLiteral("文件名过长");
    case EISDIR:
        return QStringLiteral("已有同名的文件夹");
    case ENOTDIR:
    case EEXIST:
        return QStringLiteral("已有同名的文件");
    case ENOENT:
        return QStringLiteral("文件夹不存在");
    case EILSEQ:
    case EINVAL:
        return QStringLiteral("文件名无效");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("打开的文件过多");
    case EIO:
        return QStringLiteral("磁盘读写出错");
    default:
        // The user's words whatever the system's language: the number for whoever looks further.
        return QStringLiteral("写入失败（错误码 %1）").arg(err);
    }
}

bool LowOnSpace(const QString& path, qint64 bytes)
{
    struct statvfs fs;
    if (::statvfs(QFile::encodeName(path).constData(), &fs) != 0)
        return false;
    return qint64(fs.f_bavail) * qint64(fs.f_frsize) < bytes;
}

bool MakePrivate(const QString& path)
{
    struct stat st;
    const QByteArray name = QFile::encodeName(path);
    if (::lstat(name.constData(), &st) != 0)
        return errno == ENOENT;
    // A link is left alone: its target may be anybody's.
    if (S_ISLNK(st.st_mode) || (st.st_mode & 077) == 0)
        return true;
    return ::chmod(name.constData(), st.st_mode & 07700) == 0;
}

bool WriteTextFile(const QString& text, const QString& path, QString* error)
{
    return WriteTextFile(
        text, path, isMarkupFile(path) ? charset::Unencodable::NumericEntity : charset::Unencodable::Question, error);
}

bool WriteTextFile(const QString& text, const QString& path, charset::Unencodable mode, QString* error)
{
    bool ok = true;
    // Pages give no-break spaces to titles and text; in a plain-text file a reader wants a space, not "?".
    const QByteArray bytes = charset::toGbk(
        mode == charset::Unencodable::Question ? QString(text).replace(QChar(0xA0), QLatin1Char(' ')) : text, mode,
        &ok);
    if (!ok) {
        if (error)
            *error = QStringLiteral("text cannot be written in GBK");
        return false;
    }
    return WriteFileAtomically(bytes, path, error);
}

QString DeclaredPageCharset(const QString& html)
{
    // The declaration is ASCII in every form a page is written in (an XML declaration's too).
    return CharsetDecision::declaredCharset(QStringView(html).left(64 * 1024).toLatin1());
}

bool WriteHtmlPage(const QString& html, const QString& path, QString* error)
{
    const QString declared = DeclaredPageCharset(html);
    if (declared.isEmpty() || !charset::isKnown(declared)) {
        // Nothing a browser could go by: the byte-order mark makes it read UTF-8.
        return WriteFileAtomically(QByteArray("\xEF\xBB\xBF") + html.toUtf8(), path, error);
    }
    // A UTF-16 page is read by its mark alone: a browser takes a UTF-16 declaration it can read in ASCII for UTF-8.
    if (charset::iconvName(declared).startsWith("UTF-16"))
        return WriteFileAtomically(charset::toUtf16LeWithBom(html), path, error);
    bool ok = true;
    const QByteArray bytes = charset::encode(html, declared, charset::Unencodable::NumericEntity, &ok);
    if (!ok) {
        if (error)
            *error = QStringLiteral("text cannot be written in ") + declared;
        return false;
    }
    return WriteFileAtomically(bytes, path, error);
}

namespace {
// The form a page's declaration gives (UTF-8 or GBK); Utf8Bom stands for "declares nothing".
PageForm declaredForm(const QString& text)
{
    const QString declared = DeclaredPageCharset(text);
    if (declared.isEmpty())
        return PageForm::Utf8Bom;
    return declared.compare(QLatin1String("utf-8"), Qt::CaseInsensitive) == 0 ||
                   declared.compare(QLatin1String("utf8"), Qt::CaseInsensitive) == 0
               ? PageForm::Utf8
               : PageForm::Gbk;
}
} // namespace

namespace {
// A stored page read by the one decision, and the form it is written back in: a byte-order mark is kept, UTF-8 stays
// UTF-8, any other reading (GB, or a foreign page in Big5 or UTF-16 BE) is written back as GBK.
QString readStoredPage(const QByteArray& bytes, PageForm& form)
{
    CharsetReading read = CharsetDecision::readDocument(bytes);
    const QByteArray name = charset::iconvName(read.charset);
    if (read.source == CharsetReading::Source::Mark && name == "UTF-16LE")
        form = PageForm::Utf16Le;
    else if (read.source == CharsetReading::Source::Mark && name == "UTF-8")
        form = PageForm::Utf8Bom;
    else if (name == "UTF-8")
        form = PageForm::Utf8;
    else
        form = PageForm::Gbk;
    return std::move(read.text);
}
} // namespace

PageForm PageFormOf(const QByteArray& bytes)
{
    PageForm form = PageForm::Gbk;
    readStoredPage(bytes, form);
    return form;
}

PageForm PageFormFor(const QString& text, PageForm stored)
{
    if (stored == PageForm::Utf16Le || stored == PageForm::Utf8Bom)
        return stored;
    const PageForm declared = declaredForm(text);
    return declared == PageForm::Utf8Bom ? stored : declared;
}

QString DecodePage(const QByteArray& bytes, PageForm* form)
{
    PageForm f = PageForm::Gbk;
    QString text = bytes.isEmpty() ? QString() : readStoredPage(bytes, f);
    if (form)
        *form = f;
    return text;
}

QString ReadPageFile(const QString& path, PageForm* form)
{
    return DecodePage(readAll(path), form);
}

namespace {

// Whether a declared charset names the form: the GB family for GBK, UTF-8 for both UTF-8 forms, UTF-16 for UTF-16,
// and big5 too there (the program's traditional pages are UTF-16 declared big5: their mark tells how to read them).
bool namesForm(const QString& label, PageForm form)
{
    const QByteArray name = charset::iconvName(label);
    switch (form) {
    case PageForm::Gbk:
        return name == "GB18030";
    case PageForm::Utf8:
    case PageForm::Utf8Bom:
        return name == "UTF-8";
    case PageForm::Utf16Le:
        return name.startsWith("UTF-16") || name == "UNICODE" || name == "CP950";
    }
    return true;
}

QLatin1StringView formLabel(PageForm form)
{
    switch (form) {
    case PageForm::Gbk:
        break;
    case PageForm::Utf8:
    case PageForm::Utf8Bom:
        return QLatin1StringView("utf-8");
    case PageForm::Utf16Le:
        return QLatin1StringView("utf-16");
    }
    return QLatin1StringView("gb2312");
}

} // namespace

QString PageDeclaringForm(const QString& text, PageForm form)
{
    QString out;
    qsizetype copied = 0;
    for (const CharsetDecision::Declaration& d : CharsetDecision::charsetDeclarations(text)) {
        if (namesForm(d.label, form))
            continue;
        out.append(QStringView(text).mid(copied, d.from - copied)).append(formLabel(form));
        copied = d.to;
    }
    if (copied == 0)
        return text;
    out.append(QStringView(text).mid(copied));
    return out;
}

QByteArray EncodePage(const QString& text, PageForm form)
{
    return EncodePageAsIs(PageDeclaringForm(text, form), form);
}

QByteArray EncodePageAsIs(const QString& text, PageForm form)
{
    switch (form) {
    case PageForm::Utf16Le:
        return charset::toUtf16LeWithBom(text);
    case PageForm::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case PageForm::Utf8:
        return text.toUtf8();
    case PageForm::Gbk:
        break;
    }
    return charset::toGbk(text, charset::Unencodable::NumericEntity);
}

bool WritePageFile(const QString& text, const QString& path, PageForm form, QString* error)
{
    return WriteFileAtomically(EncodePage(text, form), path, error);
}

bool ReadStoredPage(const QString& path, StoredPage& page, QString* error)
{
    page = StoredPage();
    const QFileInfo info(path);
    if (!info.exists())
        return true;
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = info.isFile() ? file.errorString() : QStringLiteral("not a file");
        return false;
    }
    page.exists = true;
    page.bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    page.text = DecodePage(page.bytes, &page.form);
    return true;
}

QByteArray StyleSheetBytes(const QString& css)
{
    static const QRegularExpression declaration(
        QStringLiteral("^\\x{FEFF}?\\s*@charset\\s+[\"'][^\"']*[\"']\\s*;[ \\t]*\\r?\\n?"));
    QString sheet = css;
    sheet.remove(declaration);
    if (sheet.startsWith(QChar(0xFEFF)))
        sheet.remove(0, 1);
    return QByteArray("@charset \"UTF-8\";\n") + sheet.toUtf8();
}

bool WriteStyleSheet(const QString& css, const QString& path, QString* error)
{
    return WriteFileAtomically(StyleSheetBytes(css), path, error);
}

QByteArray AsciiScriptBytes(const QString& script)
{
    QByteArray out;
    out.reserve(script.size());
    for (const QChar c : script) {
        if (c.unicode() == 0xFEFF && out.isEmpty())
            continue;
        if (c.unicode() < 0x80)
            out += char(c.unicode());
        else
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toLatin1();
    }
    return out;
}

bool WriteAsciiScript(const QString& script, const QString& path, QString* error)
{
    return WriteFileAtomically(AsciiScriptBytes(script), path, error);
}

bool WriteTextFileUnicode(const QString& text, const QString& path, QString* error)
{
    return WriteFileAtomically(charset::toUtf16LeWithBom(text), path, error);
}

bool FileExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

bool FolderExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool DeleteFileIfExists(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    if (info.isDir() && !info.isSymLink())
        return false;
    if (!info.isWritable() && !info.isSymLink())
        return false;
    if (!QFile::remove(path))
        return false;
    // A chapter page removed no longer shows its pictures to a removal that watches its folder.
    PageWrites::note(path);
    return true;
}

bool DeleteFolderIfExists(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isDir())
        return !info.exists();
    if (info.isSymLink()) // never follow a link out of the folder
        return QFile::remove(path);
    return QDir(path).removeRecursively();
}

bool EnsureFolder(const QString& path, QString* error)
{
    const QFileInfo info(path);
    if (info.isDir())
        return true;
    if (info.exists()) {
        if (error)
            *error = QStringLiteral("a file stands where the folder %1 must be").arg(path);
        return false;
    }
    if (!QDir().mkdir(path)) {
        if (error)
            *error = QStringLiteral("cannot create the folder %1").arg(path);
        return false;
    }
    return true;
}

bool MoveFile(const QString& source, const QString& destination)
{
    if (!QFileInfo(source).isFile() || QFileInfo::exists(destination))
        return false;
    if (!PageWrites::land(destination, [&] { return QFile::rename(source, destination); }))
        return false;
    PageWrites::note(source); // it left its folder
    return true;
}

bool MoveFolderIfExists(const QString& source, const QString& destination)
{
    return moveFolder(source, destination);
}

bool MoveFolderIfExists2(const QString& source, const QString& destination)
{
    return moveFolder(source, destination);
}

QString ParentFolderName(const QString& path)
{
    qsizetype end = path.size();
    auto isSep = [&](qsizetype i) { return path[i] == QLatin1Char('/') || path[i] == QLatin1Char('\\'); };
    // A trailing separator belongs to the last component.
    while (end > 0 && isSep(end - 1))
        --end;
    while (end > 0 && !isSep(end - 1))
        --end;
    while (end > 0 && isSep(end - 1))
        --end;
    return path.left(end);
}

namespace {
bool isAscii(QByteArrayView name)
{
    return std::all_of(name.begin(), name.end(), [](char c) { return uchar(c) < 0x80; });
}

// The folder's entries whose names equal `wanted` without regard to case, read as names alone: a chapter folder of
// 50,000 pages is read in a few milliseconds, where asking each entry's kind and size took most of a second.
QStringList entriesNamed(const QString& folder, const QString& wanted)
{
    QStringList matches;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return matches;
    const QByteArray wantedBytes = QFile::encodeName(wanted);
    const bool asciiWanted = isAscii(wantedBytes);
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        if (asciiWanted && isAscii(name)) {
            // Between ASCII names a case-insensitive comparison is one of bytes.
            if (name.size() == wantedBytes.size() &&
                ::strncasecmp(name.data(), wantedBytes.constData(), size_t(name.size())) == 0)
                matches << QFile::decodeName(entry->d_name);
            continue;
        }
        const QString decoded = QFile::decodeName(entry->d_name);
        if (decoded.compare(wanted, Qt::CaseInsensitive) == 0)
            matches << decoded;
    }
    ::closedir(dir);
    return matches;
}
} // namespace

QString ResolveFileNameCase(const QString& path)
{
    if (QFileInfo::exists(path))
        return path;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : path.left(slash);
    const QString wanted = path.mid(slash + 1);
    if (wanted.isEmpty())
        return path;
    const QString prefix = slash < 0 ? QString() : path.left(slash + 1);
    // The spellings the program writes (List.htm, list.htm, LIST.HTM) cost one look each; only a name spelled
    // otherwise, or one that is not there, has the folder's names read.
    const QString spellings[] = {wanted.toUpper(), wanted.left(1).toUpper() + wanted.mid(1).toLower(),
                                 wanted.toLower()};
    for (const QString& spelling : spellings)
        if (spelling != wanted && QFileInfo::exists(prefix + spelling))
            return prefix + spelling;
    QStringList matches = entriesNamed(folder, wanted);
    if (matches.isEmpty())
        return path;
    sortNames(matches);
    return prefix + matches.first();
}

bool ListFiles(const QString& folder, const QString& extensions, QStringList& names)
{
    const bool all = extensions == QLatin1String("*.*");
    const QStringList entries = extensions.split(QLatin1Char(','));
    return listEntries(folder, QDir::Files, names, [&](const QString& name) {
        if (all)
            return true;
        const QString lower = name.toLower();
        for (const QString& e : entries) {
            if (!e.isEmpty() && lower.size() > e.size() && lower.endsWith(QLatin1Char('.') + e))
                return true;
        }
        return false;
    });
}

bool ListFilesContaining(const QString& folder, const QString& text, QStringList& names)
{
    return listEntries(folder, QDir::Files, names,
                       [&](const QString& name) { return name.contains(text, Qt::CaseInsensitive); });
}

bool ListSubFolders(const QString& folder, const QString&, QStringList& names)
{
    return listEntries(folder, QDir::Dirs, names, [](const QString&) { return true; });
}

bool ReadFileBytes(QString& path, qint64& length, QByteArray& bytes)
{
    path.replace(QLatin1String("%20"), QLatin1String(" "));
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray all = file.readAll();
    length = all.size();
    if (!all.isEmpty())
        bytes = all;
    return true;
}

qint64 FileLength(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() ? info.size() : -1;
}

QString ImageTypeOfBytes(const QByteArray& bytes)
{
    if (bytes.size() < 5)
        return QString();
    const auto b = [&](int i) { return uchar(bytes[i]); };
    if (b(0) == 0x42 && b(1) == 0x4D)
        return QStringLiteral("bmp");
    if (b(0) == 0x47 && b(1) == 0x49 && b(2) == 0x46)
        return QStringLiteral("gif");
    if (b(0) == 0xFF && b(1) == 0xD8 && b(2) == 0xFF && b(3) == 0xE0)
        return QStringLiteral("jpg");
    return QString();
}

} // namespace core
