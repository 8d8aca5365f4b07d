// The rule manager's working copy of the site rule sets: rows with their keys and selection, find, delete, sort,
// merge of an imported rule file, export, the editor's input check, and the save that makes the list lasting.
#pragma once

#include "core/data/sitesignrecord.h"

#include <QList>
#include <QString>

#include <array>
#include <functional>

namespace core {
class ProgramContext;
}

namespace sites {

struct SiteSignRow
{
    QString key; // "网站" + number, unique in the list
    core::SiteSignRecord rule;
    bool selected = false;
};

// The sixteen values the comparison shows (the address is the same in both), in the comparison's row order.
using CompareValues = std::array<QString, 16>;

class SiteSignList
{
public:
    QList<SiteSignRow> rows;
    // The rule file that could not be read when the list was loaded: it is replaced or deleted only once the user
    // has confirmed it.
    QString unreadableFile;

    // Rows "网站1", "网站2", … from the rule sets (none when `empty`).
    void load(const QList<core::SiteSignRecord>& signs, bool empty);
    QString countText() const; // "共计：n"

    // The first row whose address (lower-cased) occurs in the trimmed, lower-cased address: selected alone. -1 when
    // none (the selection then stays).
    int preselect(const QString& address);
    // Removes the selected rows; the row to select afterwards (-1 when the list is empty).
    int deleteSelected();
    // Selects exactly the rows whose name or address contains the trimmed text (letter case counts); the topmost
    // match, or -1.
    int find(const QString& text);
    // Column 0 is the icon column, 1 the name, 2 the address, then the markers in record order.
    void sort(int column, bool descending);
    QString newKey() const;

    // Comparison hook of a merge: returns 1 to replace the row with the imported rule, 2 to keep it, 0 when the
    // dialog was closed without an answer; applyAll follows the dialog's check box.
    using CompareHook =
        std::function<int(int row, const CompareValues& old, const CompareValues& imported, bool& applyAll)>;
    // Merges imported rules: new addresses become rows, differing ones go through the comparison.
    void merge(const QList<core::SiteSignRecord>& imported, const CompareHook& compare);

    // Reads the rule sets of a rule file's text (6, 7–8, 9–16 or 17 and more fields per record). False when the
    // text holds no readable SiteSign record.
    static bool ReadRuleText(const QString& text, QList<core::SiteSignRecord>& out);
    // A rule file's text, read by the one decision of what bytes mean (core::CharsetDecision: the byte-order mark,
    // the answer's header charset, the XML declaration, else UTF-8 when it reads throughout, else GB). Empty for a
    // file with a broken sequence in that reading, or one that declares an encoding unknown here; *notText is set
    // when the bytes are no text at all (a picture, compressed or binary bytes: core::CharsetDecision).
    static QString DecodeRuleFile(const QByteArray& bytes, const QString& headerCharset = QString(),
                                  bool* notText = nullptr);
    static QString ReadRuleFile(const QString& path, bool* notText = nullptr);
    // The document of every row (or only the selected rows); rows without a name are left out by the writer.
    QString exportText(bool onlySelected) const;
    bool hasSelection() const;

    static CompareValues compareValues(const core::SiteSignRecord& r);
    static void setCompareValues(core::SiteSignRecord& r, const CompareValues& v);

    // Editor: the name and address check. On success `url` is the address to store (trimmed, "/" appended).
    struct Check
    {
        bool ok = false;
        QString message;
        bool focusUrl = false;
    };
    Check checkInput(const QString& name, QString& url, bool isAdd, int editRow) const;
    // Editor: writes an accepted rule into a new row or the edited one; name and address trimmed, markers as typed.
    void writeRow(bool isAdd, int editRow, core::SiteSignRecord rule);

    // OK of the manager: the rows become the program-wide rule sets and sitesign.xml (deleted for an empty list).
    // False, with nothing written, when the file could not be read and the user does not confirm replacing it.
    bool SaveListToSiteSigns(core::ProgramContext& ctx) const;
    // Copies the markers of the rule of each novel's site into the novel (only "http://" + host + "/" is looked up).
    static void ReapplyToNovels(core::ProgramContext& ctx);
};

} // namespace sites
