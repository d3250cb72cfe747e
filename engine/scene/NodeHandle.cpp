#include "engine/scene/NodeHandle.h"

namespace engine {

NodeTable::Entry NodeTable::Add(Node& node)
{
    std::uint32_t index = freeHead;
    if (index != kNoSlot) {
        freeHead = slots[index].nextFree;
    } else {
        if (slots.size() >= kNoSlot) throw std::length_error("NodeTable::Add(): more nodes than a handle can name");
        index = static_cast<std::uint32_t>(slots.size());
        slots.emplace_back();
    }
    Slot& slot = slots[index];
    slot.node = &node;
    slot.nextFree = kNoSlot;
    ++live;
    return {index, slot.generation};
}

void NodeTable::Remove(std::uint32_t index)
{
    Slot& slot = slots.at(index);
    slot.node = nullptr;
    --live;
    // A slot whose generation would wrap is retired rather than reused, so
    // that no old handle can ever match again.
    if (++slot.generation == 0) return;
    slot.nextFree = freeHead;
    freeHead = index;
}

} // namespace engine
