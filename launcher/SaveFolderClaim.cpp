/*
 * Picks the save folder, makes it and tries to lock it, ending in one of three ways: a lock held,
 * an exit code because the lock was refused, or neither when a StorageError is thrown, and then
 * the game plays on unlocked.
 */
#include "launcher/SaveFolderClaim.h"

#include "engine/core/Log.h"
#include "engine/storage/StorageError.h"
#include "engine/storage/StorageFolder.h"

#include <cstdio>
#include <cstdlib>

SaveFolderClaim ClaimSaveFolder(const std::filesystem::path& dataDir)
{
    SaveFolderClaim claim;
    try {
        const std::filesystem::path folder = dataDir.empty() ? engine::DefaultStorageFolder() : dataDir;
        engine::EnsurePrivateFolder(folder);
        claim.lock = engine::FolderLock::TryLock(folder);
        if (!claim.lock) {
            std::fprintf(stderr,
                         "drift-garage: the game is already running with the save folder '%s'; "
                         "close it first (nothing was changed)\n",
                         folder.c_str());
            // Run in main.cpp returns this code before it builds the World.
            claim.exitCode = EXIT_FAILURE;
        }
    } catch (const engine::StorageError& e) {
        engine::log::Warn("drift-garage: playing without a lock on the save folder: {}", e.what());
    }
    return claim;
}
