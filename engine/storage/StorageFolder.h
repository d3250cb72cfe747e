#pragma once
// Where the game keeps what it saves on the desktop, and making that folder
// safely: owner-only, since it holds the player's progress and the device's
// stand-in advertising identifier.

#include <filesystem>
#include <string_view>

namespace engine {

// $XDG_DATA_HOME/drift-garage, or $HOME/.local/share/drift-garage when
// XDG_DATA_HOME is unset, empty or relative (a relative one is to be ignored,
// as the base-directory rules say). Throws StorageError when neither gives an
// absolute folder.
std::filesystem::path DefaultStorageFolder();
// The same rule over given values, for tests and for callers that read the
// environment themselves.
std::filesystem::path DefaultStorageFolderFor(std::string_view xdgDataHome, std::string_view home);

// Makes the folder and any missing parents with mode 0700; a folder that
// exists already is used as it is. Throws StorageError naming the path and
// the cause when a folder cannot be made or the path is not a folder.
void EnsurePrivateFolder(const std::filesystem::path& folder);

// Takes group and other access away from an existing folder and from every
// file directly in it: the folder keeps at most 0700, a file at most 0600,
// so a save folder left open by hand or by an older build becomes
// owner-only. Symbolic links are left alone. What cannot be changed (a file
// of another user, a read-only file system) is logged with the path and
// the cause, and the game goes on with it.
void TightenPrivateFolder(const std::filesystem::path& folder);

} // namespace engine
