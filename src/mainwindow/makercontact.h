// The maker's contact data that the about box, the mail command and the news command use.
#pragma once

#include <QString>

namespace mainwindow {

struct MakerContact
{
    static QString ContactEmail() { return QStringLiteral("pelvora@example.org"); }
    static QString homePage() { return QStringLiteral("https://pelvora.example.org/"); }
    static QString newsPage() { return QStringLiteral("https://pelvora.example.org/news.html"); }
    static QString makerName() { return QStringLiteral("Pelvora 开发组"); }
};

} // namespace mainwindow
