// The page templates of stored pages: the shipped ones in the model folder, a user style's in usermodel/<style>/,
// and the built-in ones that stand in when a template is missing or lacks its placeholders.
#pragma once

#include <QString>

namespace core {
class ProgramContext;
}

namespace download {

class PageTemplates
{
public:
    // A template file's text, read by what it declares as a stored page is (core::ReadPageFile): its byte-order
    // mark, else the charset its meta element names unless that plainly lies, else UTF-8 where its bytes are UTF-8
    // throughout, else GBK. Empty when missing or unreadable. A template saved as UTF-8 by another editor reads as
    // it was written, whatever it declares.
    static QString readTemplateFile(const QString& path);
    // Writes a template in the form readTemplateFile reads it back in: UTF-8 when it declares UTF-8, else GBK (the
    // characters GBK lacks as &#NNNN;), its declaration as it stands. False (reason in *error) when nothing was
    // written.
    static bool writeTemplateFile(const QString& text, const QString& path, QString* error = nullptr);

    // The whole text of a file of the model folder (readTemplateFile); empty when missing or unreadable.
    // The name is matched without regard to letter case (vbArticle1.htm and vbarticle1.htm are one file).
    static QString ReadModelTemplate(const QString& fileName);
    // The same for a template the user may have saved a copy of (a system style's chapter template): the user's copy
    // in the data folder's model/ when there is one, else the installation's. The installation's files are read,
    // never written: a user's edit goes to the data folder, for that user and that data folder alone.
    static QString ReadModelTemplate(const core::ProgramContext& ctx, const QString& fileName);
    // The file ReadModelTemplate(ctx, fileName) reads: the user's copy when there is one, else the installation's.
    static QString modelTemplatePath(const core::ProgramContext& ctx, const QString& fileName);
    // Where the user's copies of the shipped templates (and the template editor's preview of them) live.
    static QString userModelFolder(const core::ProgramContext& ctx);

    // The chapter template stored pages are written from: `ArticleTemplate` of the context, or the built-in one
    // when the writers could not read their pages back from it (chapterTemplateFault): a chapter is never written
    // without its text or without the marks that bound it.
    static QString chapterTemplate(const core::ProgramContext& ctx);

    // The file of the active style's chapter template: the system style's model file as the user has it, or the
    // user style's chaptermodel.htm; empty for a style that has no folder (any more).
    static QString activeChapterTemplatePath(const core::ProgramContext& ctx);
    // Reads the active style's chapter template into ArticleTemplate, wherever the program loads it (start-up, after
    // the template editor or the options changed it). One the writers cannot read back is not used: the built-in
    // template takes its place, and the words for the user (naming the style, the file and what it lacks) are
    // returned the first time that template is refused for that fault, empty otherwise. A style without a template
    // file leaves ArticleTemplate as it was.
    static QString LoadArticleTemplate(core::ProgramContext& ctx);
    // LoadArticleTemplate, telling the user at once (after the template editor or the options closed).
    static void ReloadArticleTemplate(core::ProgramContext& ctx);
    // The words LoadArticleTemplate returns for a refused template.
    static QString refusalText(const QString& style, const QString& path, const QString& fault);

    // Every chapter template the program knows of: the active one, the user styles' and the system styles' (the
    // user's copies and the installation's, whether or not the writers could use them) and the built-in one. A
    // page an older version wrote from one of them without the body markers is read back by it.
    static QStringList knownChapterTemplates(const core::ProgramContext& ctx);

    // The contents-page template of the active style (`ArticleStyle`): vbarticlelist.htm for the three built-in
    // styles, usermodel/<style>/listmodel.htm for a user style when present, else vbarticlelist.htm, also for a
    // style the program does not know. A template that is empty or lacks "[[Content]]" gives the
    // built-in list template.
    static QString listTemplate(const core::ProgramContext& ctx);

    // Why stored pages cannot be written from this chapter template, in the user's words; empty when they can. A
    // page is read back by its style marker and the text between its body markers, so the template holds the marker
    // and "<!--BookContent Start-->[[Content]]<!--BookContent End-->" once, with nothing else between the markers,
    // each marker a comment as a browser parses the template (not text of a title, a textarea or a script, not part
    // of another comment or of an attribute).
    static QString chapterTemplateFault(const QString& text);

    // The built-in templates, with the same placeholders and markers as the shipped ones.
    static QString builtInChapterTemplate();
    static QString builtInListTemplate();
    // Puts the novel's author (as markup already escaped) in place of "[[author]]"; a novel without one shows no
    // "作者：" before an empty place: the label that stands right before the placeholder goes with it.
    static void fillAuthor(QString& text, const QString& authorMarkup);

    // True for the names of the three built-in reading styles.
    static bool isBuiltInStyle(const QString& style);

    // Copies the shipped files that stored pages link to (model/chm/*: style sheet, reading script, bookmark
    // picture) into <data>/chm/ where they are missing, so pages of a new data folder look right. Returns false
    // when a copy failed.
    static bool InstallPageFiles(const core::ProgramContext& ctx);
    // Brings the style sheet and reading script of the folder to the forms that declare how they read (see
    // core::WriteStyleSheet and core::WriteAsciiScript), keeping their text. InstallPageFiles runs it.
    static bool upgradePageFiles(const QString& chmFolder);
};

} // namespace download
