/*
 * Decides what to do with a cloud snapshot, and after a failed cloud call, from the arguments
 * alone: no state is kept and nothing is written. Refusal checks the snapshot's shape,
 * HoldsNoProgress recognises a copy with nothing to load, and SaveCountOf gives a count in the
 * form CloudCopyWins takes.
 */
#include "game/data/YunRules.h"

#include "game/data/DBMgr.h"

namespace game::yun {
namespace {

const char* KindText(DBMgr::Kind kind)
{
    switch (kind) {
    case DBMgr::Kind::Int: return "a whole number";
    case DBMgr::Kind::Float: return "a number with a fraction";
    case DBMgr::Kind::String: return "a string";
    }
    return "";
}

bool HasKind(const engine::JsonNode& value, DBMgr::Kind kind)
{
    switch (kind) {
    case DBMgr::Kind::Int: return value.IsInt();
    case DBMgr::Kind::Float: return value.IsDouble();
    case DBMgr::Kind::String: return value.IsString();
    }
    return false;
}

} // namespace

bool MayBeMissing(std::string_view key) { return key == saveCountKey; }

// Stops at the first fault and returns it as text, empty when the shape fits. Presence and kind
// are checked but not ranges, and members outside storedKeys are ignored.
std::string Refusal(const engine::JsonDocument& snapshot)
{
    const engine::JsonNode root = snapshot.Root();
    if (!root.IsObject()) return "the snapshot is not a JSON object";
    for (const DBMgr::StoredKey& key : DBMgr::storedKeys) {
        if (!root.Has(key.name)) {
            if (MayBeMissing(key.name)) continue;
            return "the snapshot has no member \"" + std::string(key.name) + "\"";
        }
        if (!HasKind(root[key.name], key.kind))
            return "member \"" + std::string(key.name) + "\" is not " + KindText(key.kind);
    }
    return {};
}

bool HoldsNoProgress(const engine::JsonDocument& snapshot)
{
    const engine::JsonNode root = snapshot.Root();
    if (!root.IsObject()) return false;
    const std::size_t members = root.Count();
    // With exactly one member, finding YunId proves nothing else is there; {"Gold": 1.5} therefore
    // gives false.
    return members == 0 || (members == 1 && root.Has("YunId") && root["YunId"].IsString());
}

std::optional<std::int64_t> SaveCountOf(const engine::JsonDocument& snapshot)
{
    const engine::JsonNode root = snapshot.Root();
    if (!root.IsObject() || !root.Has(saveCountKey) || !root[saveCountKey].IsInt()) return std::nullopt;
    const std::int32_t saves = root[saveCountKey].AsInt();
    if (saves < 0) return std::nullopt;
    return saves;
}

bool CloudCopyWins(bool localHasProgress, bool sameGame, std::int64_t localSaves,
                   std::optional<std::int64_t> cloudSaves)
{
    if (!localHasProgress) return true;
    // Without a cloud count sameGame decides. With one, a tie keeps the local save: 7 against 7
    // stays local, 8 in the cloud against 7 wins.
    if (!cloudSaves) return !sameGame;
    return *cloudSaves > localSaves;
}

bool MayWrite(Read read) { return read != Read::Refused && read != Read::Failed; }

bool MayRebuild(const engine::CloudError& error, bool wasCreate)
{
    using engine::CloudErrorKind;
    // NotFound allows a rebuild after any call; the four kinds below do so only when wasCreate is
    // set.
    if (error.kind == CloudErrorKind::NotFound) return true;
    if (!wasCreate) return false;
    switch (error.kind) {
    case CloudErrorKind::NotInitialised:
    case CloudErrorKind::InvalidArgument:
    case CloudErrorKind::Unauthorized:
    case CloudErrorKind::Storage: return true;
    default: return false;
    }
}

} // namespace game::yun
