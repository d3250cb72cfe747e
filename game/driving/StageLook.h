#pragma once
// The race's sky and the world far below it, one look per ten stages, so a
// player sees how far they have come. Sits on the race camera and sets its
// backdrop (and the sun's ambient tint) whenever the player's stage enters
// another band; stages past the table keep the last band's look, as they
// keep its track.

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {
class Camera;
}

namespace game {

class StageLook : public engine::Component {
public:
    static constexpr int kStagesPerBand = 10;

    struct Palette {
        engine::Color top, bottom, tiles;
    };
    // The band of a stage (0 for stages 1-10, ...), given how many stages
    // the table has; below 1 counts as stage 1.
    static int BandOf(int stage, int stages);
    static const Palette& PaletteOf(int band);
    static int BandCount();

    // The band last put on the camera, -1 before the first.
    int ShownBand() const { return shownBand; }

protected:
    void Start() override;
    void Update(float dt) override;

private:
    void Show(int band);

    engine::Camera* cam = nullptr;
    int stages = 0;
    int shownBand = -1;
};

} // namespace game
