#pragma once
// The JSON document model: config tables and the cloud snapshot.
//
// Numbers are typed by their literal: 5 is a whole number, 5.0 and 5e0 are
// real numbers, and each typed read accepts its own kind only. A table that
// says 25 where a real is expected is broken, and the error names the place
// (document, row, column) so it can be fixed in the data rather than guessed
// around in code.
//
// A JsonDocument owns the tree; a JsonNode is a cheap handle into it (two
// pointers) that stays valid as long as the document lives and is not changed.
// Indexing and typed reads allocate nothing unless they throw.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace json_detail {
struct DocumentData;
}

class JsonNode {
public:
    // A member of this object; throws when this is not an object or the
    // member is missing.
    JsonNode operator[](std::string_view key) const;
    bool Has(std::string_view key) const;
    // Members of an object or elements of an array; throws for anything else.
    std::size_t Count() const;

    // Whole-number literal only. A value wider than 32 bits keeps its low 32 bits.
    std::int32_t AsInt() const;
    // Literal with a fraction or an exponent only (5.0, 5e0; never 5).
    double AsDouble() const;
    const std::string& AsString() const;

    bool IsObject() const { return node->is_object(); }
    bool IsInt() const { return node->is_number_integer(); }
    // A whole-number literal that AsInt reads exactly (within 32 bits).
    bool IsInt32() const;
    bool IsDouble() const { return node->is_number_float(); }
    bool IsString() const { return node->is_string(); }

    // The members of an object in document order; throws for anything else.
    class MemberRange;
    MemberRange Members() const;

    // Compact text of this node (see JsonDocument::Write).
    std::string Write() const;

    // Two handles are equal when they name the same node of the same document.
    bool operator==(const JsonNode&) const = default;

private:
    friend class JsonDocument;
    JsonNode(const nlohmann::ordered_json* n, const json_detail::DocumentData* d) : node(n), doc(d) {}
    [[noreturn]] void Fail(std::string_view problem) const;

    const nlohmann::ordered_json* node;
    const json_detail::DocumentData* doc;
};

// One member of an object while walking it.
struct JsonMember {
    std::string_view key;
    JsonNode value;
};

class JsonNode::MemberRange {
public:
    class Iterator {
    public:
        using Base = nlohmann::ordered_json::object_t::const_iterator;
        Iterator(Base b, const json_detail::DocumentData* d) : it(b), doc(d) {}
        JsonMember operator*() const { return JsonMember{it->first, JsonNode(&it->second, doc)}; }
        Iterator& operator++() { ++it; return *this; }
        bool operator==(const Iterator& o) const { return it == o.it; }

    private:
        Base it;
        const json_detail::DocumentData* doc;
    };

    Iterator begin() const { return {first, doc}; }
    Iterator end() const { return {last, doc}; }

private:
    friend class JsonNode;
    MemberRange(Iterator::Base b, Iterator::Base e, const json_detail::DocumentData* d) : first(b), last(e), doc(d) {}
    Iterator::Base first, last;
    const json_detail::DocumentData* doc;
};

class JsonDocument {
public:
    // An empty object. `name` opens every message about this document, e.g.
    // `CfgMgr: table "car_attr"`. `levels` names the members at each depth in
    // those messages ({"row", "column"} for a table); deeper ones are "member".
    // A moved-from document may only be destroyed or assigned to.
    explicit JsonDocument(std::string name, std::vector<std::string> levels = {});
    ~JsonDocument();
    JsonDocument(JsonDocument&&) noexcept;
    JsonDocument& operator=(JsonDocument&&) noexcept;

    // Parses one whole JSON text. Throws JsonError naming the document and the
    // line and column of a syntax error, or the path of a duplicate member.
    // A whole number too wide for 64 bits is kept modulo 2^64 (its low 32 bits,
    // all that AsInt reads, are exact).
    static JsonDocument Parse(std::string_view text, std::string name, std::vector<std::string> levels = {});

    JsonNode Root() const;
    JsonNode operator[](std::string_view key) const { return Root()[key]; }
    bool Has(std::string_view key) const { return Root().Has(key); }
    std::size_t Count() const { return Root().Count(); }
    const std::string& Name() const;

    // Sets a member of the root object, replacing it in place or adding it at
    // the end; throws when the root is not an object, or for a real that is
    // not finite. Handles taken before a change may no longer be valid.
    void Set(std::string_view key, std::int32_t value);
    void Set(std::string_view key, double value);
    void Set(std::string_view key, std::string_view value);

    // Compact text: no spaces; reals with 15 significant digits and always a
    // fraction or an exponent (100.0); strings escaped to printable ASCII
    // (\uXXXX beyond it). Throws JsonError for a string that is not UTF-8.
    std::string Write() const { return Root().Write(); }

private:
    std::unique_ptr<json_detail::DocumentData> data;
};

} // namespace engine
