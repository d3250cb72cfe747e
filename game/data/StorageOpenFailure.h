#pragma once
// Why the save store could not be opened, when it could not: the start-up
// wiring records it as a World service, and the storage start-up reports it
// as a failed start.

#include <string>

namespace game {

struct StorageOpenFailure {
    std::string message;
};

} // namespace game
