#include "engine/render/GlRenderer.h"

#include "engine/core/Log.h"
#include "engine/graphics/ImageIO.h"
#include "engine/render/Camera.h"
#include "engine/render/GlBackdropPass.h"
#include "engine/render/GlMeshCache.h"
#include "engine/render/GlMeshPrograms.h"
#include "engine/render/GlOutlinePass.h"
#include "engine/render/GlParticlePass.h"
#include "engine/render/GlRetainedUi.h"
#include "engine/render/GlTextureCache.h"
#include "engine/render/GlTrailPass.h"
#include "engine/render/GlUiPass.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/TrailRenderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

namespace engine {
namespace {

// GPU copies unused for this many frames are dropped (about ten seconds).
constexpr std::int64_t kMaxIdleFrames = 600;

// How often a frame asks the driver for its errors. In a browser
// glGetError is a round trip to the GPU process that waits until every
// call before it has been drawn: asked every frame, it kept the page's
// thread idle for most of a race frame on a software GPU. There, errors
// are asked for every few seconds (WebGL also reports each in the
// console); read-backs and start-up still check at once.
#if defined(__EMSCRIPTEN__)
constexpr std::int64_t kErrorCheckFrames = 300;
#else
constexpr std::int64_t kErrorCheckFrames = 1;
#endif

enum class DrawKind { Mesh, Particles, Trail };

struct Transparent {
    float depth = 0;
    DrawKind kind = DrawKind::Mesh;
    std::uint32_t index = 0;
};

// The upper 3x3 of the inverse transpose, column-major, for normals.
void NormalMatrix(const Mat4& world, float out[9])
{
    const Mat4 inv = world.Inverse();
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) out[c * 3 + r] = inv.m[r * 4 + c];
}

Vec3 Translation(const Mat4& m) { return {m.m[12], m.m[13], m.m[14]}; }

// True when the box, mapped by mvp, lies wholly beyond one side of the view
// volume. Conservative: a box that crosses a corner of the volume is kept.
bool OutsideView(const Mat4& mvp, Vec3 lo, Vec3 hi)
{
    const float* m = mvp.m;
    int outside[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i) {
        const float x = (i & 1) ? hi.x : lo.x, y = (i & 2) ? hi.y : lo.y, z = (i & 4) ? hi.z : lo.z;
        const float cx = m[0] * x + m[4] * y + m[8] * z + m[12];
        const float cy = m[1] * x + m[5] * y + m[9] * z + m[13];
        const float cz = m[2] * x + m[6] * y + m[10] * z + m[14];
        const float cw = m[3] * x + m[7] * y + m[11] * z + m[15];
        outside[0] += cx < -cw;
        outside[1] += cx > cw;
        outside[2] += cy < -cw;
        outside[3] += cy > cw;
        outside[4] += cz < -cw;
        outside[5] += cz > cw;
    }
    for (int n : outside)
        if (n == 8) return true;
    return false;
}

bool CoversAll(const ViewportRect& r) { return r.x <= 0 && r.y <= 0 && r.x + r.w >= 1 && r.y + r.h >= 1; }

const char* GlErrorName(GLenum e)
{
    switch (e) {
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
    default: return "GL error";
    }
}

} // namespace

struct GlRenderer::Impl {
    Impl();
    void RenderCamera(const RenderQueue::CameraItem& cam, int screenWidth, int screenHeight);
    // False when the mesh lies outside the view and was not drawn.
    bool DrawMesh(const RenderQueue::Item<MeshRenderer>& item, const Mat4& viewProjection);
    // The rims of the outlined meshes drawn so far, then the meshes again over them.
    void DrawOutlines(const Mat4& viewProjection);
    void ForgetBindings();
    void SetBlend(BlendMode mode);
    void CheckErrors();
    // The frame over a UI whose background hides the screen's cameras: only
    // what changed is drawn again (see GlRetainedUi).
    void RenderRetained(const UiDrawList& ui, int base, int width, int height);
    // The whole frame: every camera, then the whole UI.
    void RenderWhole(const UiDrawList& ui, int width, int height);

    GlMeshPrograms programs;
    GlTextureCache textures;
    GlMeshCache meshes;
    GlUiPass ui;
    GlParticlePass particles;
    GlTrailPass trails;
    GlBackdropPass backdrop;
    GlOutlinePass outlines;
    GlRetainedUi retained;
    UiDrawList redraw;
    RenderQueue queue;
    std::vector<Transparent> transparent;
    std::vector<std::uint32_t> outlined;
    std::vector<bool> trailVisible;
    // What was last bound for meshes, so a run of similar draws skips the
    // calls; forgotten whenever another pass may have changed the bindings.
    struct {
        GLuint vao = 0, texture = 0;
        int cull = -1;
    } bound;
    RenderStats stats;
    std::int64_t frame = 0;
    int lastWidth = 0, lastHeight = 0;
    bool keepFrames = true;
    bool warnedGlError = false;
};

GlRenderer::Impl::Impl()
{
    // The common case is built now, so a broken driver shows at start-up.
    programs.Use({});
    transparent.reserve(1024);
    redraw.quads.reserve(1024);
    outlined.reserve(16);
    trailVisible.reserve(64);
    // A picture from a file drawn both from the atlas and from its own
    // texture gets its pixels for the second upload from the first copy:
    // reading its file again would hold up the frame.
    textures.SetOtherCopy([this](const Image& image, std::vector<std::uint8_t>& out) { return ui.ReadBack(image, out); });
    ui.SetOtherCopy([this](const Image& image, std::vector<std::uint8_t>& out) { return textures.ReadBack(image, out); });
}

void GlRenderer::Impl::CheckErrors()
{
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
        ++stats.glErrors;
        if (!warnedGlError) {
            warnedGlError = true;
            log::Warn("GlRenderer::Render(): {} (0x{:04x}) in frame {}", GlErrorName(e), static_cast<unsigned>(e), frame);
        }
    }
}

void GlRenderer::Impl::ForgetBindings()
{
    programs.Forget();
    glActiveTexture(GL_TEXTURE0);
    bound.vao = bound.texture = 0;
    bound.cull = -1;
}

void GlRenderer::Impl::SetBlend(BlendMode mode)
{
    if (mode == BlendMode::Opaque) {
        glDisable(GL_BLEND);
        return;
    }
    // Shaders write premultiplied colour; additive output carries alpha 0.
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

bool GlRenderer::Impl::DrawMesh(const RenderQueue::Item<MeshRenderer>& item, const Mat4& viewProjection)
{
    const MeshRenderer& r = *item.component;
    const GlMeshCache::Gpu gpu = meshes.Get(*r.mesh);
    if (gpu.indexCount == 0) return true;
    const Mat4 mvp = viewProjection * item.world;
    // Off-screen floors of a long track would otherwise cost their vertices
    // and their setup on the main thread every frame.
    if (OutsideView(mvp, gpu.boundsMin, gpu.boundsMax)) {
        ++stats.culled;
        return false;
    }
    const Material& m = r.material;
    float normal[9];
    NormalMatrix(item.world, normal);
    programs.Use(GlMeshPrograms::For(m));
    programs.SetTransform(mvp, normal);
    programs.SetColor(m.color);
    programs.SetLit(m.lit);
    const GLuint texture = m.texture ? textures.Get(m.texture).id : 0;
    if (texture && bound.texture != texture) {
        bound.texture = texture;
        glBindTexture(GL_TEXTURE_2D, texture);
    }
    if (bound.cull != (m.doubleSided ? 0 : 1)) {
        bound.cull = m.doubleSided ? 0 : 1;
        if (bound.cull) glEnable(GL_CULL_FACE);
        else glDisable(GL_CULL_FACE);
    }
    if (bound.vao != gpu.vao) {
        bound.vao = gpu.vao;
        glBindVertexArray(gpu.vao);
    }
    glDrawElements(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_INT, nullptr);
    ++stats.drawCalls;
    ++stats.meshes;
    stats.triangles += gpu.indexCount / 3;
    return true;
}

void GlRenderer::Impl::DrawOutlines(const Mat4& viewProjection)
{
    if (outlined.empty()) return;
    // A grown copy of a mesh that is not convex (a cabin on a body) pokes
    // out in front of parts of it. So the rims are drawn after every opaque
    // mesh, without writing depth, and each mesh is drawn again on top: its
    // own depth is already in the buffer, so exactly its pixels come back.
    glDepthMask(GL_FALSE);
    for (std::uint32_t i : outlined) {
        const auto& item = queue.meshes[i];
        const Material& m = item.component->material;
        const GlMeshCache::Gpu gpu = meshes.Get(*item.component->mesh);
        const Color dark{m.outline.r * 0.12f, m.outline.g * 0.12f, m.outline.b * 0.15f, 1};
        outlines.Draw(gpu.vao, gpu.indexCount, GlOutlinePass::Hull(viewProjection, item.world, gpu.boundsMin, gpu.boundsMax, m.outlineWidth), m.outline);
        outlines.Draw(gpu.vao, gpu.indexCount, GlOutlinePass::Hull(viewProjection, item.world, gpu.boundsMin, gpu.boundsMax, m.outlineWidth * 0.45f), dark);
        stats.drawCalls += 2;
        stats.triangles += 2 * (gpu.indexCount / 3);
    }
    glDepthMask(GL_TRUE);
    ForgetBindings();
    for (std::uint32_t i : outlined) DrawMesh(queue.meshes[i], viewProjection);
}

void GlRenderer::Impl::RenderCamera(const RenderQueue::CameraItem& item, int screenWidth, int screenHeight)
{
    const Camera& cam = *item.camera;
    GLuint framebuffer = 0;
    int tw = screenWidth, th = screenHeight;
    if (cam.targetTexture) {
        framebuffer = textures.Target(*cam.targetTexture);
        if (!framebuffer) return;
        tw = cam.targetTexture->width;
        th = cam.targetTexture->height;
    }
    const ViewportRect& rc = cam.rect;
    const int x0 = std::clamp(static_cast<int>(std::lround(rc.x * static_cast<float>(tw))), 0, tw);
    const int y0 = std::clamp(static_cast<int>(std::lround(rc.y * static_cast<float>(th))), 0, th);
    const int x1 = std::clamp(static_cast<int>(std::lround((rc.x + rc.w) * static_cast<float>(tw))), 0, tw);
    const int y1 = std::clamp(static_cast<int>(std::lround((rc.y + rc.h) * static_cast<float>(th))), 0, th);
    const int pw = x1 - x0, ph = y1 - y0;
    if (pw <= 0 || ph <= 0) return;
    ++stats.cameras;

    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(x0, y0, pw, ph);
    // Clears ignore the viewport; the scissor keeps them inside it (and costs
    // a slower clear, so only when the camera has part of the target).
    const bool part = x0 > 0 || y0 > 0 || pw < tw || ph < th;
    if (part) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(x0, y0, pw, ph);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    glDepthMask(GL_TRUE);
    if (cam.clearFlags == CameraClear::SolidColor) {
        const Color& bg = cam.backgroundColor;
        // Render targets hold premultiplied colour, so a see-through background stays see-through.
        glClearColor(bg.r * bg.a, bg.g * bg.a, bg.b * bg.a, bg.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (cam.clearFlags == CameraClear::DepthOnly) {
        glClear(GL_DEPTH_BUFFER_BIT);
    }

    const float aspect = static_cast<float>(pw) / static_cast<float>(ph);
    const Mat4 view = Mat4::View(item.position, item.rotation);
    const Mat4 viewProjection = cam.ProjectionMatrix(aspect) * view;
    const Vec3 forward = item.rotation * Vec3::Forward();
    const Vec3 right = item.rotation * Vec3::Right();
    const Vec3 up = item.rotation * Vec3::Up();


    ForgetBindings();
    if (queue.light) {
        const Light& l = *queue.light;
        programs.SetLight((-queue.lightForward).Normalized(), {l.color.r * l.intensity, l.color.g * l.intensity, l.color.b * l.intensity},
                          {l.ambient.r, l.ambient.g, l.ambient.b});
    } else {
        programs.SetLight({0, 1, 0}, {0, 0, 0}, {1, 1, 1});
    }

    // Opaque first, in scene order, writing depth.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Mat4::View mirrors z (the scene is left-handed), which flips the winding
    // of every triangle on screen: front faces arrive clockwise.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    SetBlend(BlendMode::Opaque);
    transparent.clear();
    outlined.clear();
    for (std::uint32_t i = 0; i < queue.meshes.size(); ++i) {
        const auto& m = queue.meshes[i];
        if (cam.CullsLayer(m.layer) || !m.component->mesh) continue;
        if (m.component->material.blend != BlendMode::Opaque) {
            transparent.push_back({Dot(Translation(m.world) - item.position, forward), DrawKind::Mesh, i});
            continue;
        }
        if (DrawMesh(m, viewProjection) && m.component->material.outline.a > 0 && m.component->material.outlineWidth > 0) outlined.push_back(i);
    }
    DrawOutlines(viewProjection);
    if (cam.backdrop.enabled && cam.clearFlags == CameraClear::SolidColor) {
        // A perspective camera has no world-sized view; its orthographic
        // size still sets how large the tiles look.
        const float half = cam.orthographicSize;
        backdrop.Draw(cam.backdrop, half * aspect, half, Dot(item.position, right), Dot(item.position, up));
        ForgetBindings();
        ++stats.drawCalls;
    }
    for (std::uint32_t i = 0; i < queue.particles.size(); ++i) {
        const auto& p = queue.particles[i];
        if (cam.CullsLayer(p.layer) || particles.Count(i) == 0) continue;
        transparent.push_back({Dot(Translation(p.world) - item.position, forward), DrawKind::Particles, i});
    }
    trailVisible.assign(queue.trails.size(), false);
    for (std::size_t i = 0; i < queue.trails.size(); ++i) trailVisible[i] = !cam.CullsLayer(queue.trails[i].layer);
    if (trails.Build(queue, trailVisible, item.position) > 0)
        for (std::uint32_t i = 0; i < queue.trails.size(); ++i)
            if (trails.VertexCount(i) >= 4)
                transparent.push_back({Dot(Translation(queue.trails[i].world) - item.position, forward), DrawKind::Trail, i});

    // Then everything that blends, farthest first, testing depth but not writing it.
    std::sort(transparent.begin(), transparent.end(), [](const Transparent& a, const Transparent& b) {
        if (a.depth != b.depth) return a.depth > b.depth;
        if (a.kind != b.kind) return a.kind < b.kind;
        return a.index < b.index;
    });
    glDepthMask(GL_FALSE);
    for (const Transparent& t : transparent) {
        switch (t.kind) {
        case DrawKind::Mesh:
            SetBlend(queue.meshes[t.index].component->material.blend);
            DrawMesh(queue.meshes[t.index], viewProjection);
            break;
        case DrawKind::Particles:
            SetBlend(BlendMode::Transparent);
            particles.Draw(queue, t.index, viewProjection, right, up, textures);
            ForgetBindings();
            ++stats.drawCalls;
            stats.particles += particles.Count(t.index);
            break;
        case DrawKind::Trail: {
            const Material& m = queue.trails[t.index].component->material;
            const BlendMode blend = m.blend == BlendMode::Additive ? BlendMode::Additive : BlendMode::Transparent;
            SetBlend(blend);
            const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
            programs.Use({m.texture != nullptr, blend, false});
            programs.SetTransform(viewProjection, identity);
            programs.SetColor(m.color);
            programs.SetLit(false);
            if (m.texture) glBindTexture(GL_TEXTURE_2D, textures.Get(m.texture).id);
            glDisable(GL_CULL_FACE);
            trails.Draw(t.index);
            ForgetBindings();
            ++stats.drawCalls;
            ++stats.trails;
            break;
        }
        }
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
}

void GlRenderer::Impl::RenderWhole(const UiDrawList& ui, int width, int height)
{
    // Start from black unless the first camera on the screen clears all of it anyway.
    const Camera* first = nullptr;
    for (const auto& cam : queue.cameras)
        if (!cam.camera->targetTexture) {
            first = cam.camera;
            break;
        }
    if (!first || !CoversAll(first->rect) || first->clearFlags != CameraClear::SolidColor) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (const auto& cam : queue.cameras) RenderCamera(cam, width, height);
    stats.drawCalls += this->ui.Draw(ui.quads, textures, width, height);
    stats.uiRedrawnPixels = static_cast<long long>(width) * height;
}

void GlRenderer::Impl::RenderRetained(const UiDrawList& ui, int base, int width, int height)
{
    // Cameras that draw into pictures still do: the UI shows those pictures.
    for (const auto& cam : queue.cameras)
        if (cam.camera->targetTexture) RenderCamera(cam, width, height);
    // Pictures shown from the kept frame are as much in use as drawn ones.
    this->ui.Place(ui.quads, textures);
    const bool whole = retained.Prepare(ui, base, width, height, textures, redraw);
    const std::span<const UiQuad> quads = whole ? std::span<const UiQuad>(ui.quads).subspan(static_cast<std::size_t>(base)) : redraw.quads;
    stats.drawCalls += this->ui.Draw(quads, textures, width, height);
    retained.Keep();
    stats.uiRedrawnPixels = retained.RedrawnPixels();
}

GlRenderer::GlRenderer()
{
    if (!glGetString(GL_VERSION)) throw RenderError("GlRenderer::GlRenderer(): no GL context is current on this thread");
    impl = std::make_unique<Impl>();
    impl->CheckErrors();
    if (impl->stats.glErrors) throw RenderError("GlRenderer::GlRenderer(): the driver reported an error while setting up (see the log)");
    log::Info("GlRenderer: {}", DriverInfo());
}

GlRenderer::~GlRenderer() = default;

std::string GlRenderer::DriverInfo() const
{
    auto text = [](GLenum name) {
        const GLubyte* s = glGetString(name);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    return text(GL_RENDERER) + " / " + text(GL_VERSION);
}

const RenderStats& GlRenderer::Stats() const { return impl->stats; }

void GlRenderer::SetKeepFrames(bool on) { impl->keepFrames = on; }

void GlRenderer::Release(const Image& image)
{
    impl->textures.Release(image);
    impl->ui.Release(image);
}

void GlRenderer::Render(const Scene& scene, const UiDrawList& uiList, int width, int height)
{
    Impl& d = *impl;
    const int errors = d.stats.glErrors;
    d.stats = {};
    d.stats.glErrors = errors;
    d.textures.BeginFrame(d.frame);
    d.ui.BeginFrame();
    d.meshes.BeginFrame(d.frame);
    d.lastWidth = width;
    d.lastHeight = height;
    if (width <= 0 || height <= 0) return;

    d.queue.Collect(scene);
    d.particles.Pack(d.queue);
    d.bound = {};
    d.programs.Forget();

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    const int base = d.keepFrames ? d.retained.OpaqueBase(uiList, width, height, d.textures) : -1;
    if (base >= 0) {
        d.RenderRetained(uiList, base, width, height);
    } else {
        d.retained.Forget();
        d.RenderWhole(uiList, width, height);
    }
    d.stats.uiQuads = static_cast<int>(uiList.quads.size());
    d.stats.textureUploads = d.textures.UploadsThisFrame() + d.ui.AtlasUploads();
    d.stats.meshUploads = d.meshes.UploadsThisFrame();
    if (d.frame % kErrorCheckFrames == 0) d.CheckErrors();
    d.textures.ReleaseUploadedPixels();
    d.ui.ReleaseUploadedPixels();

    if (d.frame % 60 == 0) {
        d.textures.EndFrame(kMaxIdleFrames);
        d.meshes.EndFrame(kMaxIdleFrames);
    }
    ++d.frame;
}

void GlRenderer::ReadPixels(Image& out)
{
    Impl& d = *impl;
    if (d.lastWidth <= 0 || d.lastHeight <= 0) throw RenderError("GlRenderer::ReadPixels(): no frame has been rendered yet");
    const int w = d.lastWidth, h = d.lastHeight;
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    out.width = w;
    out.height = h;
    out.pixels.resize(row * static_cast<std::size_t>(h));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.pixels.data());
    d.CheckErrors();
    // GL reads bottom row first; pictures are top row first.
    std::vector<std::uint8_t> swap(row);
    for (int y = 0; y < h / 2; ++y) {
        std::uint8_t* a = out.pixels.data() + static_cast<std::size_t>(y) * row;
        std::uint8_t* b = out.pixels.data() + static_cast<std::size_t>(h - 1 - y) * row;
        std::memcpy(swap.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, swap.data(), row);
    }
    // The framebuffer keeps blended alpha; a screenshot is opaque.
    for (std::size_t i = 3; i < out.pixels.size(); i += 4) out.pixels[i] = 255;
    ++out.version;
}

void GlRenderer::Screenshot(const std::filesystem::path& file)
{
    Image shot;
    shot.name = file.filename().string();
    ReadPixels(shot);
    SavePng(shot, file);
}

} // namespace engine
