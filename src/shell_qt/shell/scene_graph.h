#pragma once

#include <QString>

namespace glintdeck {

// True when an OpenGL renderer string names an implementation that rasterises on the CPU
// (Mesa's llvmpipe and softpipe, SwiftShader, and the like).
bool isSoftwareRasteriser(const QString& glRenderer);

// How the web views' frames reach the screen. Without a GPU, Qt's OpenGL scene graph runs on
// the CPU rasteriser and costs several times what the overlay itself does: every changed frame
// is uploaded, composited and read back at full screen size. There the software scene graph is
// chosen; with a real GPU the OpenGL path stays. A QT_QUICK_BACKEND or QSG_RHI_BACKEND the user
// set is left to decide.
//
// Call after the QApplication exists and before the first web view.
void chooseSceneGraph();

} // namespace glintdeck
