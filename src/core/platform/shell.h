// Stands in for the shell's "open" verb: hands a file, folder or http(s) address to the desktop's default opener,
// with the program's messages when that fails.
#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace core {

class MessageSink;

// Opens a URL with the desktop's default program; true when it was handed over. The GUI installs
// QDesktopServices::openUrl; without one, xdg-open is started with the URL as its only argument.
using UrlOpener = std::function<bool(const QUrl&)>;

// Opens a file or folder path, a file: URL or an http/https address. Other schemes are refused. Failures show (with
// the exclamation icon): "文件没有找到" for a missing file, "路径没有找到" for a missing folder, "该文件被拒绝访问"
// for a file the user may not read, "无效的文件连接" for anything else. Returns true when it was handed over.
bool ShellOpen(const QString& target, MessageSink* sink, const UrlOpener& opener = {});

} // namespace core
