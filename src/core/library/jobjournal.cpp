#include "core/library/jobjournal.h"

#include "core/storage/chapterfiles.h"
#include "core/storage/dbaccess.h"
#include "core/storage/fileroutines.h"
#include "core/library/novelqueries.h"
#include "core/storage/pictureuse.h"
#include "core/programcontext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <utility>

namespace core {

namespace {

const QString kSuffix = QStringLiteral(".job");
// What the recovery of earlier jobs has to tell and the user has not yet been shown.
const QString kUntold = QStringLiteral("untold.txt");

QString untoldPath(const ProgramContext& ctx)
{
    return JobJournal::folder(ctx.ProgramFolder) + QLatin1Char('/') + kUntold;
}

QStringList readUntold(const ProgramContext& ctx)
{
    QFile file(untoldPath(ctx));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString randomTag()
{
    return QString::number(QRandomGenerator::global()->generate64(), 36);
}

// The chapter rows of the novels, id to NovelID.
QHash<qint64, QString> chapterNovels(ProgramContext& ctx, const QStringList& novels)
{
    QHash<qint64, QString> rows;
    for (const QString& novel : novels) {
        Recordset rs;
        if (!rs.open(ctx.DBConnection, QStringLiteral("select ID from book_novelcontent where NovelID=?"), {novel}))
            continue;
        for (const auto& row : rs.rows())
            rows.insert(row[0].toLongLong(), novel);
    }
    return rows;
}

// A folder the start-up sweep removes: set aside at once, so the window never shows it again; removed now when asked.
void discardFolder(const ProgramContext& ctx, const QString& folder, bool now)
{
    if (!QFileInfo(folder).isDir())
        return;
    const QString temp = ctx.theDir + QStringLiteral("temp");
    const QString aside =
        temp + QStringLiteral("/discard-") + QFileInfo(folder).fileName() + QLatin1Char('-') + randomTag();
    if (EnsureFolder(temp) && QDir().rename(folder, aside)) {
        if (now)
            DeleteFolderIfExists(aside);
        return;
    }
    DeleteFolderIfExists(folder);
}

// An import cut short: its rows and its novel go, and its folder with them.
bool undoImport(ProgramContext& ctx, const QStringList& lines, QStringList& words)
{
    bool hadNovel = false;
    QString name;
    if (!UndoImport(ctx, lines.value(0), false, &hadNovel, &name))
        return false;
    if (hadNovel)
        words << InterruptedImportText(name);
    return true;
}

// A move cut short: every chapter it names goes to the target, its row and its files together.
bool finishMove(ProgramContext& ctx, const QStringList& lines, QStringList& words)
{
    const QString source = lines.value(0);
    const QString target = lines.value(1);
    const QString from = NovelFolderPath(ctx, source);
    const QString to = NovelFolderPath(ctx, target);
    if (from.isEmpty() || to.isEmpty() || source == target)
        return true;
    if (!EnsureFolder(to))
        return false;
    const QHash<qint64, QString> rows = chapterNovels(ctx, {source, target});
    QList<qint64> ids;
    for (qsizetype i = 2; i < lines.size(); ++i)
        ids << lines[i].section(QLatin1Char(' '), 0, 0).toLongLong();
    const QHash<qint64, QStringList> pictures = ChapterPictureFiles(from, source, ids, to);
    // As the move itself: a picture a page staying in the source shows is copied.
    PictureUse staying = PictureUse::read(from, PictureNamesOf(pictures));
    int inTarget = 0;
    const bool committed = InTransaction(ctx.DBConnection, [&] {
        for (qsizetype i = 2; i < lines.size(); ++i) {
            const QStringList pair = lines[i].split(QLatin1Char(' '));
            const qint64 id = pair.value(0).toLongLong();
            const auto row = rows.constFind(id);
            if (id <= 0 || pair.size() != 2 || row == rows.constEnd())
                continue;
            staying.leave(id);
            const QStringList own = pictures.value(id);
            const bool filesMoved = MoveChapterFiles(from, to, id, own, nullptr, staying.shownAmong(own));
            if (*row != source || !filesMoved) {
                inTarget += *row == target;
                continue; // moved before the kill, or its page cannot go: it stays whole where it is
            }
            if (!ExecuteSQL(ctx.DBConnection,
                            QStringLiteral("update book_novelcontent set NovelID=?, Displayorder=? where id=?"),
                            {target, pair[1].toLongLong(), id}))
                return false;
            ++inTarget;
        }
        return true;
    });
    if (!committed)
        return false;
    words << QStringLiteral("上次移动章节时程序被中断，移动已完成：%1个章节移至《%2》。")
                 .arg(QString::number(inTarget), GetNovelName(ctx, target));
    return true;
}

// A delete cut short: the files of the chapters whose rows it deleted go too; rows it had not deleted stay whole.
bool finishDelete(ProgramContext& ctx, const QStringList& lines, QStringList& words)
{
    const QString novelId = lines.value(0);
    const QString folder = NovelFolderPath(ctx, novelId);
    if (folder.isEmpty())
        return true;
    Recordset rs;
    if (!rs.open(ctx.DBConnection, QStringLiteral("select ID from book_novelcontent where NovelID=?"), {novelId}))
        return false;
    QSet<qint64> kept;
    for (const auto& row : rs.rows())
        kept.insert(row[0].toLongLong());
    int left = 0;
    QList<qint64> gone;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qint64 id = lines[i].toLongLong();
        if (id <= 0)
            continue;
        if (kept.contains(id))
            ++left;
        else
            gone << id;
    }
    RemoveGoneChapters(folder, novelId, gone);
    if (left > 0)
        words << QStringLiteral("上次删除章节时程序被中断，%1个章节没有删除。").arg(left);
    return true;
}

} // namespace

bool UndoImport(ProgramContext& ctx, const QString& NovelID, bool removeFolderNow, bool* hadNovel, QString* name)
{
    const QString folder = NovelFolderPath(ctx, NovelID);
    if (folder.isEmpty())
        return true;
    Recordset rs;
    if (!rs.open(ctx.DBConnection, QStringLiteral("select NovelName from book_novel where NovelID=?"), {NovelID}))
        return false;
    if (hadNovel)
        *hadNovel = !rs.atEnd();
    if (name && !rs.atEnd())
        *name = FieldText(rs.field(0));
    rs.close();
    // A running import that failed gives its room back first: on a full disk the rows' delete needs it.
    if (removeFolderNow)
        discardFolder(ctx, folder, true);
    const bool undone = InTransaction(ctx.DBConnection, [&] {
        return ExecuteSQL(ctx.DBConnection, QStringLiteral("delete from book_novelcontent where NovelID=?"),
                          {NovelID}) &&
               ExecuteSQL(ctx.DBConnection, QStringLiteral("delete from book_novel where NovelID=?"), {NovelID});
    });
    if (!undone)
        return false;
    // The undone rows filled the write-ahead log, which would keep that room for good on a disk with little of it.
    ctx.DBConnection.truncateLog();
    if (!removeFolderNow)
        discardFolder(ctx, folder, false);
    return true;
}

JobJournal::~JobJournal()
{
    end();
}

JobJournal::JobJournal(JobJournal&& other) noexcept : path_(std::exchange(other.path_, QString())) {}

JobJournal& JobJournal::operator=(JobJournal&& other) noexcept
{
    if (this != &other) {
        end();
        path_ = std::exchange(other.path_, QString());
    }
    return *this;
}

QString JobJournal::folder(const QString& dataFolder)
{
    return dataFolder + QStringLiteral("/jobs");
}

JobJournal JobJournal::begin(const QString& dataFolder, const QString& kind, const QStringList& lines)
{
    JobJournal journal;
    const QString dir = folder(dataFolder);
    if (!EnsureFolder(dir))
        return journal;
    const QString path = dir + QLatin1Char('/') + kind + QLatin1Char('-') + randomTag() + kSuffix;
    const QByteArray text = (QStringList{kind} + lines).join(QLatin1Char('\n')).toUtf8() + '\n';
    if (WriteFileAtomically(text, path))
        journal.path_ = path;
    return journal;
}

void JobJournal::end()
{
    if (!path_.isEmpty())
        QFile::remove(path_);
    path_.clear();
}

void JobJournal::keep()
{
    path_.clear();
}

QStringList RecoverInterruptedJobs(ProgramContext& ctx)
{
    // Words an earlier start could not show (it was killed first) come first.
    QStringList words = readUntold(ctx);
    QDir dir(JobJournal::folder(ctx.ProgramFolder));
    if (!dir.exists())
        return words;
    // In the order they were begun: a later job may act on what an earlier one left.
    const QFileInfoList journals =
        dir.entryInfoList({QStringLiteral("*") + kSuffix}, QDir::Files, QDir::Time | QDir::Reversed);
    for (const QFileInfo& info : journals) {
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        file.close();
        const QString kind = lines.isEmpty() ? QString() : lines.takeFirst();
        bool done = false; // a kind this version does not know is left for the one that wrote it
        QStringList said;
        if (kind == JobJournal::importKind())
            done = undoImport(ctx, lines, said);
        else if (kind == JobJournal::moveKind())
            done = finishMove(ctx, lines, said);
        else if (kind == JobJournal::deleteKind())
            done = finishDelete(ctx, lines, said);
        // A job the database would not let us finish is tried again at the next start.
        if (!done)
            continue;
        // What it says is kept until the user has been told (JobReportsTold): a start killed before that tells it
        // at the next one. Kept before the journal goes, so a kill between the two loses nothing.
        if (!said.isEmpty()) {
            words += said;
            WriteFileAtomically(words.join(QLatin1Char('\n')).toUtf8() + '\n', untoldPath(ctx));
        }
        QFile::remove(info.filePath());
    }
    return words;
}

void JobReportsTold(const ProgramContext& ctx)
{
    QFile::remove(untoldPath(ctx));
}

bool TellAtNextStart(const ProgramContext& ctx, const QString& words)
{
    const QStringList untold = readUntold(ctx) << words;
    return EnsureFolder(JobJournal::folder(ctx.ProgramFolder)) &&
           WriteFileAtomically(untold.join(QLatin1Char('\n')).toUtf8() + '\n', untoldPath(ctx));
}

QString InterruptedImportText(const QString& name)
{
    return QStringLiteral("上次导入《%1》时程序被中断，未完成的导入已撤销，请重新导入。").arg(name);
}

} // namespace core
