// The renderer's count of live GL objects, judged against the driver's own
// view of which names exist: a creation or deletion made past the count
// would make a long run's figures lie, in either direction.

#include "GlFixture.h"

#include "engine/render/GlObjectCount.h"

#include <GLES3/gl3.h>

#include <array>

using namespace engine;
using namespace gltest;

namespace {

// Names the driver holds of each kind, found by asking it about every name
// up to a bound far past what one renderer makes. Shaders are left out: GL
// keeps a deleted shader alive while a program holds it, and the renderer
// deletes its shaders as soon as they are linked. GL also keeps a deleted
// program while it is current and a buffer while a vertex array holds it,
// so the bindings are cleared before each look.
struct DriverView {
    std::array<std::int64_t, kGlObjectKinds> live{};
};

DriverView AskDriver()
{
    glUseProgram(0);
    glBindVertexArray(0);
    DriverView v;
    const auto count = [&v](GlObjectKind kind, GLboolean (*is)(GLuint)) {
        std::int64_t n = 0;
        for (GLuint name = 1; name < (1u << 16); ++name) n += is(name) == GL_TRUE;
        v.live[static_cast<int>(kind)] = n;
    };
    count(GlObjectKind::Texture, glIsTexture);
    count(GlObjectKind::Buffer, glIsBuffer);
    count(GlObjectKind::VertexArray, glIsVertexArray);
    count(GlObjectKind::Program, glIsProgram);
    count(GlObjectKind::Framebuffer, glIsFramebuffer);
    count(GlObjectKind::Renderbuffer, glIsRenderbuffer);
    count(GlObjectKind::Sampler, glIsSampler);
    return v;
}

Image Plain(std::uint8_t grey)
{
    Image img;
    img.name = "plain";
    img.width = 2;
    img.height = 2;
    img.pixels.assign(16, grey);
    return img;
}

} // namespace

class GlObjectCountTest : public GlTest {
protected:
    // Draws a lit box and two pictures, so meshes, textures and the UI's
    // buffers all exist.
    void DrawScene()
    {
        ui.quads = {Quad(0, 0, kWidth / 2.0f, kHeight, Color::White(), &left),
                    Quad(kWidth / 2.0f, 0, kWidth / 2.0f, kHeight, Color::White(), &right)};
        Draw();
    }

    Image left = Plain(40);
    Image right = Plain(200);
};

TEST_F(GlObjectCountTest, CountsWhatTheDriverHoldsStaysFlatOverFramesAndReturnsWhenTheRendererGoes)
{
    renderer.reset();
    const GlObjectCounts countBefore = LiveGlObjects();
    const DriverView driverBefore = AskDriver();

    renderer = std::make_unique<GlRenderer>();
    AddCamera();
    AddBox({0, 0, 10}, {1, 0, 0, 1});
    DrawScene();
    const GlObjectCounts countDrawn = LiveGlObjects();
    const DriverView driverDrawn = AskDriver();
    EXPECT_GT(countDrawn[GlObjectKind::Texture] - countBefore[GlObjectKind::Texture], 0);
    EXPECT_GT(countDrawn[GlObjectKind::Program] - countBefore[GlObjectKind::Program], 0);
    // A buffer, framebuffer or renderbuffer name becomes an object only at
    // its first bind, which some (a pass this scene does not use, the kept
    // UI's target) have not had yet: those kinds are judged when the
    // renderer goes.
    for (const GlObjectKind kind : {GlObjectKind::Texture, GlObjectKind::VertexArray, GlObjectKind::Program, GlObjectKind::Sampler}) {
        const int i = static_cast<int>(kind);
        EXPECT_EQ(countDrawn[kind] - countBefore[kind], driverDrawn.live[i] - driverBefore.live[i]) << GlObjectKindName(kind);
    }
    EXPECT_EQ(countDrawn[GlObjectKind::Shader], countBefore[GlObjectKind::Shader]) << "shaders are deleted once linked";

    // The same frame again and again holds the same objects.
    for (int frame = 0; frame < 30; ++frame) DrawScene();
    EXPECT_EQ(LiveGlObjects().live, countDrawn.live);
    EXPECT_GT(LiveGlObjects()[GlObjectKind::Framebuffer] - countBefore[GlObjectKind::Framebuffer], 0);

    EXPECT_EQ(renderer->Stats().glErrors, 0);
    renderer.reset();
    EXPECT_EQ(LiveGlObjects().live, countBefore.live);
    const DriverView driverAfter = AskDriver();
    EXPECT_EQ(driverAfter.live, driverBefore.live);
    renderer = std::make_unique<GlRenderer>();
}
