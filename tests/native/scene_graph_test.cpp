/*
 * Checks that renderer names reported by OpenGL are sorted into CPU rasterisers and real or
 * virtual GPUs, with an unknown, empty name counted as not software.
 */
#include "shell/scene_graph.h"

#include <gtest/gtest.h>

using glintdeck::isSoftwareRasteriser;

TEST(SceneGraph, TellsCpuRasterisersFromGpus) {
    struct Case {
        const char* renderer;
        bool software;
    };
    // The AMD row contains "LLVM" just as llvmpipe does, so that word alone must not mark a
    // renderer as software.
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Google SwiftShader", true},
        {"Software Rasterizer", true},
        {"GDI Generic", true},
        {"Mesa X11 swrast", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"virgl", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isSoftwareRasteriser(QString::fromLatin1(c.renderer)), c.software) << c.renderer;
}
