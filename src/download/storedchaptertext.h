// Where a chapter's text stands in a page the program stored. A page holds it between its body markers; a page an
// older version wrote from a template without them holds it where that template's "[[Content]]" stood, with the
// template's own words (its heading, separators, navigation and footer) around it, which are no text of the chapter.
// Such a page is read back by the template it was written from, found among the templates the program knows.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace core {
class ProgramContext;
}

namespace download {

class StoredChapterText
{
public:
    // Reads pages by these templates (besides their markers).
    explicit StoredChapterText(QStringList templates);
    // Reads pages by the templates the program knows (PageTemplates::knownChapterTemplates), read from disk the
    // first time a page without markers needs them. The context must outlive this object.
    explicit StoredChapterText(const core::ProgramContext& ctx);

    struct Span
    {
        qsizetype from = -1;
        qsizetype to = -1;
        bool marked = false; // between the body markers
        bool found() const { return from >= 0; }
    };
    // After the first start marker up to the end marker that follows it; in a page without them, what a known
    // template's "[[Content]]" took (the template that frames the page most closely); not found otherwise.
    Span find(const QString& page) const;
    // The text of that span; a null string when there is none.
    QString text(const QString& page) const;
    // Reads the templates and makes their frames now: afterwards find() reads nothing and may run on several
    // threads at once.
    void prepare() const { frames(); }

private:
    // A template as it stands in a written page: its literal pieces before the text and after it, split where the
    // title (or the text again) went in.
    struct Frame
    {
        QStringList head;
        QStringList tail;
        qsizetype weight = 0; // the length of its literal pieces
    };
    const std::vector<Frame>& frames() const;
    static std::optional<Span> match(const QString& page, const Frame& frame);

    const core::ProgramContext* ctx_ = nullptr;
    mutable std::optional<QStringList> templates_;
    mutable std::optional<std::vector<Frame>> frames_;
};

} // namespace download
