#pragma once
// Draws the UI's quads over the whole drawable, in list order (renderer-
// internal). Consecutive quads with the same picture and clip rect go out
// in one draw call; clip rects become scissor boxes. On a software
// rasteriser the UI's cost is its pixels, so each call does no more per
// pixel than it must: pictures that are not shrunk much are sampled from
// their full-size level only, calls whose quads are all opaque do not
// blend, and quads of no opacity are not drawn.

#include "engine/graphics/UiDrawList.h"
#include "engine/render/GlProgram.h"
#include "engine/render/GlStreamBuffer.h"
#include "engine/render/GlTextureCache.h"
#include "engine/render/GlUiAtlas.h"

#include <cstdint>
#include <span>
#include <vector>

namespace engine {

class GlUiPass {
public:
    GlUiPass();
    ~GlUiPass();
    GlUiPass(const GlUiPass&) = delete;
    GlUiPass& operator=(const GlUiPass&) = delete;

    void BeginFrame() { atlas.BeginFrame(); }
    // Gives every picture of quads its place in the atlas or its own GPU copy
    // as drawing them would, in the same order, without drawing: where a
    // picture lands must not depend on which part of the list is drawn.
    void Place(std::span<const UiQuad> quads, GlTextureCache& textures);
    // Returns the number of draw calls made.
    int Draw(std::span<const UiQuad> quads, GlTextureCache& textures, int width, int height);
    void Release(const Image& image) { atlas.Release(image); }
    void ReleaseUploadedPixels() { atlas.ReleaseUploadedPixels(); }
    void SetOtherCopy(OtherGpuCopy copy) { atlas.SetOtherCopy(std::move(copy)); }
    bool ReadBack(const Image& image, std::vector<std::uint8_t>& out) const { return atlas.ReadBack(image, out); }
    // Pictures (re)uploaded into the atlas by the last Draw.
    int AtlasUploads() const { return atlas.UploadsThisFrame(); }

private:
    struct Vertex {
        float position[2];
        float uv[2];
        std::uint8_t color[4];
    };
    struct Batch {
        GlTexture texture;
        UiRect clip;
        int firstQuad = 0;
        int quadCount = 0;
        // Some quad shows its picture at well under its size: sample the mip levels.
        bool minified = false;
        // Every quad covers what is behind it.
        bool opaque = true;
    };
    struct Program {
        GlProgram program;
        GLint uScreen = -1, uTexture = -1;
    };
    static Program Build(const char* name, const char* fragment);
    void EnsureIndices(std::size_t quads);

    GlUiAtlas atlas;
    Program straight;
    Program premultiplied;
    // Bilinear from the full-size level, whatever the picture's own filter.
    GLuint fullSizeSampler = 0;
    GLuint vao = 0;
    GlStreamBuffer vertices;
    GLuint indexBuffer = 0;
    std::size_t indexedQuads = 0;
    std::vector<Vertex> scratch;
    std::vector<Batch> batches;
    std::vector<std::uint32_t> indexScratch;
};

} // namespace engine
