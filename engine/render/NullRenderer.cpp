/*
 * Both readback calls end in a RenderError, so a caller learns that a headless run has no pixels
 * instead of receiving an empty picture.
 */
#include "engine/render/NullRenderer.h"

namespace engine {

void NullRenderer::ReadPixels(Image&)
{
    throw RenderError("NullRenderer::ReadPixels(): this run draws nothing (headless without an offscreen GL context)");
}

void NullRenderer::Screenshot(const std::filesystem::path& file)
{
    throw RenderError("NullRenderer::Screenshot(): cannot write " + file.string() +
                      ": this run draws nothing (headless without an offscreen GL context)");
}

} // namespace engine
