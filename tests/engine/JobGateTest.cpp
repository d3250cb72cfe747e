/*
 * Checks that a frame can wait for background work and then receive the answers in a fixed order,
 * and that a clock driven by frames stays exact. A request counts as a job in the queue's JobGate,
 * a worker does it, and the callback waits in the MainThreadQueue until Drain runs it on the
 * calling thread. The order is ask, Await, Drain; draining without the wait could miss answers
 * from a slow worker.
 */
#include "engine/cloud/LocalCloudStore.h"
#include "engine/core/JobGate.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/SteppedUtcClock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using engine::CloudObject;
using engine::CloudResult;
using engine::LocalCloudStore;
using engine::LocalCloudStoreDef;
using engine::MainThreadQueue;

namespace {

std::filesystem::path TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "dg-job-gate-XXXXXX").string();
    // mkdtemp writes the unique name over the X's in place, so it needs the string's own buffer
    // and not a constant.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    return pattern;
}

} // namespace

// A deterministic frame awaits the gate, then drains: every answer to the
// requests of the frame before must be there by then, each of them in that
// one drain, however slow the worker was.
TEST(JobGate, EveryRequestOfAFrameIsAnsweredInTheNextOne)
{
    const auto root = TempFolder();
    // Declared outside the inner block so that it outlives the store, whose worker posts to it.
    // The store is gone before the folder is removed.
    MainThreadQueue queue;
    {
        LocalCloudStore store(LocalCloudStoreDef{root / "cloud"}, queue);
        store.Initialize("drift-garage", "");
        std::vector<std::string> answered;
        for (int frame = 0; frame < 5; ++frame) {
            // Frame `frame` asks; the next frame's start waits and drains.
            const int asked = frame + 1;
            for (int i = 0; i < asked; ++i) {
                CloudObject object = CloudObject::New("MyData");
                object.Set("adid", "a" + std::to_string(frame));
                // The callback touches `answered` without a lock, which works because it runs
                // inside Drain on this thread.
                store.SaveAsync(object, [&answered, frame](CloudResult<void> saved) {
                    answered.push_back(saved ? "saved" + std::to_string(frame) : saved.Error().message);
                });
                store.Query("MyData").WhereEqualTo("adid", "a" + std::to_string(frame)).CountAsync([&answered, frame](CloudResult<int> n) {
                    answered.push_back(n ? "count" + std::to_string(frame) : n.Error().message);
                });
            }
            // An answer delivered before the drain would be wiped here, and the count below would
            // then fall short.
            answered.clear();
            queue.Jobs().Await();
            // The gate counts work and not deliveries: it is back at zero although no callback has
            // run yet.
            EXPECT_EQ(queue.Jobs().Out(), 0u);
            queue.Drain();
            ASSERT_EQ(answered.size(), static_cast<std::size_t>(2 * asked)) << "frame " << frame;
            // Answers keep the order of the requests, a save and then a count each time. Frame 4
            // asks 5 times and expects 10 answers.
            for (std::size_t i = 0; i < answered.size(); ++i)
                EXPECT_EQ(answered[i], (i % 2 ? "count" : "saved") + std::to_string(frame));
        }
    }
    std::filesystem::remove_all(root);
}

// Work dropped by a shutdown counts out too, or the next frame would wait forever.
TEST(JobGate, AShutdownWithQueuedWorkLeavesNothingToWaitFor)
{
    const auto root = TempFolder();
    MainThreadQueue queue;
    {
        LocalCloudStore store(LocalCloudStoreDef{root / "cloud"}, queue);
        store.Initialize("drift-garage", "");
        for (int i = 0; i < 50; ++i) store.Query("MyData").WhereEqualTo("adid", "x").CountAsync([](CloudResult<int>) {});
        store.Shutdown();
        EXPECT_EQ(queue.Jobs().Out(), 0u);
        // Must return at once; a job dropped without being counted out would hang the test here.
        queue.Jobs().Await();
        // A request made after the shutdown must not leave a job out either, since no worker is
        // there to finish it.
        store.Query("MyData").WhereEqualTo("adid", "x").CountAsync([](CloudResult<int>) {});
        EXPECT_EQ(queue.Jobs().Out(), 0u);
    }
    std::filesystem::remove_all(root);
}

TEST(JobGate, AwaitReturnsOnlyOnceTheLastJobFinished)
{
    engine::JobGate gate;
    constexpr int kJobs = 8;
    std::atomic<int> done{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < kJobs; ++i) {
        // Counted before the thread exists. If the thread did it, Await could see zero and return
        // before some jobs had even started.
        gate.Started();
        workers.emplace_back([&, i] {
            std::this_thread::sleep_for(std::chrono::milliseconds(2 * i));
            // The work comes before Finished; the other way round Await could return with `done`
            // still one short.
            ++done;
            gate.Finished();
        });
    }
    gate.Await();
    EXPECT_EQ(done.load(), kJobs);
    for (auto& w : workers) w.join();
    // An unmatched finish is ignored rather than wrapping the count round.
    gate.Finished();
    EXPECT_EQ(gate.Out(), 0u);
}

TEST(SteppedUtcClock, ReadsTheStartPlusTheFramesSummedAndNothingElse)
{
    const std::int64_t start = 1'798'200'000LL * engine::kTicksPerSecond;
    struct Case {
        int frames;
        double step;
        std::int64_t elapsedTicks;
    };
    // One frame of 1/60 s is 166666.67 ticks, so rounding frame by frame would drift. Cutting off
    // the fraction would lose 144000 ticks over the 216000 frames of an hour, and the expected
    // value allows no error at all.
    const Case cases[] = {
        {0, 1.0 / 60, 0},
        {60, 1.0 / 60, engine::kTicksPerSecond},
        {216000, 1.0 / 60, 3600 * engine::kTicksPerSecond},
        {3, 0.25, 7'500'000},
    };
    for (const Case& c : cases) {
        engine::SteppedUtcClock clock(start);
        for (int i = 0; i < c.frames; ++i) clock.Advance(c.step);
        EXPECT_EQ(clock.NowTicks(), start + c.elapsedTicks) << c.frames << " x " << c.step;
        // Reading does not move it: only frames do.
        EXPECT_EQ(clock.NowTicks(), clock.NowTicks());
    }
}
