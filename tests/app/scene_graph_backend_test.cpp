// The choice of Qt Quick's backend: which GL renderer names count as
// software ones, and the probe's answer on this test's display (Xvfb, whose
// OpenGL is Mesa's software rasteriser).
#include "app/scene_graph_backend.h"

#include <gtest/gtest.h>

using namespace quorvel;

TEST(SceneGraphBackend, SoftwareRenderersAreTheOnlyOnesNamedSoftware)
{
    const struct {
        const char *renderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa DRI swrast", true},
        {"D3D12 (Microsoft Basic Render Driver)", true},
        // Hardware, some of it built with LLVM too: never software.
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce GTX 1650/PCIe/SSE2", false},
        {"virgl (Intel(R) Iris(R) Xe Graphics)", false},
        {"SVGA3D; build: RELEASE;  LLVM;", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isSoftwareGlRenderer(QString::fromUtf8(c.renderer)), c.software) << c.renderer;
}

TEST(SceneGraphBackend, ProbeNamesThisDisplaysSoftwareRenderer)
{
    qunsetenv("QT_QPA_PLATFORM");
    qunsetenv("QT_QUICK_BACKEND");
    qunsetenv("QSG_RHI_BACKEND");
    GlRendererProbe probe = GlRendererProbe::start();
    ASSERT_TRUE(probe.started());
    const QString renderer = probe.renderer(30000);
    ASSERT_FALSE(renderer.isEmpty()) << "no GL renderer on this display";
    EXPECT_TRUE(isSoftwareGlRenderer(renderer)) << renderer.toStdString();
    EXPECT_FALSE(probe.started());
}

TEST(SceneGraphBackend, NotProbedWhenThePersonChoseTheBackend)
{
    qputenv("QT_QUICK_BACKEND", "software");
    GlRendererProbe probe = GlRendererProbe::start();
    EXPECT_FALSE(probe.started());
    EXPECT_TRUE(probe.renderer().isEmpty());
    const SceneGraphChoice choice = chooseSceneGraphBackend(probe);
    EXPECT_FALSE(choice.software);
    EXPECT_TRUE(sceneGraphLogLine(choice).startsWith("Scene graph: default backend, not probed"));
    qunsetenv("QT_QUICK_BACKEND");
}
