#pragma once
// A reference to a Node that knows when the node is gone. Nodes are freed at
// the end of the frame in which they are destroyed, and whoever kept a plain
// pointer across frames would then hold a dangling one; a handle instead
// reads as "no object" (Get() is null) from the moment its node is freed.
//
// A handle is an index into its scene's node table plus the generation of
// that slot when the node took it. Freeing a node bumps its slot's
// generation and puts the slot on a free list, so a new node may reuse the
// slot without an old handle ever finding it. A lookup is a bounds check and
// a compare: no allocation, no search.
//
// Handles observe; they never keep a node alive. They must not be read after
// their scene itself has gone (holders live inside the World that owns it).

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace engine {

class Node;

class NodeTable {
public:
    NodeTable() = default;
    NodeTable(const NodeTable&) = delete;
    NodeTable& operator=(const NodeTable&) = delete;

    struct Entry {
        std::uint32_t index = 0;
        std::uint32_t generation = 0;
    };

    // Takes a free slot (or a new one) for node.
    Entry Add(Node& node);
    // Frees the slot: every handle to it reads as no object from now on.
    void Remove(std::uint32_t index);

    Node* Resolve(std::uint32_t index, std::uint32_t generation) const
    {
        if (index >= slots.size()) return nullptr;
        const Slot& slot = slots[index];
        return slot.generation == generation ? slot.node : nullptr;
    }
    // The generation of a slot in use.
    std::uint32_t Generation(std::uint32_t index) const { return slots[index].generation; }
    // Nodes alive in the table.
    std::size_t LiveCount() const { return live; }

private:
    static constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;
    struct Slot {
        Node* node = nullptr;
        std::uint32_t generation = 0;
        // Next free slot while this one is free: the free list lives in the
        // table itself, so freeing a node never allocates.
        std::uint32_t nextFree = kNoSlot;
    };
    std::vector<Slot> slots;
    std::uint32_t freeHead = kNoSlot;
    std::size_t live = 0;
};

class NodeHandle {
public:
    NodeHandle() = default;
    // Implicit, so that a found or created node can be stored as it is. A
    // handle names a node, as Node::Handle() does; it carries no constness.
    NodeHandle(const Node* node); // NOLINT(google-explicit-constructor)
    NodeHandle(const Node& node); // NOLINT(google-explicit-constructor)

    // The node, or null when the handle is empty or its node has been freed.
    Node* Get() const { return table ? table->Resolve(index, generation) : nullptr; }
    explicit operator bool() const { return Get() != nullptr; }
    // Reaching through a handle whose node is gone is a programming error:
    // it throws rather than touch freed memory.
    Node& operator*() const { return Checked(); }
    Node* operator->() const { return &Checked(); }

    // Forgets the node.
    void Reset() { *this = NodeHandle{}; }

    // The same slot and generation: the same node, or two handles to one
    // freed node.
    bool operator==(const NodeHandle& other) const
    {
        // The index first: it tells two nodes of one scene apart at once.
        return index == other.index && generation == other.generation && table == other.table;
    }
    // What the handle reads as now: a freed node's handle equals nullptr.
    friend bool operator==(const NodeHandle& handle, const Node* node) { return handle.Get() == node; }

private:
    friend class Node;
    NodeHandle(const NodeTable& t, NodeTable::Entry entry) : table(&t), index(entry.index), generation(entry.generation) {}
    Node& Checked() const
    {
        if (Node* node = Get()) return *node;
        throw std::logic_error(table ? "NodeHandle: the node no longer exists" : "NodeHandle: the handle is empty");
    }

    const NodeTable* table = nullptr;
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
};

} // namespace engine
