// The checks the add-novel dialog runs before it saves: name and address, the local-path rule, the numbered name
// of a nameless novel, and turning a page title or a handed-in text into a name and an address.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace core {
class ProgramContext;
struct SiteRecord;
} // namespace core

namespace library {

class NovelInput
{
public:
    enum class Outcome {
        Save,         // OK may save (the name may have been filled in)
        Refused,      // a message was shown; the dialog stays open
        SearchByName, // a name without an address: search the sites for it instead
    };
    enum class Field { Name, Address };
    struct Check
    {
        Outcome outcome = Outcome::Save;
        QString message; // the refusal to show (exclamation icon)
        Field focus = Field::Name;
        QString name; // the name to save: the typed one trimmed, or the next "新小说" number
    };

    explicit NovelInput(core::ProgramContext& ctx) : ctx_(ctx) {}

    // CheckInput: typedUrl as typed (a local path is recognised before trimming). editedId: the novel being edited
    // (empty when adding).
    Check check(bool isAdd, const QString& typedName, const QString& typedUrl, const QString& editedId = QString());
    // CheckNovelName for a trimmed name: the refusal, or the empty text.
    QString nameProblem(const QString& name, const QString& editedId = QString());
    // GetNewNovelName: prefix + (largest number already used after the prefix + 1).
    QString newNovelName(const QString& prefix = QStringLiteral("新小说"));

    // A name that can serve as a file name: no separators, no characters a file name or the program's pages cannot
    // hold, not "." or "..", not too long for a file name.
    static bool isUsableName(const QString& name);
    static bool isTooLong(const QString& name);
    // An absolute path beginning "/" or a file: address, as typed.
    static bool isLocalPath(const QString& typedUrl);
    // An http or https address with a host, well formed.
    static bool isWebAddress(const QString& url);
    // CleanPageTitle.
    static QString cleanPageTitle(const QString& title);
    // A handed-in text "address||page title": the address and the name taken from the title; both empty unless the
    // text begins (after blanks) with "http:" or "https:".
    static void parseHandOff(const QString& text, QString& address, QString& name);
    // The site address of a typed address ("http://host/", keeping https), or empty when it names no host.
    static QString siteAddressOf(const QString& typedUrl);
    // The name of a rule stored for a site address from the dialog: the name the site table gives the site, else its
    // host ("www." dropped), as a reader names a site; the address itself only when it has no host.
    static QString ruleNameFor(const QString& site, const QList<core::SiteRecord>& sites);

    static QString bothEmptyMessage() { return QStringLiteral("请输入小说名称或者目录页网址"); }
    static QString emptyNameMessage() { return QStringLiteral("小说名称不能为空"); }
    static QString badNameMessage() { return QStringLiteral("小说名称不能包含<>?:\"|*%#等特殊符号，请重新输入"); }
    static QString longNameMessage() { return QStringLiteral("小说名称太长，请重新输入"); }
    static QString duplicateNameMessage() { return QStringLiteral("已有同名的小说，请重新输入"); }
    static QString badAddressMessage() { return QStringLiteral("无效的目录页网址"); }

private:
    core::ProgramContext& ctx_;
};

} // namespace library
