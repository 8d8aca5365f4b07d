// The chapters a run over a novel's chapters (a replace, a clean-up, a find, a conversion) was to reach and found
// gone from the novel when it came to them: moved to another novel by a command meanwhile, or deleted. The run
// passes them over and names them in its last words, as it names the pages it left because a command held them, so
// no chapter the user chose is left without a word.
#pragma once

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

namespace core {

class Database;

class GoneChapters
{
public:
    // The titles of the novel's chapters as the run begins (one statement on the run's connection): a chapter deleted
    // meanwhile is named by the title it had. The names found so far stay until taken (a run over several novels).
    void begin(Database& db, const QString& novelId);
    // Whether the chapter is no longer the novel's; when it is not, its name goes to the list: its title and the
    // novel it went to, or that it was deleted. Any one thread (the run's) asks; another may take the list.
    bool gone(Database& db, qint64 id);
    // The names of the chapters found gone since the last call.
    QStringList take();

    // What the last words say of them: "以下N个章节在<doing>期间已被移至其他小说或删除，本次没有<doing>：" and their names,
    // `doing` being the run's verb (处理, 查找, 转换).
    static QString said(const QStringList& names, const QString& doing);

private:
    QString novelId_;
    QHash<qint64, QString> titles_;
    QMutex mutex_;
    QStringList gone_; // under mutex_
};

} // namespace core
