#include "ebooks/chmbuild.h"

#include "core/storage/fileroutines.h"
#include "core/storage/filesafety.h"
#include "core/messagesink.h"
#include "core/tasks/orderedwork.h"
#include "core/text/charset.h"
#include "core/text/regex.h"
#include "core/programcontext.h"
#include "core/text/stringroutines.h"
#include "download/pagetemplates.h"
#include "ebooks/chmcompiler.h"
#include "ebooks/chmproject.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QUrl>

#include <cerrno>
#include <cstdio>

namespace ebooks {

namespace {
const QString kFailed = QStringLiteral("电子书生成失败");
const QString kCloseFirst = QStringLiteral("请先关闭原先打开的电子书");
// Less room than this where the book is staged counts as a full disk once a write there failed.
constexpr qint64 kRoomToStage = 1024 * 1024;

bool isChapterPage(const QString& name)
{
    static const QRegularExpression page(QStringLiteral("^\\d+\\.htm$"));
    return page.match(name).hasMatch();
}

// Writes a staged file; on failure *err holds the system's error (0 when it gave none).
bool writeBytes(const QString& path, const QByteArray& bytes, int* err)
{
    QFile file(path);
    errno = 0;
    const bool ok =
        file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush();
    *err = ok ? 0 : errno;
    return ok;
}

const core::Regex& pictureSource()
{
    static const core::Regex source(QStringLiteral("(\\bsrc\\s*=\\s*)(\"([^\"]*)\"|'([^']*)'|([^\\s>\"']+))"));
    return source;
}

// The picture file a source names by a local path or file address; "" for any other address.
QString localPicture(const core::Regex::Match& m)
{
    const QString value = m.captured(3) + m.captured(4) + m.captured(5);
    return value.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)
               ? QUrl(value).toLocalFile()
               : (value.startsWith(QLatin1Char('/')) ? value : QString());
}

// Whether the page may give a picture's source at all: most pages give none, and need no pass of the pattern.
bool mayHaveSources(const QString& html)
{
    return core::IndexOfNoCase(html, u"src") >= 0;
}

// True when carryPictures would copy a picture for the page.
bool carriesPictures(const QString& html)
{
    if (!mayHaveSources(html))
        return false;
    bool found = false;
    pictureSource().forEachMatch(html, [&](const core::Regex::Match& m) {
        const QString path = localPicture(m);
        found = !path.isEmpty() && QFileInfo(path).isFile();
        return !found;
    });
    return found;
}

bool sameContent(const QString& a, const QString& b)
{
    QFile x(a), y(b);
    return x.size() == y.size() && x.open(QIODevice::ReadOnly) && y.open(QIODevice::ReadOnly) &&
           x.readAll() == y.readAll();
}

// Puts the compiled file at the output path in one step, so a failure leaves the former e-book as it was.
bool placeFile(const QString& source, const QString& target, QString* error)
{
    if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    if (errno != EXDEV)
        return false;
    // Another file system: copied beside the target first, and never left there half made.
    return core::CopyFileChecked(source, target, error);
}
} // namespace

ChmBuild::ChmBuild(core::ProgramContext& ctx, std::function<void(const QString&)> status,
                   std::function<bool()> stopRequested)
    : ctx_(ctx), status_(std::move(status)), stopRequested_(std::move(stopRequested))
{}

ChmBuild::~ChmBuild() = default;

QString ChmBuild::OutputFile(const QString& outputFolder, const QString& name)
{
    QString safe = core::SafeFileName(name.trimmed());
    while (safe.startsWith(QLatin1Char('.')))
        safe.remove(0, 1);
    if (safe.isEmpty())
        safe = QStringLiteral("_");
    return outputFolder + safe + QStringLiteral(".chm");
}

bool ChmBuild::begin()
{
    const QString temp = ctx_.theDir + QStringLiteral("temp");
    QString error;
    if (!core::EnsureFolder(temp, &error)) {
        ctx_.message(kFailed + QStringLiteral("\n") + error);
        return false;
    }
    staging_ = std::make_unique<QTemporaryDir>(temp + QStringLiteral("/ebook-XXXXXX"));
    if (!staging_->isValid()) {
        ctx_.message(kFailed + QStringLiteral("\n") +
                     (core::LowOnSpace(temp, kRoomToStage) ? core::DiskFullText(temp) : staging_->errorString()));
        staging_.reset();
        return false;
    }
    return true;
}

void ChmBuild::stagingFailed(const QString& reason)
{
    if (!failure_.isEmpty())
        return;
    // The staging folder goes away with the build: the folder that is full is the one it stood in.
    failure_ = core::IsDiskFullText(reason) ? core::DiskFullText(ctx_.theDir + QStringLiteral("temp")) : reason;
    ctx_.message(kFailed + QStringLiteral("\n") + failure_, core::MessageIcon::Critical);
}

QString ChmBuild::folder() const
{
    return staging_ ? staging_->path() : QString();
}

bool ChmBuild::stopped()
{
    ctx_.yieldEvents();
    return stopRequested_ && stopRequested_();
}

bool ChmBuild::stageNovel(const QString& NovelID, const QStringList& pageNames)
{
    const QString source = ctx_.theDir + QStringLiteral("chm/") + NovelID + QLatin1Char('/');
    const QString target = folder() + QStringLiteral("/chm/") + NovelID + QLatin1Char('/');
    QDir().mkpath(target);
    QStringList names;
    core::ListFiles(source, QStringLiteral("*.*"), names);
    for (const QString& name : names) {
        // The cover editor's preview and the find's result page are no part of the book.
        const QString lower = name.toLower();
        // A file that cannot be read is left out, as before; one that cannot be written ends the build.
        QString error;
        if (!isChapterPage(name) && lower != QLatin1String("temp.htm") && lower != QLatin1String("find.htm") &&
            !core::CopyFileChecked(source + name, target + name, &error) && core::IsDiskFullText(error)) {
            stagingFailed(error);
            return false;
        }
    }
    // The pages are read, linked and written on every core ahead of this loop. A page that carries pictures is
    // staged here, in order: the pictures' names depend on the pages staged before.
    struct Staged
    {
        bool here = false;    // carries pictures: staged by the loop
        bool failed = false;  // read but not written
        int err = 0;          // the system's error of the write
    };
    const auto stagePage = [&](int i, bool withPictures) {
        Staged staged;
        QFile file(source + pageNames.at(i));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return staged; // a missing page: its entries still point at it
        QByteArray bytes = file.readAll();
        core::PageForm form = core::PageForm::Gbk;
        const QString read = core::DecodePage(bytes, &form);
        if (!withPictures && carriesPictures(read)) {
            staged.here = true;
            return staged;
        }
        QString html = withPictures ? carryPictures(read, source, target) : read;
        // A page linked by a build of an earlier version keeps its links.
        if (html.contains(QStringLiteral("Next.htm")))
            html = chmproject::FixNavLinks(i, pageNames, html);
        if (html != read)
            bytes = core::EncodePage(html, form);
        staged.failed = !writeBytes(target + pageNames.at(i), bytes, &staged.err);
        return staged;
    };
    core::OrderedWork<Staged> work(pageNames.size(), [&](qsizetype i) { return stagePage(int(i), false); });
    for (int i = 0; i < pageNames.size(); ++i) {
        if (stopped())
            return false;
        Staged staged = work.take(i);
        if (staged.here)
            staged = stagePage(i, true);
        if (staged.failed) {
            stagingFailed(core::WriteErrorText(staged.err, target));
            return false;
        }
    }
    return true;
}

QString ChmBuild::carryPictures(const QString& html, const QString& sourceFolder, const QString& targetFolder)
{
    if (!mayHaveSources(html))
        return html;
    // Pictures given by a local path or file address (as the editor inserts them) would stay outside the e-book:
    // they travel with it, named relative to the page.
    return pictureSource().replace(html, [&](const core::Regex::Match& m) {
        const QString path = localPicture(m);
        const QFileInfo file(path);
        if (path.isEmpty() || !file.isFile())
            return m.captured();
        QString name;
        if (QDir::cleanPath(file.absolutePath()) == QDir::cleanPath(QFileInfo(sourceFolder).absoluteFilePath())) {
            name = file.fileName();
        } else {
            static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_.-]"));
            const QString base = QString(file.completeBaseName()).replace(unsafe, QStringLiteral("_"));
            const QString suffix = QString(file.suffix()).replace(unsafe, QStringLiteral("_"));
            name = base + QLatin1Char('.') + suffix;
            for (int n = 1;
                 QFileInfo::exists(targetFolder + name) && !sameContent(targetFolder + name, file.absoluteFilePath());
                 ++n)
                name = base + QLatin1Char('-') + QString::number(n) + QLatin1Char('.') + suffix;
            if (!QFileInfo::exists(targetFolder + name) && !QFile::copy(file.absoluteFilePath(), targetFolder + name))
                return m.captured();
        }
        return m.captured(1) + QLatin1Char('"') + name + QLatin1Char('"');
    });
}

QString ChmBuild::PictureInBook(const QString& picture, const QString& folder)
{
    if (picture.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
        picture.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return picture;
    return !picture.isEmpty() && QFileInfo(folder + QLatin1Char('/') + picture).isFile() ? picture : QString();
}

QStringList ChmBuild::stageStyleFiles()
{
    QStringList staged;
    // The style sheet, script and pictures the stored pages link to beside their folders.
    QStringList shared;
    core::ListFiles(ctx_.theDir + QStringLiteral("chm"), QStringLiteral("css,js,gif"), shared);
    for (const QString& name : shared) {
        if (stageCopy(ctx_.theDir + QStringLiteral("chm/") + name, QStringLiteral("chm/") + name))
            staged << QStringLiteral("chm/") + name;
    }
    const core::Settings& s = ctx_.settings;
    if (!s.BgImg.isEmpty()) {
        const QString name = QStringLiteral("bgimage/") + core::SafeFileName(s.BgImg);
        if (stageCopy(ctx_.theDir + name, name))
            staged << name;
    }
    if (!download::PageTemplates::isBuiltInStyle(s.ArticleStyle)) {
        const QString style = QStringLiteral("usermodel/") + core::SafeFileName(s.ArticleStyle) + QLatin1Char('/');
        QStringList pictures;
        core::ListFiles(ctx_.theDir + style, QStringLiteral("jpg,gif,bmp"), pictures);
        for (const QString& picture : pictures) {
            if (stageCopy(ctx_.theDir + style + picture, style + picture))
                staged << style + picture;
        }
    }
    return staged;
}

bool ChmBuild::stageCopy(const QString& source, const QString& relative)
{
    const QString target = folder() + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(target).path());
    QString error;
    if (core::CopyFileChecked(source, target, &error))
        return true;
    // A missing source is the caller's to judge; a disk that cannot take the copy ends the build.
    if (core::IsDiskFullText(error))
        stagingFailed(error);
    return false;
}

bool ChmBuild::writeText(const QString& relative, const QString& text)
{
    return writePage(relative, text, core::PageForm::Gbk);
}

bool ChmBuild::writePage(const QString& relative, const QString& html, core::PageForm form)
{
    const QString target = folder() + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(target).path());
    int err = 0;
    if (writeBytes(target, core::EncodePage(html, form), &err))
        return true;
    const QString why = core::WriteErrorText(err, QFileInfo(target).path());
    stagingFailed(core::IsDiskFullText(why) ? why : target + QStringLiteral("（") + why + QStringLiteral("）"));
    return false;
}

bool ChmBuild::rewriteStaged(const QString& relative, const std::function<QString(const QString&)>& change)
{
    const QString path = folder() + QLatin1Char('/') + relative;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    core::PageForm form = core::PageForm::Gbk;
    const QString read = core::DecodePage(file.readAll(), &form);
    file.close();
    const QString changed = change(read);
    int err = 0;
    if (changed == read || writeBytes(path, core::EncodePage(changed, core::PageFormFor(changed, form)), &err))
        return true;
    stagingFailed(core::WriteErrorText(err, QFileInfo(path).path()));
    return false;
}

QStringList ChmBuild::stagedFiles(const QString& relativeFolder) const
{
    QStringList files;
    const QDir root(folder());
    QDirIterator it(folder() + QLatin1Char('/') + relativeFolder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << root.relativeFilePath(it.next());
    files.sort(Qt::CaseInsensitive);
    return files;
}

void ChmBuild::compileInto(std::shared_ptr<ChmBuild> keep, const QString& projectText, const QString& output,
                           std::function<void(Outcome)> done)
{
    ChmBuild& build = *keep;
    if (!build.writeText(QStringLiteral("temp.hhp"), projectText))
        return done(Outcome::Failed);
    // Checked before the compiler runs; the former file is only replaced once the new one is made.
    const QFileInfo old(output);
    if (old.exists() && (!old.isFile() || !QFileInfo(old.path()).isWritable())) {
        build.ctx_.message(kCloseFirst);
        return done(Outcome::Failed);
    }
    ChmCompiler::Start(build.folder(), QStringLiteral("temp.hhp"), QStringLiteral("temp.chm"), build.stopRequested_,
                       [keep, output, done](const ChmCompiler::Result& result) {
                           const Outcome outcome = keep->placeCompiled(result, output);
                           keep->releaseStaging([done, outcome] { done(outcome); });
                       },
                       build.ctx_.childEnvironment);
}

void ChmBuild::releaseStaging(std::function<void()> then)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!staging_ || !staging_->isValid() || !app) {
        staging_.reset();
        return then();
    }
    const QString folder = staging_->path();
    const QString aside = QFileInfo(folder).absolutePath() + QStringLiteral("/discard-") + QFileInfo(folder).fileName();
    staging_->setAutoRemove(false);
    staging_.reset();
    const QString gone = QDir().rename(folder, aside) ? aside : folder;
    // The global pool is waited for as the program ends; a folder left then is the sweep's.
    QThreadPool::globalInstance()->start([gone, app, then = std::move(then)] {
        QDir(gone).removeRecursively();
        QMetaObject::invokeMethod(app, then, Qt::QueuedConnection);
    });
}

ChmBuild::Outcome ChmBuild::placeCompiled(const ChmCompiler::Result& result, const QString& output)
{
    if (result.stopped)
        return Outcome::Stopped;
    if (!result.ok) {
        // The compiler says what went wrong last; its notes before that would fill the box.
        const QStringList said = result.message.split(QLatin1Char('\n'));
        // Its output stays in the staging folder until the build ends: a disk it filled has no room left now.
        const QString full = core::LowOnSpace(folder(), kRoomToStage)
                                 ? core::DiskFullText(ctx_.theDir + QStringLiteral("temp")) + QStringLiteral("\n")
                                 : QString();
        ctx_.message(kFailed + QStringLiteral("\n") + full +
                         said.mid(std::max(0, int(said.size()) - 30)).join(QLatin1Char('\n')),
                     core::MessageIcon::Critical);
        return Outcome::Failed;
    }
    QString error;
    if (!placeFile(folder() + QStringLiteral("/temp.chm"), output, &error)) {
        ctx_.message(core::IsDiskFullText(error) ? kFailed + QStringLiteral("\n") + error : kCloseFirst);
        return Outcome::Failed;
    }
    return Outcome::Done;
}

} // namespace ebooks
