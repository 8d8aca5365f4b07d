// Finding novels of the library by part of the name and/or part of the contents address, and the result page
// that lists several hits.
#pragma once

#include <QList>
#include <QString>

namespace core {
class ProgramContext;
}

namespace library {

struct FoundNovel
{
    QString novelId;
    QString name;
    QString category; // "" without a category
    QString author;
    bool finished = false;
};

class NovelFinder
{
public:
    explicit NovelFinder(core::ProgramContext& ctx) : ctx_(ctx) {}

    // Uncategorised novels first, then by category code and place. "%" and "_" act as wildcards.
    QList<FoundNovel> find(const QString& namePart, const QString& urlPart);
    // One table row of the result page (texts HTML-escaped).
    QString pageRow(const FoundNovel& novel) const;
    // Writes booklist.htm from the template vbbooklist.htm; its address (file:///…), or empty when the page could
    // not be written (the message has been shown).
    QString writePage(const QList<FoundNovel>& novels);

    static QString emptyInputMessage() { return QStringLiteral("请输入小说名称或者目录页网址"); }
    static QString noneFoundMessage() { return QStringLiteral("小说列表中无此小说"); }

private:
    core::ProgramContext& ctx_;
};

} // namespace library
