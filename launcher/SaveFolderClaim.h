#pragma once
// The launcher's first step with the save folder: make it when it is
// missing and lock it for the life of the process, before anything in it is
// opened or created. A second copy of the game on the same folder stops
// there with a clear message and leaves the folder as it found it.

#include "engine/storage/FolderLock.h"

#include <filesystem>
#include <optional>

struct SaveFolderClaim {
    // Held for the life of the game; empty when the folder could not be
    // made or locked for a reason other than another copy of the game (the
    // save store then reports the folder's trouble as it opens it).
    std::optional<engine::FolderLock> lock;
    // Set when the game must not start: the exit code.
    std::optional<int> exitCode;
};

// dataDir: the --data-dir option; empty: the default folder.
SaveFolderClaim ClaimSaveFolder(const std::filesystem::path& dataDir);
