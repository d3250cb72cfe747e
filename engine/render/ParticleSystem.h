#pragma once
// Camera-facing particles: bursts and continuous emission from the node,
// in a cone around its forward, with colour and size over each particle's
// life, gravity and drag. Enough for fireworks and drift smoke. Simulated in
// the component's frame step with scaled time (a frozen game freezes them);
// storage for maxParticles is reserved up front, so a running system allocates nothing.

#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/render/Gradient.h"
#include "engine/render/Material.h"
#include "engine/render/RenderComponent.h"

#include <cstdint>
#include <span>
#include <vector>

namespace engine {

struct ParticleBurst {
    // Seconds into each cycle of the system's duration.
    float time = 0;
    int count = 30;
};

enum class ParticleSpace {
    World, // particles stay where they were emitted as the node moves on (smoke)
    Local  // particles move with the node
};

class ParticleSystem final : public RenderComponent {
public:
    struct Particle {
        Vec3 position; // world or node space, as simulationSpace says
        Vec3 velocity;
        Color startColor;
        float startSize = 1;
        float age = 0;
        float lifetime = 1;
    };

    ParticleSystem();

    // --- emission --------------------------------------------------------
    float duration = 5;
    bool looping = true;
    // Start playing at the first frame, and afresh whenever the component
    // becomes active again (a pooled effect replays when reused).
    bool playOnAwake = true;
    float rateOverTime = 10; // particles per second while playing
    std::vector<ParticleBurst> bursts;
    int maxParticles = 1000;

    // --- each particle at birth (uniform in [min, max]) ------------------
    float startLifetimeMin = 1, startLifetimeMax = 1;
    float startSpeedMin = 5, startSpeedMax = 5;
    float startSizeMin = 1, startSizeMax = 1;
    // A random mix between the two.
    Color startColorA = Color::White(), startColorB = Color::White();
    // Directions within this angle (degrees) of the node's forward; 180: any direction.
    float coneAngle = 25;
    // Birth points in a ball of this radius around the node.
    float shapeRadius = 0;

    // --- over each particle's life -----------------------------------------
    Gradient colorOverLifetime;  // multiplies the start colour
    float sizeOverLifetimeStart = 1, sizeOverLifetimeEnd = 1;
    Vec3 gravity;                // world units per second squared
    float drag = 0;              // fraction of speed lost per second
    ParticleSpace simulationSpace = ParticleSpace::World;

    // Texture (none: a soft round dot), colour and blend; lighting is ignored.
    Material material{Color::White(), nullptr, false, BlendMode::Transparent, true};
    // 0: drawn from the World's random source when the system wakes.
    std::uint64_t randomSeed = 0;

    void Play();
    // Ends emission; live particles finish their lives unless clear is set.
    void Stop(bool clear = false);
    void Clear() { particles.clear(); }
    // Emits count particles now (up to maxParticles alive), playing or not.
    void Emit(int count);

    bool IsPlaying() const { return playing; }
    // Playing or still showing particles.
    bool IsAlive() const { return playing || !particles.empty(); }
    std::span<const Particle> Particles() const { return particles; }
    Color CurrentColor(const Particle& p) const;
    float CurrentSize(const Particle& p) const;

protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update(float dt) override;

private:
    void Reserve();

    std::vector<Particle> particles;
    Random rng;
    float cycleTime = 0;
    float emitDebt = 0;
    std::size_t nextBurst = 0;
    bool playing = false;
    bool started = false;
};

} // namespace engine
