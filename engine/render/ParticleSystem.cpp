/*
 * Runs particles on the CPU: each Update ages and moves the live ones, then emits new ones from
 * the rate and the burst schedule. Awake seeds the random source, and Start or a later OnEnable
 * begins playback through Play, which resets the cycle clock that Update advances. Emit is the
 * single place where particles are born, for both the rate and the bursts. Stopping ends the
 * schedule but leaves live particles to age out, since Update keeps running until the list is
 * empty.
 */
#include "engine/render/ParticleSystem.h"

#include "engine/scene/Node.h"
#include "engine/world/World.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

ParticleSystem::ParticleSystem() : RenderComponent(RenderKind::ParticleSystem) {}

void ParticleSystem::Reserve()
{
    if (maxParticles < 0) maxParticles = 0;
    if (particles.capacity() < static_cast<std::size_t>(maxParticles)) particles.reserve(static_cast<std::size_t>(maxParticles));
}

void ParticleSystem::Awake()
{
    std::uint64_t seed = randomSeed;
    if (seed == 0)
        if (World* world = FindWorld())
            seed = static_cast<std::uint64_t>(world->Rng().Range(0, std::numeric_limits<int>::max()));
    rng.Seed(seed);
    Reserve();
}

void ParticleSystem::Start()
{
    // Not in Awake: code that adds the component sets it up before the first frame.
    started = true;
    if (!playOnAwake) return;
    Clear();
    Play();
}

void ParticleSystem::OnEnable()
{
    // An enable that comes before Start is left to Start, so the effect does not begin before its
    // setup is complete.
    if (!started || !playOnAwake) return;
    Clear();
    Play();
}

void ParticleSystem::Play()
{
    Reserve();
    // Update walks the bursts with one forward index, so an entry out of time order would hold
    // back those behind it.
    std::sort(bursts.begin(), bursts.end(), [](const ParticleBurst& a, const ParticleBurst& b) { return a.time < b.time; });
    playing = true;
    cycleTime = 0;
    emitDebt = 0;
    nextBurst = 0;
}

void ParticleSystem::Stop(bool clear)
{
    playing = false;
    if (clear) Clear();
}

void ParticleSystem::Emit(int count)
{
    Reserve();
    const Node& node = GetNode();
    const bool world = simulationSpace == ParticleSpace::World;
    const Quat rotation = world ? node.Rotation() : Quat::Identity();
    const Vec3 origin = world ? node.Position() : Vec3{};
    const float cosMax = std::cos(Clamp(coneAngle, 0.0f, 180.0f) * kDegToRad);
    for (int i = 0; i < count && particles.size() < static_cast<std::size_t>(maxParticles); ++i) {
        // An even draw of the cosine spreads directions evenly over the cone's cap; an even draw
        // of the angle would crowd them around the axis.
        const float cosT = Lerp(1.0f, cosMax, rng.Value());
        const float sinT = std::sqrt(std::max(0.0f, 1 - cosT * cosT));
        const float phi = rng.Range(0.0f, 2 * kPi);
        const Vec3 dir = rotation * Vec3{sinT * std::cos(phi), sinT * std::sin(phi), cosT};
        Vec3 offset;
        if (shapeRadius > 0) {
            const float z = rng.Range(-1.0f, 1.0f), a = rng.Range(0.0f, 2 * kPi), r = std::sqrt(1 - z * z);
            // The cube root spreads births evenly through the ball's volume; without it they would
            // bunch at the centre.
            offset = Vec3{r * std::cos(a), r * std::sin(a), z} * (shapeRadius * std::cbrt(rng.Value()));
        }
        Particle p;
        p.position = origin + offset;
        p.velocity = dir * rng.Range(startSpeedMin, startSpeedMax);
        const float mix = rng.Value();
        p.startColor = {Lerp(startColorA.r, startColorB.r, mix), Lerp(startColorA.g, startColorB.g, mix), Lerp(startColorA.b, startColorB.b, mix),
                        Lerp(startColorA.a, startColorB.a, mix)};
        p.startSize = rng.Range(startSizeMin, startSizeMax);
        // The floor keeps the age / lifetime divisions in CurrentColor and CurrentSize away from
        // zero.
        p.lifetime = std::max(rng.Range(startLifetimeMin, startLifetimeMax), 1e-3f);
        particles.push_back(p);
    }
}

Color ParticleSystem::CurrentColor(const Particle& p) const
{
    const Color k = colorOverLifetime.Evaluate(p.age / p.lifetime);
    return {p.startColor.r * k.r, p.startColor.g * k.g, p.startColor.b * k.b, p.startColor.a * k.a};
}

float ParticleSystem::CurrentSize(const Particle& p) const
{
    return p.startSize * Lerp(sizeOverLifetimeStart, sizeOverLifetimeEnd, p.age / p.lifetime);
}

void ParticleSystem::Update(float dt)
{
    if (dt <= 0 || (particles.empty() && !playing)) return;
    // Gravity is a world direction; local particles feel it turned into the
    // node's frame (no gravity needs no turning, and spares the walk up the
    // node's parents that a nitro flame's systems would make every frame).
    const bool turn = !particles.empty() && simulationSpace == ParticleSpace::Local && !(gravity == Vec3{});
    const Vec3 g = turn ? GetNode().Rotation().Inverse() * gravity : gravity;
    const float keep = std::max(0.0f, 1 - drag * dt);
    for (std::size_t i = 0; i < particles.size();) {
        Particle& p = particles[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // The last particle fills the gap and i stays put, so the moved one is still stepped
            // this frame. Order in the list is not kept.
            p = particles.back();
            particles.pop_back();
            continue;
        }
        p.velocity = (p.velocity + g * dt) * keep;
        p.position += p.velocity * dt;
        ++i;
    }

    if (!playing) return;
    emitDebt += rateOverTime * dt;
    if (emitDebt >= 1) {
        const float whole = std::floor(emitDebt);
        // The fraction carries over: a debt of 2.5 emits 2 and leaves 0.5 for later frames.
        emitDebt -= whole;
        Emit(static_cast<int>(whole));
    }
    cycleTime += dt;
    for (;;) {
        // With duration 5 and cycleTime 5.2, bursts up to 5 fire first, then the loop goes round
        // with 0.2 for the next cycle's early bursts.
        const float reached = std::min(cycleTime, duration);
        while (nextBurst < bursts.size() && bursts[nextBurst].time <= reached) Emit(bursts[nextBurst++].count);
        if (cycleTime < duration) break;
        if (!looping || duration <= 0) {
            playing = false;
            break;
        }
        cycleTime -= duration;
        nextBurst = 0;
    }
}

} // namespace engine
