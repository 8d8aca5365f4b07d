// The texts the help compiler reads: the project (.hhp) with the viewer's window definition, the contents (.hhc) and
// index (.hhk) frames with their entries, and the pieces every compiled e-book shares: the neighbour links of a
// chapter page and the start page that frames the e-book's first page. Pure functions of their arguments and the
// settings; every line ends with CR LF.
#pragma once

#include <QString>
#include <QStringList>

namespace core {
struct Settings;
}

namespace ebooks::chmproject {

// The window definition line of a novel's e-book ("Main=..."): tabs, buttons, pane style from the Chm settings.
QString WindowLine(const core::Settings& s);
// The window definition line of a collection: no contents or index, a fixed set of buttons.
QString CollectionWindowLine(const core::Settings& s);

// The project of a novel's e-book, with "[[chmFileName]]", "[[TopicFileName]]" and "[[Title]]" left for the caller.
// files: the [Files] lines, relative to the project's folder.
QString BuildHhpText(const core::Settings& s, const QStringList& files);
// The project of a collection ("temp.chm", no contents and index); the same placeholders but "[[chmFileName]]".
QString BuildCollectionHhpText(const core::Settings& s, const QStringList& files);
// The contents frame with "[[hhcContent]]" and the index frame with "[[hhkContent]]".
QString BuildHhcText();
QString BuildHhkText();

// One contents entry. The name loses double quotes and CR LF pairs; values are escaped for their attribute.
QString HhcEntry(const QString& name, const QString& local, int noLocal, const QString& prefix);
// One contents entry in a list level of its own: kind 0 a complete one-item list (a child of the entry before it),
// kind 1 opens a level the caller closes.
QString HhcFolderEntry(const QString& name, const QString& local, int kind, int noLocal, const QString& prefix);
// One index entry.
QString HhkEntry(const QString& keyword, const QString& local, const QString& prefix);
// The text as an attribute value between double quotes.
QString AttributeValue(const QString& text);
// A cover page with "[[BookImg]]" filled by the picture; without one, the picture tag that names it (and a link
// holding nothing else) is left out, since an empty source shows a broken picture.
QString FillPicture(const QString& page, const QString& picture);

// A stored chapter page with its "Prior.htm" and "Next.htm" links turned into links to its neighbours in the
// e-book (List.htm before the first and after the last page). index lies within pageNames.
QString FixNavLinks(int index, const QStringList& pageNames, const QString& html);
// The start page: a frame filling the viewer with the target page.
QString RedirectPageText(const QString& target);

} // namespace ebooks::chmproject
