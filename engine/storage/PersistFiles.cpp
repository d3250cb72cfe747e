#include "engine/storage/PersistFiles.h"

// The browser's is in web/PersistFilesWeb.cpp.
#if !defined(__EMSCRIPTEN__)

namespace engine {

void PersistSavedFiles() {}

} // namespace engine

#endif
