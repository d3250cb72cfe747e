/*
 * Turns a list of UI quads into as few draw calls as list order allows. Draw first walks the list
 * on the CPU, resolving each picture to the atlas or to its own texture, writing four vertices per
 * quad and growing or opening batches. It then uploads the vertices once and issues one indexed
 * call per batch whose clip leaves something visible. Place repeats the picture choice without
 * drawing. All GL calls need the context current, and Draw changes shared state such as viewport,
 * blending and culling that later passes must set for themselves.
 */
#include "engine/render/GlUiPass.h"

#include "engine/render/GlObjects.h"
#include "engine/render/GlShaders.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace engine {
namespace {

// Adding 0.5 before the truncating cast rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128,
// and 1 gives 255.
std::uint8_t Byte(float v) { return static_cast<std::uint8_t>(Clamp01(v) * 255.0f + 0.5f); }

// A quad drawn at less than this fraction of its picture's size along an
// edge is sampled through the mip levels; above it the full-size level alone
// looks the same (and is a third of the work on llvmpipe).
constexpr float kMinifiedScale = 0.7f;

float Length(Vec2 a, Vec2 b) { return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y)); }

// Compares two adjacent edges, corners 0 to 1 and 0 to 3, with the number of texels their uv span
// covers. An edge covering 100 texels counts as shrunk at 60 pixels but not at 80, and one shrunk
// edge is enough. An edge with no uv span is not counted, whatever its length.
bool Minified(const UiQuad& q, const Image& image)
{
    const Vec2 size{static_cast<float>(image.width), static_cast<float>(image.height)};
    auto shrinks = [&](int a, int b) {
        const Vec2 du{(q.uv[b].x - q.uv[a].x) * size.x, (q.uv[b].y - q.uv[a].y) * size.y};
        const float texels = std::sqrt(du.x * du.x + du.y * du.y);
        return texels > 0 && Length(q.corners[a], q.corners[b]) < kMinifiedScale * texels;
    };
    return shrinks(0, 1) || shrinks(0, 3);
}

bool SameClip(const UiRect& a, const UiRect& b)
{
    // A width of 0 or less means no clipping, so two such rects match even if their other fields
    // differ.
    if (a.w <= 0 && b.w <= 0) return true;
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

} // namespace

GlUiPass::Program GlUiPass::Build(const char* name, const char* fragment)
{
    Program p;
    p.program = GlProgram(name, glsl::kUiVertex, fragment);
    p.uScreen = p.program.Uniform("uScreen");
    p.uTexture = p.program.Uniform("uTexture");
    // glUniform1i writes to the program in use, hence the bind first. The value stays with the
    // program, so Draw need not set the texture unit again.
    glUseProgram(p.program.Id());
    glUniform1i(p.uTexture, 0);
    return p;
}

GlUiPass::GlUiPass() : straight(Build("ui", glsl::kUiFragment)), premultiplied(Build("ui (premultiplied)", glsl::kUiPremultipliedFragment))
{
    gl::GenSamplers(1, &fullSizeSampler);
    glSamplerParameteri(fullSizeSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(fullSizeSampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(fullSizeSampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(fullSizeSampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl::GenVertexArrays(1, &vao);
    gl::GenBuffers(1, &indexBuffer);
    glBindVertexArray(vao);
    // The vertex array records this buffer with each attribute pointer below, so it must be bound
    // before them.
    glBindBuffer(GL_ARRAY_BUFFER, vertices.Id());
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Vertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(offsetof(Vertex, color)));
    // The element buffer binding belongs to the vertex array, so it is made while vao is bound and
    // comes back whenever vao is bound again.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    glBindVertexArray(0);
    scratch.reserve(4 * 512);
    batches.reserve(256);
    EnsureIndices(512);
}

GlUiPass::~GlUiPass()
{
    gl::DeleteSamplers(1, &fullSizeSampler);
    gl::DeleteVertexArrays(1, &vao);
    gl::DeleteBuffers(1, &indexBuffer);
}

void GlUiPass::EnsureIndices(std::size_t quads)
{
    if (quads <= indexedQuads) return;
    // At least doubling keeps slowly growing lists from rebuilding the buffer each frame: with 512
    // indexed, a request for 513 builds 1024.
    const std::size_t n = std::max(quads, indexedQuads * 2);
    indexScratch.resize(n * 6);
    for (std::size_t q = 0; q < n; ++q) {
        // The pattern depends on the quad number alone, so it can be reused for any list: quad 1
        // gets 4, 5, 6 and 4, 6, 7.
        const auto v = static_cast<std::uint32_t>(q * 4);
        std::uint32_t* i = &indexScratch[q * 6];
        i[0] = v; i[1] = v + 1; i[2] = v + 2;
        i[3] = v; i[4] = v + 2; i[5] = v + 3;
    }
    glBindVertexArray(vao);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexScratch.size() * sizeof(std::uint32_t)), indexScratch.data(),
                 GL_STATIC_DRAW);
    glBindVertexArray(0);
    indexedQuads = n;
}

void GlUiPass::Place(std::span<const UiQuad> quads, GlTextureCache& textures)
{
    for (const UiQuad& q : quads) {
        if (q.color.a <= 0 || !q.image) continue;
        GlUiAtlas::Place place;
        // The tests and their order must stay in step with Draw's, because Find and Get are what
        // give a picture its place. A shrunk picture or a camera's target does not reach Find,
        // there or here.
        if (Minified(q, *q.image) || textures.IsTarget(q.image) || !atlas.Find(*q.image, place)) textures.Get(q.image);
    }
}

int GlUiPass::Draw(std::span<const UiQuad> quads, GlTextureCache& textures, int width, int height)
{
    if (quads.empty() || width <= 0 || height <= 0) return 0;
    scratch.clear();
    batches.clear();
    for (const UiQuad& q : quads) {
        // Premultiplied, a quad of alpha 0 adds nothing and keeps what is behind.
        if (q.color.a <= 0) continue;
        const bool plain = q.image == nullptr;
        // Pictures come from the atlas unless a camera draws them or they are
        // shrunk enough to need their mip levels.
        const bool minified = !plain && Minified(q, *q.image);
        GlUiAtlas::Place place;
        const bool atlased = !plain && !minified && !textures.IsTarget(q.image) && atlas.Find(*q.image, place);
        // Atlased pictures carry the atlas texture's id, so neighbouring quads with different
        // pictures can still share a batch.
        const GlTexture tex = plain     ? GlTexture{}
                              : atlased ? GlTexture{atlas.Texture(), false, false, place.opaque, GlUiAtlas::kSize, GlUiAtlas::kSize}
                                        : textures.Get(q.image);
        // A plain quad fits any batch with its clip; a picture fits a batch of
        // the same picture sampled the same way, or one that so far has only
        // plain quads. (So how a quad is sampled never depends on its
        // neighbours, and a part of the list drawn alone looks the same.)
        Batch* open = batches.empty() ? nullptr : &batches.back();
        const bool fits = open && SameClip(open->clip, q.clip) &&
                          (plain || open->texture.id == 0 ||
                           (open->texture.id == tex.id && open->texture.premultiplied == tex.premultiplied && open->minified == minified));
        if (!fits) {
            // Skipped quads write no vertices, so the batch start is counted from scratch and not
            // from the position in the list.
            batches.push_back({tex, q.clip, static_cast<int>(scratch.size() / 4), 0});
            open = &batches.back();
        } else if (!plain && open->texture.id == 0) {
            open->texture = tex;
        }
        ++open->quadCount;
        open->minified = open->minified || minified;
        // One quad that lets the background through makes its whole batch blend.
        if (q.color.a < 1 || (!plain && !tex.opaque)) open->opaque = false;
        const std::uint8_t c[4] = {Byte(q.color.r), Byte(q.color.g), Byte(q.color.b), Byte(q.color.a)};
        for (int k = 0; k < 4; ++k) {
            // Atlas uvs are scaled into the picture's place: with u0 0.25 and su 0.125, a u of 1
            // becomes 0.375.
            const Vec2 uv = plain     ? Vec2{-1, -1}
                            : atlased ? Vec2{place.u0 + q.uv[k].x * place.su, place.v0 + q.uv[k].y * place.sv}
                                      : Vec2{q.uv[k].x, tex.flipV ? 1 - q.uv[k].y : q.uv[k].y};
            scratch.push_back({{q.corners[k].x, q.corners[k].y}, {uv.x, uv.y}, {c[0], c[1], c[2], c[3]}});
        }
    }
    if (batches.empty()) return 0;
    // The list's size is an upper bound on the quads kept. This must run before vao is bound for
    // drawing, since growing the buffer leaves no vertex array bound.
    EnsureIndices(quads.size());

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Uniforms belong to one program each, so both get the size before batches start switching
    // between them.
    for (const Program* p : {&straight, &premultiplied}) {
        glUseProgram(p->program.Id());
        glUniform2f(p->uScreen, static_cast<float>(width), static_cast<float>(height));
    }
    // These start at values no batch can ask for, so the first batch drawn sets program, blending
    // and sampler whatever was left by earlier passes.
    const Program* current = nullptr;
    int blending = -1;
    int sampler = -1;
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao);
    vertices.Fill(scratch.data(), scratch.size() * sizeof(Vertex));

    int draws = 0;
    for (const Batch& b : batches) {
        if (b.clip.w > 0) {
            // Clip rects are top-left based; GL's scissor counts rows from the bottom.
            const int x0 = std::clamp(static_cast<int>(std::floor(b.clip.x)), 0, width);
            const int y0 = std::clamp(static_cast<int>(std::floor(b.clip.y)), 0, height);
            const int x1 = std::clamp(static_cast<int>(std::ceil(b.clip.x + b.clip.w)), 0, width);
            const int y1 = std::clamp(static_cast<int>(std::ceil(b.clip.y + b.clip.h)), 0, height);
            if (x1 <= x0 || y1 <= y0) continue;
            glEnable(GL_SCISSOR_TEST);
            // In a drawable 600 high, rows 100 to 150 from the top become a scissor starting at
            // 450 with height 50.
            glScissor(x0, height - y1, x1 - x0, y1 - y0);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        const Program* wanted = b.texture.premultiplied ? &premultiplied : &straight;
        if (wanted != current) {
            current = wanted;
            glUseProgram(current->program.Id());
        }
        if (blending != (b.opaque ? 0 : 1)) {
            blending = b.opaque ? 0 : 1;
            if (blending) glEnable(GL_BLEND);
            else glDisable(GL_BLEND);
        }
        if (sampler != (b.minified ? 0 : 1)) {
            sampler = b.minified ? 0 : 1;
            // A bound sampler object overrides the texture's own filter and wrap settings; binding
            // 0 lets those apply again, mip levels included.
            glBindSampler(0, sampler ? fullSizeSampler : 0);
        }
        glBindTexture(GL_TEXTURE_2D, b.texture.id ? b.texture.id : textures.White());
        // The offset is in bytes: a batch starting at quad 10 reads from 10 * 6 * 4 = 240, where
        // the indices already point at vertex 40.
        glDrawElements(GL_TRIANGLES, b.quadCount * 6, GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(static_cast<std::size_t>(b.firstQuad) * 6 * sizeof(std::uint32_t)));
        ++draws;
    }
    glDisable(GL_SCISSOR_TEST);
    // A sampler left on unit 0 would override the settings of textures drawn there later, and a
    // depth mask left off would also stop glClear from clearing depth.
    glBindSampler(0, 0);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    return draws;
}

} // namespace engine
