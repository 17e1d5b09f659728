#pragma once

#include <QByteArrayView>

/**
 * @brief Picks the scene graph's back end for this machine before the first window exists.
 *
 * Where OpenGL is only a rasteriser running on the processor (Mesa's llvmpipe in a virtual
 * machine, a remote desktop or Xvfb), Qt Quick's OpenGL back end redraws the whole window for
 * every frame of an animation, on the processor. The software back end redraws only what moved,
 * at a fraction of the cost and memory, and is chosen there; where OpenGL cannot be had at all,
 * it still shows the window. A real GPU keeps Qt's own choice, as does a user who set
 * QT_QUICK_BACKEND or QSG_RHI_BACKEND.
 */
namespace SceneGraphBackend {

/** The OpenGL renderer's name (GL_RENDERER) is one of the known rasterisers on the processor. */
bool isProcessorRasteriser(QByteArrayView renderer);

/**
 * Chooses the software back end where OpenGL would run on the processor; needs the application
 * object. Tells whether frames are drawn by the processor.
 */
bool chooseForThisMachine();

} // namespace SceneGraphBackend
