// Where OpenGL is only emulated on the processor (no graphics driver, a virtual or remote display), every frame of
// a window that holds a web view is composed by that emulation, and a progress page or a status text that changes
// a few times a second keeps it busy. Qt's software scene graph, with the web engine's own software compositor,
// draws the same for a fraction of the work. A real graphics driver keeps OpenGL.
#pragma once

#include <QByteArray>

namespace app {

class GraphicsBackend
{
public:
    // Call after the application object exists and before the first web view. Leaves the choice alone when the
    // user made one (QT_QUICK_BACKEND). Returns true when software drawing was chosen.
    static bool chooseForThisDisplay();
    // True for the renderer names of Mesa's and others' processor-only OpenGL.
    static bool isEmulatedRenderer(const QByteArray& glRenderer);
};

} // namespace app
