// Whole-file reading and writing and the small file-system routines every area shares. "ANSI" text files are GBK,
// "Unicode" ones UTF-16LE with the byte-order mark FF FE. Every write goes to a temporary file that is renamed into
// place, so a failed write leaves the old file as it was, and reports the failure.
#pragma once

#include "core/text/charset.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace core {

// The whole file as GBK text; "" for a missing, empty or unreadable file. No line-end conversion.
QString ReadTextFile(const QString& path);
// The whole file as UTF-16LE text without its byte-order mark; "" for a missing, empty or unreadable file.
QString ReadTextFileUnicode(const QString& path);
// True when the file exists, is not empty and begins with FF FE.
bool IsUnicodeFile(const QString& path);

// Creates or replaces the file with the text in GBK. Characters GBK lacks become "&#NNNN;" in .htm/.html/.xml files
// (the page or document still shows them) and "?" elsewhere, where a no-break space is written as a space. False
// (reason in *error) when nothing was written.
bool WriteTextFile(const QString& text, const QString& path, QString* error = nullptr);
bool WriteTextFile(const QString& text, const QString& path, charset::Unencodable mode, QString* error = nullptr);
// The charset a page declares in its head (`charset=` of a meta element, read as a browser's prescan reads the head:
// none in a comment or an attribute value), "" when it names none.
QString DeclaredPageCharset(const QString& html);
// Creates or replaces a page in the charset it declares, characters that charset lacks as "&#NNNN;", so a browser
// reads it as written (one declaring UTF-16 as UTF-16 LE with its mark); a page that declares no charset (or one
// unknown here) is written as UTF-8 with its BOM.
bool WriteHtmlPage(const QString& html, const QString& path, QString* error = nullptr);
// How a stored page is encoded, as the one decision (CharsetDecision::readDocument) reads it: by its byte-order mark
// (UTF-16LE, as pages under the big5 setting are written, or UTF-8), else by the charset it declares unless the
// declaration plainly lies, else UTF-8 when its bytes read as UTF-8 throughout, else GBK (GB18030). A page read as UTF-8
// without a mark is Utf8; any other reading (GB, or a foreign page in Big5) is written back as GBK. A page written
// back in the form it was read in keeps its bytes wherever its text is unchanged.
enum class PageForm { Gbk, Utf16Le, Utf8, Utf8Bom };
PageForm PageFormOf(const QByteArray& bytes);
// The form a page's text is written in when it was stored in `stored`: a byte-order mark is kept (a browser goes by
// it, whatever the page declares), any other page follows what its text declares (UTF-8, else GBK), and one that
// declares nothing keeps its form.
PageForm PageFormFor(const QString& text, PageForm stored);
QString DecodePage(const QByteArray& bytes, PageForm* form = nullptr);
// The page's text in its form; "" for a missing, empty or unreadable file (then *form is Gbk).
QString ReadPageFile(const QString& path, PageForm* form = nullptr);
// The text in the form; in GBK the characters it lacks become "&#NNNN;". A page declares the form it is written in:
// a charset its meta elements name that is not the form's (PageDeclaringForm) is made to name it.
QByteArray EncodePage(const QString& text, PageForm form);
// The text in the form, its declarations as they stand.
QByteArray EncodePageAsIs(const QString& text, PageForm form);
// The page with every charset its head's meta elements name (those a browser's prescan reads) made to name the
// form: "gb2312" for GBK (the GB family stays as spelt), "utf-8" for UTF-8, "utf-16" for UTF-16 (big5 stays: the
// program's traditional pages are UTF-16 declared big5). A page that declares nothing stays so.
QString PageDeclaringForm(const QString& text, PageForm form);
bool WritePageFile(const QString& text, const QString& path, PageForm form, QString* error = nullptr);
// A stored page as a command that rewrites or removes it needs it: whether it is there, its text and form as the
// page reader reads them, and its bytes (to put back exactly when a later step fails).
struct StoredPage
{
    bool exists = false;
    QString text;
    PageForm form = PageForm::Gbk;
    QByteArray bytes;
};
// Reads the page through the page reader. False (reason in *error) when the file exists but cannot be read, which a
// command must never take for an empty page; a missing file gives true with `exists` false.
bool ReadStoredPage(const QString& path, StoredPage& page, QString* error = nullptr);
// A style sheet of the program's pages: `@charset "UTF-8";` first, then the sheet in UTF-8 (a byte-order mark or
// declaration it had goes). Without a declaration a browser reads a sheet in the referring page's encoding, and
// pages are GBK, UTF-8 or UTF-16.
QByteArray StyleSheetBytes(const QString& css);
bool WriteStyleSheet(const QString& css, const QString& path, QString* error = nullptr);
// A script of the program's pages in plain ASCII, every other character as a \uXXXX escape (a pair beyond the
// basic plane), which reads the same in strings, names and comments whatever encoding a page reads it in.
QByteArray AsciiScriptBytes(const QString& script);
bool WriteAsciiScript(const QString& script, const QString& path, QString* error = nullptr);
// Creates or replaces the file with the text in UTF-16LE with its byte-order mark.
bool WriteTextFileUnicode(const QString& text, const QString& path, QString* error = nullptr);
// Writes bytes through a temporary file renamed into place (the folder must exist).
bool WriteFileAtomically(const QByteArray& bytes, const QString& path, QString* error = nullptr);
// The same for a file just read, whose mode (st_mode) the reader has from its open file: the bytes go into a
// temporary file beside it, which takes that mode and is renamed over it, in five calls of the kernel (the general
// write asks the file's state and permissions again through several more). A folder of thousands of pages rewritten
// in one run pays that per page.
bool RewriteFileAtomically(const QByteArray& bytes, const QString& path, unsigned mode, QString* error = nullptr);
// The same for a file made piece by piece (a long novel's contents page, without its megabytes in memory at once):
// `write` hands each piece to `put`, which returns false once a write failed, and returns false itself to give up.
using PutBytes = std::function<bool(QByteArrayView piece)>;
bool WriteFileAtomicallyInPieces(const std::function<bool(const PutBytes& put)>& write, const QString& path,
                                 QString* error = nullptr);
// WriteFileAtomically for fetched bytes (pictures, covers): empty bytes write nothing. False (with the reason in
// *error, a full disk named as such) when the file could not be written; an existing file is then left as it was.
bool SaveBytesToFile(const QByteArray& bytes, const QString& path, QString* error = nullptr);
// Removes the temporary files WriteFileAtomically leaves when the program is killed mid-write, in the folder and
// its subfolders: each name carries its writer's process number, so those of another process go however young
// they are; this process's own, and those of names without a number, only when last written before `before` (all
// when it is invalid). Only for the data folder, from the program that holds it, while no other instance can be
// writing. A set `stop` ends the walk early.
void RemoveStaleTemporaryFiles(const QString& folder, const QDateTime& before = {},
                               const std::atomic<bool>* stop = nullptr);

bool FileExists(const QString& path);   // a file, not a folder
bool FolderExists(const QString& path); // a folder
// Deletes the file when it exists (a read-only file is left alone). True when it is gone.
bool DeleteFileIfExists(const QString& path);
// Deletes the folder and everything in it when it exists. True when it is gone.
bool DeleteFolderIfExists(const QString& path);
// Creates the folder when missing (its parent must exist). False (reason in *error) when it cannot be had.
bool EnsureFolder(const QString& path, QString* error = nullptr);
// Moves or renames a file; an existing destination is never replaced (then nothing happens and false is returned).
bool MoveFile(const QString& source, const QString& destination);
// Moves or renames a folder when the source exists; false when it existed and could not be moved.
bool MoveFolderIfExists(const QString& source, const QString& destination);
bool MoveFolderIfExists2(const QString& source, const QString& destination);

// The path without its last component and the separators before it ("\" and "/" both count).
QString ParentFolderName(const QString& path);

// The path as it exists on disk when only the letter case of its last component differs (the program spells some
// files two ways, such as List.htm/list.htm and bookmark.xml/Bookmark.xml); the path unchanged otherwise.
QString ResolveFileNameCase(const QString& path);

// Lists the bare names of the folder's files whose extension is one of the comma-separated, lower-case entries
// (or every file for "*.*"), sorted without regard to case. True when at least one was listed; otherwise false
// and `names` untouched.
bool ListFiles(const QString& folder, const QString& extensions, QStringList& names);
// As ListFiles, taking the files whose name contains the text (letter case ignored).
bool ListFilesContaining(const QString& folder, const QString& text, QStringList& names);
// The folder's subfolders, sorted; false for a missing folder or one without subfolders. The filter is "*.*".
bool ListSubFolders(const QString& folder, const QString& filter, QStringList& names);

// Reads the whole file. "%20" in the path becomes a space (and the caller's path takes the change). A missing file
// changes nothing and gives false; an empty one sets length 0 and leaves bytes alone.
bool ReadFileBytes(QString& path, qint64& length, QByteArray& bytes);
// The file's length in bytes, -1 when it cannot be read.
qint64 FileLength(const QString& path);

// "bmp", "gif", "jpg" (FF D8 FF E0 only) or "" by the first bytes; "" for fewer than five bytes.
QString ImageTypeOfBytes(const QByteArray& bytes);

} // namespace core
