#include "app/graphicsbackend.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace app {

bool GraphicsBackend::isEmulatedRenderer(const QByteArray& glRenderer)
{
    const QByteArray name = glRenderer.toLower();
    for (const char* emulated : {"llvmpipe", "softpipe", "software rasterizer", "swiftshader", "swr", "lavapipe"})
        if (name.contains(emulated))
            return true;
    return false;
}

bool GraphicsBackend::chooseForThisDisplay()
{
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        return false;
    QOffscreenSurface surface;
    surface.create();
    // The context the application made for the web engine to share (AA_ShareOpenGLContexts) answers as well as one
    // made for the question, which costs a start some ten milliseconds more.
    QOpenGLContext own;
    QOpenGLContext* context = QOpenGLContext::globalShareContext();
    if (!context && own.create())
        context = &own;
    QByteArray renderer;
    if (context && context->makeCurrent(&surface)) {
        if (const GLubyte* name = context->functions()->glGetString(GL_RENDERER))
            renderer = QByteArray(reinterpret_cast<const char*>(name));
        context->doneCurrent();
    }
    // No OpenGL at all: the software scene graph is the only one that can draw.
    if (!renderer.isEmpty() && !isEmulatedRenderer(renderer))
        return false;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return true;
}

} // namespace app
