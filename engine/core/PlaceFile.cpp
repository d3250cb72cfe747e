/*
 * Links a temporary file to its final name, which fails if that name exists, and then removes the
 * temporary one.
 */
#include "engine/core/PlaceFile.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

int PlaceNewFile(const std::filesystem::path& temporary, const std::filesystem::path& path)
{
    // errno is saved at once because the later unlink can overwrite it.
    int error = ::link(temporary.c_str(), path.c_str()) == 0 ? 0 : errno;
#if defined(__EMSCRIPTEN__)
    if (error == EMLINK || error == EPERM || error == ENOSYS || error == EOPNOTSUPP) {
        struct stat existing {};
        if (::lstat(path.c_str(), &existing) == 0) error = EEXIST;
        else error = std::rename(temporary.c_str(), path.c_str()) == 0 ? 0 : errno;
    }
#endif
    ::unlink(temporary.c_str());
    return error;
}

} // namespace engine
