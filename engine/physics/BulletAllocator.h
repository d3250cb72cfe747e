#pragma once
// Bullet allocates through btAlignedAlloc (never operator new). Every new
// pair of touching bodies makes its contact algorithm, which grows small
// scratch arrays on first use and frees them when the pair ends: a car
// crossing floor tiles would allocate a few blocks per tile. Small blocks
// are therefore recycled through free lists by size, topped up with spare
// blocks whenever bodies are built (which allocates anyway); only blocks the
// lists cannot serve come from the heap, so a race allocates nothing.
// Private to the physics module.

#include <cstdint>

namespace engine::physics_detail {

// Routes Bullet's allocator through the recycling lists. Called before the
// first Bullet object of the process exists (a block Bullet took from the
// default allocator must not come back through these lists); later calls do
// nothing.
void InstallAllocator();
// Tops every free list up to its stock of spare blocks.
void TopUpFreeLists();
// Heap allocations made for Bullet so far (recycled blocks do not count).
std::uint64_t HeapAllocationCount();

} // namespace engine::physics_detail
