#pragma once
// What the fuzz targets share: a private scratch folder (the save and cloud
// folders point there, so a run never touches the player's data), quiet logs
// and a resource root that mirrors res/ with room for one extra template.

#include "engine/world/TemplateStore.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// Made once per process (in /dev/shm where there is one), removed at exit.
// XDG_DATA_HOME, HOME and the cloud folder point inside it from the first
// call on.
const std::filesystem::path& ScratchDir();

// Only errors reach the console: every rejected input would otherwise log.
void QuietLogs();

// A resource root inside the scratch folder holding links to everything of
// res/ (so nested templates, pictures and tables resolve) and a real folder
// Prefab/ whose entries link to res/Prefab/ as well; files written there
// stay the fuzzer's own.
const std::filesystem::path& MirroredResourceRoot();

// The game's templates (res/Prefab/) parsed once per process; a fresh
// World's template store reads them instead of parsing every file again, and
// still parses any file whose text is not the one parsed here.
std::shared_ptr<const engine::TemplateStore::SharedParses> GameTemplateParses();

std::string_view AsText(const std::uint8_t* data, std::size_t size);

// Lines of text without their line ends.
std::vector<std::string_view> SplitLines(std::string_view text);

} // namespace fuzz
