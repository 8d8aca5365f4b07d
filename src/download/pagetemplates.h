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
    // The whole text of a file of the model folder, read as ANSI (GBK); empty when missing or unreadable.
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
    // when that is empty or lacks "[[Content]]" (a chapter is never written without its text).
    static QString chapterTemplate(const core::ProgramContext& ctx);

    // The contents-page template of the active style (`ArticleStyle`): vbarticlelist.htm for the three built-in
    // styles, usermodel/<style>/listmodel.htm for a user style when present, else vbarticlelist.htm, also for a
    // style the program does not know. A template that is empty or lacks "[[Content]]" gives the
    // built-in list template.
    static QString listTemplate(const core::ProgramContext& ctx);

    // Why stored pages cannot be written from this chapter template, in the user's words; empty when they can. A
    // page is read back by its style marker and the text between its body markers, so the template holds the marker
    // and "<!--BookContent Start-->[[Content]]<!--BookContent End-->" once, with nothing else between the markers.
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
