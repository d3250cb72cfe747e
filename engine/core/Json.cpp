#include "engine/core/Json.h"

#include "engine/core/NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>
#include <variant>

namespace engine {

using Value = nlohmann::ordered_json;

namespace json_detail {
struct DocumentData {
    Value root = Value::object();
    std::string name;
    std::vector<std::string> levels;
};
} // namespace json_detail

using json_detail::DocumentData;

namespace {

// A step on the way from the root to a node: a member key or an array index.
using PathStep = std::variant<std::string_view, std::size_t>;

// Error paths are rebuilt by searching the tree for the node, so a handle
// needs to carry nothing but two pointers. Only the failing call pays.
bool FindPath(const Value& from, const Value* target, std::vector<PathStep>& path)
{
    if (&from == target) return true;
    if (from.is_object()) {
        for (const auto& [key, child] : from.get_ref<const Value::object_t&>()) {
            path.emplace_back(std::string_view(key));
            if (FindPath(child, target, path)) return true;
            path.pop_back();
        }
    } else if (from.is_array()) {
        const auto& items = from.get_ref<const Value::array_t&>();
        for (std::size_t i = 0; i < items.size(); ++i) {
            path.emplace_back(i);
            if (FindPath(items[i], target, path)) return true;
            path.pop_back();
        }
    }
    return false;
}

const std::string& LevelName(const DocumentData& doc, std::size_t depth)
{
    static const std::string member = "member";
    return depth < doc.levels.size() ? doc.levels[depth] : member;
}

void AppendKey(std::string& out, const DocumentData& doc, std::size_t depth, std::string_view key)
{
    out += ' ';
    out += LevelName(doc, depth);
    out += " \"";
    out += key;
    out += '"';
}

// `<document> row "3" column "max_speed"`; `depth` receives the node's depth.
std::string Place(const DocumentData& doc, const Value* node, std::size_t* depth = nullptr)
{
    std::string out = doc.name;
    std::vector<PathStep> path;
    FindPath(doc.root, node, path);
    if (depth) *depth = path.size();
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (const auto* key = std::get_if<std::string_view>(&path[i]))
            AppendKey(out, doc, i, *key);
        else
            out += " [" + std::to_string(std::get<std::size_t>(path[i])) + "]";
    }
    return out;
}

std::string Describe(const Value& v)
{
    switch (v.type()) {
    case Value::value_t::object: return "an object";
    case Value::value_t::array: return "an array";
    case Value::value_t::null: return "null";
    case Value::value_t::discarded: return "nothing";
    default: break;
    }
    std::string text = v.dump(-1, ' ', true, Value::error_handler_t::replace);
    if (text.size() > 60) text = text.substr(0, 57) + "...";
    return text;
}

// A whole-number literal too wide even for 64 bits; the parser hands it over
// as a real. Reduced modulo 2^64 it still has the right low 32 bits.
std::int64_t WrapWholeLiteral(std::string_view literal)
{
    const bool negative = !literal.empty() && literal.front() == '-';
    if (negative) literal.remove_prefix(1);
    std::uint64_t acc = 0;
    for (char c : literal) acc = acc * 10u + static_cast<std::uint64_t>(c - '0');
    if (negative) acc = 0u - acc;
    return static_cast<std::int64_t>(acc);
}

// Builds the tree from the parser's events, keeping each number's literal
// kind, and refuses duplicate members (a table with row "3" twice has lost a
// row, which must not pass unnoticed).
class TreeBuilder {
public:
    explicit TreeBuilder(DocumentData& d) : doc(d) { open.reserve(8); }

    bool null() { return Add(nullptr); }
    bool boolean(bool v) { return Add(v); }
    bool number_integer(Value::number_integer_t v) { return Add(v); }
    bool number_unsigned(Value::number_unsigned_t v) { return Add(v); }
    bool number_float(Value::number_float_t v, const std::string& literal)
    {
        if (literal.find_first_of(".eE") == std::string::npos) return Add(WrapWholeLiteral(literal));
        return Add(v);
    }
    bool string(std::string& v) { return Add(std::move(v)); }
    bool binary(Value::binary_t&) { return false; }
    bool start_object(std::size_t) { return Open(Value::object()); }
    bool key(std::string& k)
    {
        pendingKey = std::move(k);
        return true;
    }
    bool end_object() { return Close(); }
    bool start_array(std::size_t) { return Open(Value::array()); }
    bool end_array() { return Close(); }
    bool parse_error(std::size_t, const std::string&, const Value::exception& ex)
    {
        // "[json.exception.parse_error.101] parse error at line 2, column 7: ..."
        std::string_view what = ex.what();
        if (const auto cut = what.find("] "); cut != std::string_view::npos) what.remove_prefix(cut + 2);
        error = doc.name + ": " + std::string(what);
        return false;
    }

    const std::string& Error() const { return error; }

private:
    Value* Insert(Value v)
    {
        if (open.empty()) {
            doc.root = std::move(v);
            return &doc.root;
        }
        Value& parent = *open.back();
        if (parent.is_array()) {
            parent.push_back(std::move(v));
            return &parent.back();
        }
        auto [it, added] = parent.get_ref<Value::object_t&>().emplace(pendingKey, std::move(v));
        if (!added) {
            error = Place(doc, &parent) + ": duplicate";
            AppendKey(error, doc, open.size() - 1, pendingKey);
            return nullptr;
        }
        return &it->second;
    }
    bool Add(Value v) { return Insert(std::move(v)) != nullptr; }
    bool Open(Value container)
    {
        Value* placed = Insert(std::move(container));
        if (!placed) return false;
        open.push_back(placed);
        return true;
    }
    bool Close()
    {
        open.pop_back();
        return true;
    }

    DocumentData& doc;
    // The containers still open, innermost last. Each is the last child of
    // the one before it, and only the innermost grows, so the pointers hold.
    std::vector<Value*> open;
    std::string pendingKey;
    std::string error;
};

void WriteReal(std::string& out, double v)
{
    char buf[40];
    const std::string_view text(buf, static_cast<std::size_t>(FormatGeneral(buf, v, 15) - buf));
    out += text;
    // Read back, a literal without either would be typed as a whole number.
    if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

void WriteString(std::string& out, const Value& s)
{
    out += s.dump(-1, ' ', true, Value::error_handler_t::strict);
}

void WriteValue(std::string& out, const Value& v, const DocumentData& doc)
{
    switch (v.type()) {
    case Value::value_t::object: {
        out += '{';
        bool first = true;
        for (const auto& [key, child] : v.get_ref<const Value::object_t&>()) {
            if (!first) out += ',';
            first = false;
            WriteString(out, Value(key));
            out += ':';
            WriteValue(out, child, doc);
        }
        out += '}';
        break;
    }
    case Value::value_t::array: {
        out += '[';
        bool first = true;
        for (const auto& child : v.get_ref<const Value::array_t&>()) {
            if (!first) out += ',';
            first = false;
            WriteValue(out, child, doc);
        }
        out += ']';
        break;
    }
    case Value::value_t::number_float: {
        const double d = v.get<double>();
        if (!std::isfinite(d))
            throw JsonError("JsonNode::Write(): " + Place(doc, &v) + ": cannot write the number " + std::to_string(d));
        WriteReal(out, d);
        break;
    }
    case Value::value_t::string: WriteString(out, v); break;
    default: out += v.dump(); break;
    }
}

} // namespace

// --- JsonNode ---------------------------------------------------------------

void JsonNode::Fail(std::string_view problem) const
{
    throw JsonError(Place(*doc, node) + ": " + std::string(problem));
}

JsonNode JsonNode::operator[](std::string_view key) const
{
    if (!node->is_object()) Fail("expected an object, found " + Describe(*node));
    const auto& members = node->get_ref<const Value::object_t&>();
    // Tables keep row "n" as their n-th member: try that slot before scanning.
    if (!key.empty() && key.size() <= 9 && key.front() >= '1' && key.front() <= '9') {
        std::size_t n = 0;
        bool digits = true;
        for (char c : key) {
            digits = digits && c >= '0' && c <= '9';
            n = n * 10 + static_cast<std::size_t>(c - '0');
        }
        if (digits && n <= members.size()) {
            const auto& slot = *(members.begin() + static_cast<std::ptrdiff_t>(n - 1));
            if (slot.first == key) return JsonNode(&slot.second, doc);
        }
    }
    for (const auto& member : members)
        if (member.first == key) return JsonNode(&member.second, doc);
    std::size_t depth = 0;
    std::string message = Place(*doc, node, &depth) + ": no";
    AppendKey(message, *doc, depth, key);
    throw JsonError(message);
}

bool JsonNode::Has(std::string_view key) const
{
    if (!node->is_object()) return false;
    for (const auto& member : node->get_ref<const Value::object_t&>())
        if (member.first == key) return true;
    return false;
}

std::size_t JsonNode::Count() const
{
    if (!node->is_object() && !node->is_array()) Fail("expected an object or an array, found " + Describe(*node));
    return node->size();
}

std::int32_t JsonNode::AsInt() const
{
    if (node->is_number_unsigned())
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(node->get<Value::number_unsigned_t>()));
    if (node->is_number_integer())
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(node->get<Value::number_integer_t>()));
    Fail("expected a whole number, found " + Describe(*node));
}

bool JsonNode::IsInt32() const
{
    if (node->is_number_unsigned()) return node->get<Value::number_unsigned_t>() <= 0x7fffffffu;
    if (!node->is_number_integer()) return false;
    const auto v = node->get<Value::number_integer_t>();
    return v >= -2147483648LL && v <= 2147483647LL;
}

double JsonNode::AsDouble() const
{
    if (!node->is_number_float()) Fail("expected a number with a fraction or exponent, found " + Describe(*node));
    return node->get<double>();
}

const std::string& JsonNode::AsString() const
{
    if (!node->is_string()) Fail("expected a string, found " + Describe(*node));
    return node->get_ref<const std::string&>();
}

JsonNode::MemberRange JsonNode::Members() const
{
    if (!node->is_object()) Fail("expected an object, found " + Describe(*node));
    const auto& members = node->get_ref<const Value::object_t&>();
    return MemberRange(members.begin(), members.end(), doc);
}

std::string JsonNode::Write() const
{
    std::string out;
    try {
        WriteValue(out, *node, *doc);
    } catch (const Value::exception& e) {
        // Only a string that is not valid UTF-8 gets here.
        throw JsonError("JsonNode::Write(): " + doc->name + ": " + e.what());
    }
    return out;
}

// --- JsonDocument -----------------------------------------------------------

JsonDocument::JsonDocument(std::string name, std::vector<std::string> levels)
    : data(std::make_unique<DocumentData>())
{
    data->name = std::move(name);
    data->levels = std::move(levels);
}

JsonDocument::~JsonDocument() = default;
JsonDocument::JsonDocument(JsonDocument&&) noexcept = default;
JsonDocument& JsonDocument::operator=(JsonDocument&&) noexcept = default;

JsonDocument JsonDocument::Parse(std::string_view text, std::string name, std::vector<std::string> levels)
{
    JsonDocument doc(std::move(name), std::move(levels));
    TreeBuilder builder(*doc.data);
    if (!Value::sax_parse(text, &builder, Value::input_format_t::json, true, false)) {
        throw JsonError(builder.Error().empty() ? doc.data->name + ": not a JSON text" : builder.Error());
    }
    return doc;
}

JsonNode JsonDocument::Root() const { return JsonNode(&data->root, data.get()); }

const std::string& JsonDocument::Name() const { return data->name; }

namespace {
Value& MemberToSet(DocumentData& doc, std::string_view key)
{
    if (!doc.root.is_object())
        throw JsonError("JsonDocument::Set(): " + doc.name + ": expected an object, found " + Describe(doc.root));
    return doc.root[std::string(key)];
}
} // namespace

void JsonDocument::Set(std::string_view key, std::int32_t value) { MemberToSet(*data, key) = value; }

void JsonDocument::Set(std::string_view key, double value)
{
    if (!std::isfinite(value)) {
        std::string message = "JsonDocument::Set(): " + data->name;
        AppendKey(message, *data, 0, key);
        throw JsonError(message + ": cannot store the number " + std::to_string(value));
    }
    MemberToSet(*data, key) = value;
}

void JsonDocument::Set(std::string_view key, std::string_view value) { MemberToSet(*data, key) = std::string(value); }

} // namespace engine
