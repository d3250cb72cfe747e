/*
 * Connects a screen's sound and music buttons to AudioMgr and mirrors its state in their icons. A
 * tap flips the value in AudioMgr, then Refresh reads it back, so the icons show what AudioMgr
 * holds and not a local copy.
 */
#include "game/ui/SoundSwitches.h"

#include "game/ui/AudioMgr.h"
#include "game/ui/UIBase.h"

#include "engine/gui/SpriteStore.h"
#include "engine/gui/UiImage.h"
#include "engine/scene/Node.h"
#include "engine/world/World.h"

namespace game::SoundSwitches {
namespace {

constexpr const char* kAtlas = "Texture/Atlas/UI";

void ShowIcon(UIBase& screen, const char* button, bool on, const char* onSprite, const char* offSprite)
{
    engine::Node* node = UIBase::FindTf(screen.GetNode(), button);
    engine::Node* icon = node ? node->Find("icon") : nullptr;
    auto* image = icon ? icon->GetComponent<engine::UiImage>() : nullptr;
    // A missing button, icon child or image ends up here as null, so screens without switches pass
    // through.
    if (!image) return;
    image->SetSprite(&engine::SpriteStore::Of(screen.GetWorld()).Get(kAtlas, on ? onSprite : offSprite));
}

} // namespace

void Bind(UIBase& screen)
{
    // The callback keeps a reference to the screen, which must outlive it.
    screen.AddBtnClick(kSoundButton, [&screen] {
        if (AudioMgr* audio = AudioMgr::TryIns()) audio->SetSoundOn(!audio->SoundOn());
        Refresh(screen);
    });
    screen.AddBtnClick(kMusicButton, [&screen] {
        if (AudioMgr* audio = AudioMgr::TryIns()) audio->SetMusicOn(!audio->MusicOn());
        Refresh(screen);
    });
    Refresh(screen);
}

void Refresh(UIBase& screen)
{
    const AudioMgr* audio = AudioMgr::TryIns();
    if (!audio) return;
    ShowIcon(screen, kSoundButton, audio->SoundOn(), kSoundOn, kSoundOff);
    ShowIcon(screen, kMusicButton, audio->MusicOn(), kMusicOn, kMusicOff);
}

} // namespace game::SoundSwitches
