#pragma once
// The sound and music switches a screen shows (the garage and the pause
// menu): buttons named "soundBtn" and "musicBtn", each with an "icon" child
// that shows the switch's state. A tap flips the player's switch in
// AudioMgr, which keeps it; every screen showing switches reads them again
// when it opens, so the garage and the pause menu never disagree.

namespace game {

class UIBase;

namespace SoundSwitches {

inline constexpr const char* kSoundButton = "soundBtn";
inline constexpr const char* kMusicButton = "musicBtn";
// The icons' sprites in the UI atlas, switched on and off.
inline constexpr const char* kSoundOn = "icon_sound";
inline constexpr const char* kSoundOff = "icon_sound_off";
inline constexpr const char* kMusicOn = "icon_music";
inline constexpr const char* kMusicOff = "icon_music_off";

// Binds the screen's switch buttons (a screen without them is left alone).
void Bind(UIBase& screen);
// Shows the switches' state on the screen's icons.
void Refresh(UIBase& screen);

} // namespace SoundSwitches
} // namespace game
