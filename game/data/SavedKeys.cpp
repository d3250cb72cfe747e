/*
 * Moves the player's progress between the store and a SavedProgress, driven by kSavedKeys: the
 * loops walk the table, and WithField turns an entry's member pointer into the field to fill,
 * check or store. ReadCheckedProgress reads first, then swaps values that SavedValueFault objects
 * to for the entry's fallback. The fault functions return an empty string for an acceptable value
 * and otherwise the tail of a sentence, which the log line puts after the key and the value.
 */
#include "game/data/SavedKeys.h"

#include "game/data/DBMgr.h"

#include "engine/core/Log.h"

#include <charconv>
#include <cmath>
#include <string>
#include <type_traits>
#include <variant>

namespace game {
namespace {

// The ptr test refuses trailing characters, so "12x" fails although from_chars has already put 12
// in out; a number too large for 64 bits fails through ec. A minus sign passes, so callers check
// the range themselves.
bool IsWholeNumber(std::string_view text, std::int64_t& out)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return !text.empty() && ec == std::errc() && ptr == end;
}

bool IsPrintable(std::string_view text)
{
    // Bytes above 127 fail either way: as signed chars they are negative and so below the space,
    // as unsigned ones they exceed '~'.
    for (char c : text)
        if (c < ' ' || c > '~') return false;
    return true;
}

bool IsLettersAndDigits(std::string_view text)
{
    for (char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

std::string Interval(const SavedKey& key)
{
    if (key.kind == SavedKind::Int)
        return fmt::format("{}..{}", static_cast<std::int64_t>(key.low), static_cast<std::int64_t>(key.high));
    return fmt::format("{}..{}", key.low, key.high);
}

std::string TextFault(TextRule rule, std::string_view text)
{
    switch (rule) {
    case TextRule::PlayerId:
        if (text.size() > SavedLimits::idLength || !IsPrintable(text)) return "is not a player id";
        return {};
    case TextRule::Slots: {
        const auto entries = PlayerDate::SplitPosCarId(text);
        // SplitPosCarId drops the empty piece after a final "|", so a text lacking that last bar
        // can still split into twelve; the back() test catches it. back() needs a non-empty text,
        // which SavedValueFault ensures by returning early.
        if (entries.size() != static_cast<std::size_t>(PlayerDate::posCount) || text.back() != '|')
            return "does not hold twelve slots";
        for (const auto& entry : entries)
            if (!PlayerDate::IsSlotEntry(entry)) return "holds a slot that is not a car level, a gift or empty";
        return {};
    }
    case TextRule::CarLevel:
        if (text == "0" || PlayerDate::IsCarLevelText(text)) return {};
        return "is not a car level";
    case TextRule::Time: {
        std::int64_t seconds = 0;
        if (!IsWholeNumber(text, seconds)) return "is not a whole number of seconds";
        if (seconds < 0 || seconds > SavedLimits::lastTime) return fmt::format("is outside 0..{}", SavedLimits::lastTime);
        return {};
    }
    case TextRule::ObjectId:
        if (text.size() > SavedLimits::idLength || !IsLettersAndDigits(text)) return "is not a cloud object id";
        return {};
    }
    return {};
}

// f is instantiated for all three field types, so callers branch with if constexpr. It gets a
// reference into progress, so an assignment inside f changes the struct itself.
template <class F>
decltype(auto) WithField(const SavedKey& key, SavedProgress& progress, F&& f)
{
    return std::visit([&](auto member) -> decltype(auto) { return f(progress.*member); }, key.field);
}

} // namespace

const SavedKey* FindSavedKey(std::string_view name)
{
    for (const SavedKey& key : kSavedKeys)
        if (key.name == name) return &key;
    return nullptr;
}

std::string SavedValueFault(const SavedKey& key, double number)
{
    // Zero passes before the interval is looked at, so a never-written UnlockCarLevel of 0 is no
    // fault although its low end is 1.
    if (number == 0) return {};
    // Written so that NaN fails too.
    if (!(number >= key.low && number <= key.high)) return fmt::format("is outside {}", Interval(key));
    if (key.kind == SavedKind::Int && number != std::floor(number)) return "is not a whole number";
    return {};
}

std::string SavedValueFault(const SavedKey& key, std::string_view text)
{
    if (text.empty()) return {};
    return TextFault(key.rule, text);
}

SavedProgress ReadStoredProgress(DBMgr& db)
{
    SavedProgress progress;
    for (const SavedKey& key : kSavedKeys) {
        WithField(key, progress, [&](auto& value) {
            using T = std::decay_t<decltype(value)>;
            // The field's type, not key.kind, picks the getter, so the two must agree in every
            // table row.
            if constexpr (std::is_same_v<T, std::int32_t>) value = db.GetInt(key.name);
            else if constexpr (std::is_same_v<T, float>) value = db.GetFloat(key.name);
            else value = db.GetString(key.name);
        });
    }
    return progress;
}

SavedProgress ReadCheckedProgress(DBMgr& db, std::string_view who)
{
    SavedProgress progress = ReadStoredProgress(db);
    for (const SavedKey& key : kSavedKeys) {
        // YunId and SaveCount have no show function and stay exactly as the store gave them.
        if (!key.show) continue;
        WithField(key, progress, [&](auto& value) {
            using T = std::decay_t<decltype(value)>;
            std::string fault;
            if constexpr (std::is_same_v<T, std::string>) {
                // The player data salvages a slot text slot by slot, and a
                // time that is no number at all stops the start-up.
                if (key.rule == TextRule::Slots) return;
                // "-5" is a whole number, so it goes on, fails the range and becomes "0"; "abc" is
                // left in place for InitData to throw on.
                std::int64_t seconds = 0;
                if (key.rule == TextRule::Time && !value.empty() && !IsWholeNumber(value, seconds)) return;
                fault = SavedValueFault(key, value);
                if (fault.empty()) return;
                engine::log::Warn("{}: the stored \"{}\" \"{}\" {}; a new player's \"{}\" is used", who, key.name, value,
                                  fault, key.text);
                value = std::string(key.text);
            } else {
                // A CarPosUnlockLevel of 9 exceeds the limit of 8 and becomes 1; an infinite Gold
                // fails its upper bound and becomes 0.
                fault = SavedValueFault(key, static_cast<double>(value));
                if (fault.empty()) return;
                engine::log::Warn("{}: the stored \"{}\" {} {}; a new player's {} is used", who, key.name, value, fault,
                                  key.number);
                value = static_cast<T>(key.number);
            }
        });
    }
    return progress;
}

void StagePlayerProgress(DBMgr& db, const SavedProgress& progress)
{
    // WithField needs a mutable SavedProgress, so the const argument is copied first.
    SavedProgress copy = progress;
    for (const SavedKey& key : kSavedKeys) {
        // Skipping these keeps the caller's YunId and SaveCount from overwriting the values the
        // storage layer maintains.
        if (!key.show) continue;
        WithField(key, copy, [&](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::int32_t>) db.SetInt(key.name, value);
            else if constexpr (std::is_same_v<T, float>) db.SetFloat(key.name, value);
            else db.SetString(key.name, value);
        });
    }
}

} // namespace game
