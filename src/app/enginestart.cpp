/*
 * Loads about:blank into a page of the default profile and owns that page until destroyed.
 */
#include "app/enginestart.h"

#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace app {

EngineStart::EngineStart() : page_(std::make_unique<QWebEnginePage>(QWebEngineProfile::defaultProfile()))
{
    page_->load(QUrl(QStringLiteral("about:blank")));
}

EngineStart::~EngineStart() = default;

} // namespace app
