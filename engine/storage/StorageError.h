#pragma once
// What the key-value store throws when it cannot do its job: a save folder
// that cannot be made or opened, a database that is not ours or is damaged,
// a commit the disk refused. The message names the function, the path and
// the cause; the start-up turns it into a failed data load.

#include <stdexcept>
#include <string>

namespace engine {

class StorageError : public std::runtime_error {
public:
    explicit StorageError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace engine
