#pragma once
// Which class names, field names and object ids the cloud stores accept.
// They go into URL paths and JSON member names, so anything outside these
// shapes is refused rather than escaped.

#include <string_view>

namespace engine::cloud_names {

// A letter, then letters, digits or '_' (at most 128 characters).
bool IsValidClassName(std::string_view name);
// As a class name, and not one of the store's own fields.
bool IsValidFieldName(std::string_view name);
// Letters and digits only, 1 to 64 characters.
bool IsValidObjectId(std::string_view id);

} // namespace engine::cloud_names
