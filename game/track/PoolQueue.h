#pragma once
// The objects waiting under one pool key, first in, first out: a vector
// read from a moving front. When the queue runs empty it starts again at the
// front of the same storage, so a track that gives its floors back and takes
// them again allocates nothing once the storage has grown to fit.

#include "engine/scene/NodeHandle.h"

#include <cstddef>
#include <vector>

namespace game {

class PoolQueue {
public:
    using const_iterator = std::vector<engine::NodeHandle>::const_iterator;

    bool empty() const { return head == items.size(); }
    std::size_t size() const { return items.size() - head; }
    // The one that has waited longest; the queue must not be empty.
    const engine::NodeHandle& front() const { return items[head]; }
    void pop_front()
    {
        if (++head < items.size()) return;
        items.clear();
        head = 0;
    }
    void push_back(const engine::NodeHandle& object)
    {
        // Before the storage grows, the spent front is given back to it.
        if (head > 0 && items.size() == items.capacity()) {
            items.erase(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(head));
            head = 0;
        }
        items.push_back(object);
    }
    const_iterator begin() const { return items.begin() + static_cast<std::ptrdiff_t>(head); }
    const_iterator end() const { return items.end(); }

private:
    std::vector<engine::NodeHandle> items;
    std::size_t head = 0;
};

} // namespace game
