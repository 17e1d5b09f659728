#include "SceneGraphBackend.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtGlobal>

#include <array>

namespace {

/** What GL_RENDERER says on the processor: Mesa's rasterisers and Windows' own fallbacks. */
constexpr std::array processorRasterisers{"llvmpipe", "softpipe", "swrast", "software rasterizer", "gdi generic",
                                          "basic render driver"};

/**
 * A GPU the system's OpenGL could drive: a DRM device, or NVIDIA's own. Without one, OpenGL can
 * only rasterise on the processor, and loading it just to ask would cost tens of megabytes.
 */
bool hasGpuDevice()
{
    return !QDir(QStringLiteral("/dev/dri")).entryList({QStringLiteral("renderD*"), QStringLiteral("card*")}, QDir::System).isEmpty()
        || QFile::exists(QStringLiteral("/dev/nvidia0"));
}

/** GL_RENDERER of a throwaway context, or nothing when no OpenGL context can be made current. */
QByteArray openGlRenderer()
{
    QOpenGLContext context;
    QOffscreenSurface surface;
    surface.create();
    if (!context.create() || !context.makeCurrent(&surface))
        return {};
    const auto *name = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    QByteArray renderer(name ? name : "");
    context.doneCurrent();
    return renderer;
}

} // namespace

namespace SceneGraphBackend {

bool isProcessorRasteriser(QByteArrayView renderer)
{
    const QByteArray lowered = renderer.toByteArray().toLower();
    for (const char *name : processorRasterisers)
        if (lowered.contains(name))
            return true;
    return false;
}

bool chooseForThisMachine()
{
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        return QQuickWindow::graphicsApi() == QSGRendererInterface::Software;
    // Elsewhere Qt Quick draws with Direct3D or Metal, which fall back on their own.
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("xcb") && !platform.startsWith(QLatin1String("wayland")))
        return false;
    // With a GPU device, asking loads the driver the window would load anyway. A display without
    // direct rendering (Xvfb, a VNC server) still answers with a rasteriser; no answer at all
    // means no OpenGL.
    const auto onProcessor = [] {
        const QByteArray renderer = openGlRenderer();
        return renderer.isEmpty() || isProcessorRasteriser(renderer);
    };
    if (hasGpuDevice() && !onProcessor())
        return false;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return true;
}

} // namespace SceneGraphBackend
