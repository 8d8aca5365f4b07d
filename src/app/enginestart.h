// The web engine starts its helper processes (its zygote, its graphics process, a renderer) when its first page is
// made and loads: made as soon as the program knows it is the one to run, they start beside the library's opening
// and the window's making, as they do in a bare window with a web view, and the pane's first page finds them up.
#pragma once

#include <memory>

class QWebEnginePage;

namespace app {

class EngineStart
{
public:
    // Makes a page of the default profile, never shown, and loads an empty document into it.
    EngineStart();
    ~EngineStart();
    EngineStart(const EngineStart&) = delete;
    EngineStart& operator=(const EngineStart&) = delete;

private:
    std::unique_ptr<QWebEnginePage> page_;
};

} // namespace app
