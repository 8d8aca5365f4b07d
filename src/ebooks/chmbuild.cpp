#include "ebooks/chmbuild.h"

#include "core/fileroutines.h"
#include "core/messagesink.h"
#include "core/platform/charset.h"
#include "core/platform/regex.h"
#include "core/platform/shell.h"
#include "core/programcontext.h"
#include "core/stringroutines.h"
#include "download/pagetemplates.h"
#include "ebooks/chmcompiler.h"
#include "ebooks/chmproject.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>

#include <cerrno>
#include <cstdio>

namespace ebooks {

namespace {
const QString kFailed = QStringLiteral("电子书生成失败");
const QString kCloseFirst = QStringLiteral("请先关闭原先打开的电子书");

bool isChapterPage(const QString& name)
{
    static const QRegularExpression page(QStringLiteral("^\\d+\\.htm$"));
    return page.match(name).hasMatch();
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool sameContent(const QString& a, const QString& b)
{
    QFile x(a), y(b);
    return x.size() == y.size() && x.open(QIODevice::ReadOnly) && y.open(QIODevice::ReadOnly) &&
           x.readAll() == y.readAll();
}

// Puts the compiled file at the output path in one step, so a failure leaves the former e-book as it was.
bool placeFile(const QString& source, const QString& target)
{
    if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    if (errno != EXDEV)
        return false;
    // Another file system: copy beside the target first.
    const QString part = target + QStringLiteral(".part~");
    QFile::remove(part);
    if (!QFile::copy(source, part))
        return false;
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    QFile::remove(part);
    return false;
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

void ChmBuild::OpenResult(core::ProgramContext& ctx, const QString& file)
{
    if (core::ShellOpen(file, nullptr, ctx.urlOpener))
        return;
    if (ctx.messageSink &&
        ctx.messageSink->ask(QStringLiteral("电子书已制作到") + file +
                             QStringLiteral("，但无法打开此文件：无效的文件连接。是否打开所在目录？")))
        ctx.shellOpen(QFileInfo(file).absolutePath());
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
        ctx_.message(kFailed + QStringLiteral("\n") + staging_->errorString());
        staging_.reset();
        return false;
    }
    return true;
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
        if (!isChapterPage(name) && lower != QLatin1String("temp.htm") && lower != QLatin1String("find.htm"))
            QFile::copy(source + name, target + name);
    }
    for (int i = 0; i < pageNames.size(); ++i) {
        if (stopped())
            return false;
        const QString path = source + pageNames.at(i);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue; // a missing page: its entries still point at it
        QByteArray bytes = file.readAll();
        const bool unicode = bytes.startsWith("\xff\xfe");
        const QString read = unicode ? core::charset::fromUtf16Le(bytes.mid(2)) : core::charset::fromGbk(bytes);
        QString html = carryPictures(read, source, target);
        // A page linked by a build of an earlier version keeps its links.
        if (html.contains(QStringLiteral("Next.htm")))
            html = chmproject::FixNavLinks(i, pageNames, html);
        if (html != read)
            bytes = unicode ? core::charset::toUtf16LeWithBom(html)
                            : core::charset::toGbk(html, core::charset::Unencodable::NumericEntity);
        writeBytes(target + pageNames.at(i), bytes);
    }
    return true;
}

QString ChmBuild::carryPictures(const QString& html, const QString& sourceFolder, const QString& targetFolder)
{
    // Pictures given by a local path or file address (as the editor inserts them) would stay outside the e-book:
    // they travel with it, named relative to the page.
    static const core::Regex source(QStringLiteral("(\\bsrc\\s*=\\s*)(\"([^\"]*)\"|'([^']*)'|([^\\s>\"']+))"));
    return source.replace(html, [&](const core::Regex::Match& m) {
        QString value = m.captured(3) + m.captured(4) + m.captured(5);
        const QString path = value.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)
                                 ? QUrl(value).toLocalFile()
                                 : (value.startsWith(QLatin1Char('/')) ? value : QString());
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
    return QFile::copy(source, target);
}

bool ChmBuild::writeText(const QString& relative, const QString& text)
{
    const QString target = folder() + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(target).path());
    if (writeBytes(target, core::charset::toGbk(text, core::charset::Unencodable::NumericEntity)))
        return true;
    ctx_.message(kFailed + QStringLiteral("\n") + target);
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

ChmBuild::Outcome ChmBuild::compileInto(const QString& projectText, const QString& output)
{
    if (!writeText(QStringLiteral("temp.hhp"), projectText))
        return Outcome::Failed;
    // Checked before the compiler runs; the former file is only replaced once the new one is made.
    const QFileInfo old(output);
    if (old.exists() && (!old.isFile() || !QFileInfo(old.path()).isWritable())) {
        ctx_.message(kCloseFirst);
        return Outcome::Failed;
    }
    ChmCompiler compiler(stopRequested_);
    const ChmCompiler::Result result =
        compiler.Compile(folder(), QStringLiteral("temp.hhp"), QStringLiteral("temp.chm"));
    if (result.stopped)
        return Outcome::Stopped;
    if (!result.ok) {
        // The compiler says what went wrong last; its notes before that would fill the box.
        const QStringList said = result.message.split(QLatin1Char('\n'));
        ctx_.message(kFailed + QStringLiteral("\n") +
                         said.mid(std::max(0, int(said.size()) - 30)).join(QLatin1Char('\n')),
                     core::MessageIcon::Critical);
        return Outcome::Failed;
    }
    if (!placeFile(folder() + QStringLiteral("/temp.chm"), output)) {
        ctx_.message(kCloseFirst);
        return Outcome::Failed;
    }
    return Outcome::Done;
}

} // namespace ebooks
