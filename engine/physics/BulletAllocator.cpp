#include "engine/physics/BulletAllocator.h"

#include <LinearMath/btAlignedAllocator.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <mutex>

namespace engine::physics_detail {
namespace {

// Each block starts with a header holding its size class (-1: a large block
// straight from the heap); 16 bytes keep the payload as aligned as malloc's.
constexpr std::size_t kHeader = 16;
constexpr std::array<std::size_t, 6> kClassSizes{64, 128, 256, 512, 1024, 2048};
// Free blocks each list is topped up to (about 30 KB in all): enough for
// the scratch arrays of the few pairs a moving body makes at once.
constexpr std::array<int, 6> kStock{32, 32, 32, 8, 4, 4};

struct FreeBlock {
    FreeBlock* next;
};

struct Lists {
    std::mutex mutex;
    std::array<FreeBlock*, kClassSizes.size()> heads{};
    std::array<int, kClassSizes.size()> free{};
};

// Trivially destroyed, so blocks Bullet frees during exit still have lists
// to go back to.
constinit Lists lists;
std::atomic<std::uint64_t> heapAllocations{0};

int ClassOf(std::size_t total)
{
    for (std::size_t i = 0; i < kClassSizes.size(); ++i)
        if (total <= kClassSizes[i]) return static_cast<int>(i);
    return -1;
}

void* Allocate(std::size_t size)
{
    const std::size_t total = size + kHeader;
    const int cls = ClassOf(total);
    unsigned char* raw = nullptr;
    if (cls >= 0) {
        std::lock_guard lock(lists.mutex);
        if (FreeBlock* b = lists.heads[static_cast<std::size_t>(cls)]) {
            lists.heads[static_cast<std::size_t>(cls)] = b->next;
            --lists.free[static_cast<std::size_t>(cls)];
            raw = reinterpret_cast<unsigned char*>(b);
        }
    }
    if (!raw) {
        raw = static_cast<unsigned char*>(std::malloc(cls >= 0 ? kClassSizes[static_cast<std::size_t>(cls)] : total));
        if (!raw) return nullptr;
        heapAllocations.fetch_add(1, std::memory_order_relaxed);
    }
    *reinterpret_cast<int*>(raw) = cls;
    return raw + kHeader;
}

void Release(void* p)
{
    if (!p) return;
    unsigned char* raw = static_cast<unsigned char*>(p) - kHeader;
    const int cls = *reinterpret_cast<int*>(raw);
    if (cls < 0) {
        std::free(raw);
        return;
    }
    std::lock_guard lock(lists.mutex);
    auto* b = reinterpret_cast<FreeBlock*>(raw);
    b->next = lists.heads[static_cast<std::size_t>(cls)];
    lists.heads[static_cast<std::size_t>(cls)] = b;
    ++lists.free[static_cast<std::size_t>(cls)];
}

} // namespace

void InstallAllocator()
{
    static const bool installed = [] {
        btAlignedAllocSetCustom(Allocate, Release);
        return true;
    }();
    (void)installed;
}

void TopUpFreeLists()
{
    std::lock_guard lock(lists.mutex);
    for (std::size_t c = 0; c < kClassSizes.size(); ++c)
        while (lists.free[c] < kStock[c]) {
            auto* b = static_cast<FreeBlock*>(std::malloc(kClassSizes[c]));
            if (!b) return;
            b->next = lists.heads[c];
            lists.heads[c] = b;
            ++lists.free[c];
        }
}

std::uint64_t HeapAllocationCount() { return heapAllocations.load(std::memory_order_relaxed); }

} // namespace engine::physics_detail
