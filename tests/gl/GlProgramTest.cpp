// A program that does not build says which part failed and why, and leaves
// no GL object behind; one that builds links and runs.

#include "GlFixture.h"

#include "engine/render/GlObjectCount.h"
#include "engine/render/GlProgram.h"
#include "engine/render/Renderer.h"

#include <string>

using namespace engine;
using namespace gltest;

namespace {

constexpr const char* kVertex = "#version 300 es\nin vec4 p;\nout vec2 v;\nvoid main() { v = p.xy; gl_Position = p; }\n";
constexpr const char* kFragment =
    "#version 300 es\nprecision mediump float;\nin vec2 v;\nout vec4 c;\nvoid main() { c = vec4(v, 0.0, 1.0); }\n";

} // namespace

TEST_F(GlTest, AProgramThatDoesNotBuildNamesItsFaultAndLeavesNothing)
{
    struct Case {
        const char* what;
        const char* vertex;
        const char* fragment;
        std::string expected; // "" when it builds
    };
    const Case cases[] = {
        {"both build", kVertex, kFragment, ""},
        {"vertex broken", "#version 300 es\nvoid main() { gl_Position = nope; }\n", kFragment,
         "vertex shader of 'probe' does not compile: "},
        {"fragment broken", kVertex, "#version 300 es\nprecision mediump float;\nout vec4 c;\nvoid main() { c = 1; }\n",
         "fragment shader of 'probe' does not compile: "},
        // Each compiles alone; the fragment shader reads a varying the vertex shader never writes.
        {"they do not fit", kVertex,
         "#version 300 es\nprecision mediump float;\nin vec3 w;\nout vec4 c;\nvoid main() { c = vec4(w, 1.0); }\n",
         "program 'probe' does not link: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GlObjectCounts before = LiveGlObjects();
        try {
            const GlProgram program("probe", c.vertex, c.fragment);
            EXPECT_EQ(c.expected, "");
            EXPECT_NE(program.Id(), 0u);
            EXPECT_EQ(LiveGlObjects()[GlObjectKind::Program], before[GlObjectKind::Program] + 1);
        } catch (const RenderError& e) {
            EXPECT_NE(c.expected, "");
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
        EXPECT_EQ(LiveGlObjects().live, before.live);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}
