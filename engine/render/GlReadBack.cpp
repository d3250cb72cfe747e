/*
 * Copies texels out of a texture through a temporary framebuffer, and refills a picture's missing
 * pixels from a GPU copy or, failing that, its file.
 */
#include "engine/render/GlReadBack.h"

#include "engine/graphics/ImageIO.h"
#include "engine/render/GlObjects.h"

namespace engine {

void ReadTexturePixels(GLuint texture, int x, int y, int w, int h, std::vector<std::uint8_t>& out)
{
    // GLES can't read a texture directly, so it is attached to a framebuffer; the caller's read
    // binding is saved for afterwards.
    GLint readFramebuffer = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    GLuint from = 0;
    gl::GenFramebuffers(1, &from);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    out.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
    gl::DeleteFramebuffers(1, &from);
}

void RestorePixels(const Image& image, const OtherGpuCopy& other)
{
    if (image.HasPixels()) return;
    // The callback is tested first because calling an empty std::function throws.
    if (other && other(image, image.pixels)) return;
    EnsurePixels(image);
}

} // namespace engine
