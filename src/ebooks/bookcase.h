// The bookcase's queries and changes over pri_mynovel, for its window and dialogs and for the e-book exports.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace core {
class ProgramContext;
}

namespace ebooks {

struct BookRow
{
    qint64 id = 0;
    QString MC;
    QString ZZ;
    QString LBTitle; // the category's name, empty when it has none or an unknown code
    QString WJLJ;
};

struct Category
{
    QString DM;
    QString MC;
};

class Bookcase
{
public:
    explicit Bookcase(core::ProgramContext& ctx) : ctx_(ctx) {}

    // Categories in code order.
    QList<Category> Categories();
    // The books of a category (all books for an empty code), in id order. `ok` is false when the query failed.
    QList<BookRow> ListBooks(const QString& code, bool* ok = nullptr);
    // Books of the category (all for an empty code) whose title holds the text; "%" and "_" act as wildcards.
    QList<BookRow> FindBooks(const QString& code, const QString& text);
    // True when another book (not `exceptId`, 0 for none) has this path.
    bool PathTaken(const QString& path, qint64 exceptId = 0);
    // The code of the first category with this name, empty when none.
    QString CategoryCode(const QString& name);
    // Files the books into the category; returns the ids whose statement ran.
    QList<qint64> MoveBooksToCategory(const QList<qint64>& ids, const QString& code);
    // Gives the book a new path. False when the statement failed.
    bool SetPath(qint64 id, const QString& path);
    // Deletes the rows and, when deleteFiles, the files at their paths (a file that cannot go is passed over).
    void DeleteBooks(const QList<qint64>& ids, const QStringList& paths, bool deleteFiles);
    // Adds the e-book file's row unless a row has this path; an empty code is stored as NULL. False when a
    // statement failed.
    bool AddEbookRow(const QString& name, const QString& code, const QString& author, const QString& file);
    // Positions of the paths that name no existing file.
    static QList<int> MissingFiles(const QStringList& paths);

private:
    QList<BookRow> rows(const QString& sql, const QVariantList& params, bool* ok);
    core::ProgramContext& ctx_;
};

} // namespace ebooks
