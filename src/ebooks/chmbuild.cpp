#include "ebooks/chmbuild.h"

#include "core/fileroutines.h"
#include "core/messagesink.h"
#include "core/platform/charset.h"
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
        QString html = unicode ? core::charset::fromUtf16Le(bytes.mid(2)) : core::charset::fromGbk(bytes);
        // A page linked by a build of an earlier version keeps its links.
        if (html.contains(QStringLiteral("Next.htm"))) {
            html = chmproject::FixNavLinks(i, pageNames, html);
            bytes = unicode ? core::charset::toUtf16LeWithBom(html)
                            : core::charset::toGbk(html, core::charset::Unencodable::NumericEntity);
        }
        writeBytes(target + pageNames.at(i), bytes);
    }
    return true;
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
