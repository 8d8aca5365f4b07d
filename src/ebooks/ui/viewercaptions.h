// The captions of the book viewer's commands that the help window shows as buttons and 电子书面板设置 turns on and
// off, each with the one key it has in every window (the reading pane's popup too): 后退 E, since 上一步 beside it in
// the settings keeps the B it has in every other window; 前进 F; 主页 H, which the settings' 隐藏 would take first.
#pragma once

#include <QString>

namespace ebooks {

struct ViewerCaptions
{
    static QString back() { return QStringLiteral("后退(&E)"); }
    static QString forward() { return QStringLiteral("前进(&F)"); }
    static QString home() { return QStringLiteral("主页(&H)"); }
};

} // namespace ebooks
