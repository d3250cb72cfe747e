#pragma once
// A vertex buffer refilled every frame (renderer-internal). Its GPU storage
// grows when a frame needs more and is otherwise reused; each fill orphans
// the old contents so the driver need not wait for draws still using them.

#include "engine/render/GlObjects.h"

#include <GLES3/gl3.h>

#include <cstddef>

namespace engine {

class GlStreamBuffer {
public:
    explicit GlStreamBuffer(GLenum target = GL_ARRAY_BUFFER) : target(target) { gl::GenBuffers(1, &id); }
    ~GlStreamBuffer() { gl::DeleteBuffers(1, &id); }
    GlStreamBuffer(const GlStreamBuffer&) = delete;
    GlStreamBuffer& operator=(const GlStreamBuffer&) = delete;

    GLuint Id() const { return id; }
    // Leaves the buffer bound to its target.
    void Fill(const void* data, std::size_t bytes)
    {
        glBindBuffer(target, id);
        if (bytes > capacity) {
            capacity = bytes + bytes / 2;
        }
        glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
        if (bytes) glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
    }

private:
    GLenum target;
    GLuint id = 0;
    std::size_t capacity = 0;
};

} // namespace engine
