#include "engine/render/GlUiPass.h"

#include "engine/render/GlShaders.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace engine {
namespace {

std::uint8_t Byte(float v) { return static_cast<std::uint8_t>(Clamp01(v) * 255.0f + 0.5f); }

bool SameClip(const UiRect& a, const UiRect& b)
{
    if (a.w <= 0 && b.w <= 0) return true;
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

} // namespace

GlUiPass::GlUiPass() : program("ui", glsl::kUiVertex, glsl::kUiFragment)
{
    uScreen = program.Uniform("uScreen");
    uTexture = program.Uniform("uTexture");
    uPremultiplied = program.Uniform("uPremultiplied");
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &indexBuffer);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vertices.Id());
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Vertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(offsetof(Vertex, color)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    glBindVertexArray(0);
    scratch.reserve(4 * 512);
    batches.reserve(256);
    EnsureIndices(512);
}

GlUiPass::~GlUiPass()
{
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &indexBuffer);
}

void GlUiPass::EnsureIndices(std::size_t quads)
{
    if (quads <= indexedQuads) return;
    const std::size_t n = std::max(quads, indexedQuads * 2);
    indexScratch.resize(n * 6);
    for (std::size_t q = 0; q < n; ++q) {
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

int GlUiPass::Draw(const UiDrawList& list, GlTextureCache& textures, int width, int height)
{
    if (list.quads.empty() || width <= 0 || height <= 0) return 0;
    scratch.clear();
    batches.clear();
    for (const UiQuad& q : list.quads) {
        const bool plain = q.image == nullptr;
        const GlTexture tex = plain ? GlTexture{} : textures.Get(q.image);
        // A plain quad fits any batch with its clip; a picture fits a batch of
        // the same picture, or one that so far has only plain quads.
        Batch* open = batches.empty() ? nullptr : &batches.back();
        const bool fits = open && SameClip(open->clip, q.clip) &&
                          (plain || open->texture.id == 0 || (open->texture.id == tex.id && open->texture.premultiplied == tex.premultiplied));
        if (!fits) {
            batches.push_back({tex, q.clip, static_cast<int>(scratch.size() / 4), 0});
            open = &batches.back();
        } else if (!plain && open->texture.id == 0) {
            open->texture = tex;
        }
        ++open->quadCount;
        const std::uint8_t c[4] = {Byte(q.color.r), Byte(q.color.g), Byte(q.color.b), Byte(q.color.a)};
        for (int k = 0; k < 4; ++k) {
            const Vec2 uv = plain ? Vec2{-1, -1} : Vec2{q.uv[k].x, tex.flipV ? 1 - q.uv[k].y : q.uv[k].y};
            scratch.push_back({{q.corners[k].x, q.corners[k].y}, {uv.x, uv.y}, {c[0], c[1], c[2], c[3]}});
        }
    }
    EnsureIndices(list.quads.size());

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program.Id());
    glUniform2f(uScreen, static_cast<float>(width), static_cast<float>(height));
    glUniform1i(uTexture, 0);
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
            glScissor(x0, height - y1, x1 - x0, y1 - y0);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glBindTexture(GL_TEXTURE_2D, b.texture.id ? b.texture.id : textures.White());
        glUniform1i(uPremultiplied, b.texture.premultiplied ? 1 : 0);
        glDrawElements(GL_TRIANGLES, b.quadCount * 6, GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(static_cast<std::size_t>(b.firstQuad) * 6 * sizeof(std::uint32_t)));
        ++draws;
    }
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    return draws;
}

} // namespace engine
