#pragma once
// The decisions DBMgr makes about the device's cloud object, apart from the
// requests that carry them out: whether a snapshot may be restored at all,
// whether the cloud copy or the local values are the newer progress, whether
// this run may write to the cloud, and whether a failed write may be
// followed by a new object.
//
// The rules keep one object per device, holding its newest progress:
// - a run writes to the cloud only after it has read the device's object
//   successfully (or owns it through "YunId", or learnt there is none);
// - an object whose snapshot was refused is never written over;
// - the cloud copy replaces local progress only when it is newer by the
//   save counter "SaveCount" that both carry;
// - a new object is made after a failed write only when the failure proves
//   the server has not stored one.

#include "engine/cloud/CloudError.h"
#include "engine/core/Json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace game::yun {

// What the start-up read left this run knowing of the device's object.
enum class Read {
    OwnObject, // the local save names its object ("YunId"): the cloud was not read
    NoObject,  // the server answered that the device has no object
    Found,     // the device's object was read and may be written over
    Refused,   // the object was read but its snapshot cannot be restored
    Failed,    // no answer: time-out, transport or server error
};

// The key of the save counter: one more at every save of the player data.
inline constexpr std::string_view saveCountKey = "SaveCount";

// Keys that snapshots written before they existed lack; a missing one reads
// as the local value.
bool MayBeMissing(std::string_view key);

// Why the snapshot cannot be restored as a whole (not an object, a member
// missing or of another kind); empty when its shape is sound.
std::string Refusal(const engine::JsonDocument& snapshot);

// A new player's first write: an object with nothing but its id, or not
// even that. It holds no progress, so it is neither refused nor restored.
bool HoldsNoProgress(const engine::JsonDocument& snapshot);

// The snapshot's save counter; none when it has none (written before the
// counter existed) or one that is not a count.
std::optional<std::int64_t> SaveCountOf(const engine::JsonDocument& snapshot);

// Whether the cloud copy replaces the local values. With no local progress it
// does. Otherwise it must be newer: it wins when it has more saves behind it;
// on a tie the local values stay, since the device's own save is never
// replaced by a copy that is not newer. A copy without a counter is the
// oldest of the same game (same "UserId"); of another game (one started on
// this device while the copy could not be read) its age is unknown, and the
// device's earlier game comes back.
bool CloudCopyWins(bool localHasProgress, bool sameGame, std::int64_t localSaves,
                   std::optional<std::int64_t> cloudSaves);

// Whether this run may write the device's object (or make one).
bool MayWrite(Read read);

// After a failed save: true when the error proves the object is not on the
// server, so a new one can be made without leaving a second object for the
// device. An update that found no object qualifies; a create qualifies only
// when it was refused before anything could be stored. A time-out, a lost
// connection or a server error may come after the server stored the object.
bool MayRebuild(const engine::CloudError& error, bool wasCreate);

} // namespace game::yun
