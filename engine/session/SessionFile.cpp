/*
 * Turns a session into lines of JSON text and back. On the way out, HeaderToJson and SessionWriter
 * build the lines; on the way in, ReadSession parses each line, gives the first to HeaderFrom and
 * the later ones to CheckEntry, and keeps those as JSON. The code that plays entries back takes
 * values out of them without testing them, so a new member needs its check here. The helpers throw
 * SessionFileError with only the fault; ReadSession catches it and adds the file and the line.
 */
#include "engine/session/SessionFile.h"

#include <fmt/format.h>

#include <cmath>
#include <set>

namespace engine {
namespace {

using Json = nlohmann::ordered_json;

struct EventName {
    InputEventType type;
    const char* name;
};
// Both directions use this table. A type without a row would be written with no "t", and
// EventFromJson would then refuse the recording.
constexpr EventName kEventNames[] = {
    {InputEventType::PointerDown, "down"}, {InputEventType::PointerMove, "move"}, {InputEventType::PointerUp, "up"},
    {InputEventType::Back, "back"},        {InputEventType::Quit, "quit"},        {InputEventType::Pause, "pause"},
    {InputEventType::Resume, "resume"},    {InputEventType::KeyDown, "keydown"},  {InputEventType::KeyUp, "keyup"},
};

struct KeyName {
    KeyCode key;
    const char* name;
};
// KeyCode::None must stay out of here, because EventFromJson takes None to mean no match. A key
// without a row is written with no "k", which the reader refuses.
constexpr KeyName kKeyNames[] = {{KeyCode::Left, "left"}, {KeyCode::Right, "right"}, {KeyCode::Space, "space"}};

bool IsPointer(InputEventType type)
{
    return type == InputEventType::PointerDown || type == InputEventType::PointerMove || type == InputEventType::PointerUp;
}

bool IsKey(InputEventType type) { return type == InputEventType::KeyDown || type == InputEventType::KeyUp; }

// The result refers into object, so object must outlive it.
const Json& Need(const Json& object, const char* member, const char* what)
{
    auto it = object.find(member);
    if (it == object.end()) throw SessionFileError(fmt::format("{} has no \"{}\"", what, member));
    return *it;
}

double NeedNumber(const Json& object, const char* member, const char* what)
{
    const Json& v = Need(object, member, what);
    // The type test has to come first: get on a non-number throws the JSON library's own
    // exception, which ReadSession does not turn into a message with a line.
    if (!v.is_number() || !std::isfinite(v.get<double>()))
        throw SessionFileError(fmt::format("{}: \"{}\" must be a finite number", what, member));
    return v.get<double>();
}

WindowSize SizeFrom(const Json& v, const char* what)
{
    if (!v.is_array() || v.size() != 2 || !v[0].is_number_integer() || !v[1].is_number_integer())
        throw SessionFileError(fmt::format("{} must be [width, height] in whole pixels", what));
    const WindowSize size{v[0].get<int>(), v[1].get<int>()};
    if (size.width < 1 || size.height < 1 || size.width > 16384 || size.height > 16384)
        throw SessionFileError(fmt::format("{} must be 1 to 16384 pixels each way", what));
    return size;
}

SessionHeader HeaderFrom(const Json& json)
{
    if (!json.is_object() || json.value("session", "") != "drift-garage")
        throw SessionFileError("the first line is not a session header ({\"session\":\"drift-garage\",...})");
    const Json& format = Need(json, "format", "the header");
    // This is checked before the other members so that a file in another format is refused for its
    // format, not for a member that format may lack.
    if (!format.is_number_integer() || format.get<int>() != kSessionFormat)
        throw SessionFileError(fmt::format("format {} is not the one this build reads ({})", format.dump(), kSessionFormat));
    SessionHeader h;
    auto text = [&](const char* member) {
        const Json& v = Need(json, member, "the header");
        if (!v.is_string()) throw SessionFileError(fmt::format("the header: \"{}\" must be a string", member));
        return v.get<std::string>();
    };
    h.version = text("version");
    h.save = text("save");
    h.adId = text("adId");
    if (auto data = json.find("saveData"); data != json.end() && !data->is_null()) {
        if (!data->is_array()) throw SessionFileError("the header: \"saveData\" must be a list of [key, kind, value]");
        for (const Json& row : *data) {
            const bool shaped = row.is_array() && row.size() == 3 && row[0].is_string() && row[1].is_string();
            // A misshapen row gets an empty kind, which matches none of the three below, so row[2]
            // is never read from a row that may be too short.
            const std::string kind = shaped ? row[1].get<std::string>() : "";
            // A whole number is also good as a float: ["a", "float", 3] passes, but ["a", "int",
            // 3.5] does not.
            const bool typed = (kind == "int" && row[2].is_number_integer()) || (kind == "float" && row[2].is_number()) ||
                               (kind == "string" && row[2].is_string());
            if (!shaped || !typed)
                throw SessionFileError(fmt::format("the header: \"saveData\" row {} is not [key, \"int\"|\"float\"|\"string\", value]", row.dump()));
        }
        h.saveData = *data;
    }
    h.cloud = text("cloud");
    const Json& seed = Need(json, "seed", "the header");
    // The parser holds whole numbers without a minus sign as unsigned, so seeds above the signed
    // 64-bit maximum pass the first test. The second takes a number held as signed if it is not
    // negative.
    if (!seed.is_number_unsigned() && !(seed.is_number_integer() && seed.get<std::int64_t>() >= 0))
        throw SessionFileError("the header: \"seed\" must be a whole number of at least 0");
    h.seed = seed.get<std::uint64_t>();
    const Json& clockStart = Need(json, "clockStart", "the header");
    if (!clockStart.is_number_integer()) throw SessionFileError("the header: \"clockStart\" must be a whole number of ticks");
    h.clockStart = clockStart.get<std::int64_t>();
    h.clockOffset = NeedNumber(json, "clockOffset", "the header");
    h.step = NeedNumber(json, "step", "the header");
    // Replay uses step for each frame that has no "dt" of its own, so zero or less would give
    // frames no time or negative time.
    if (h.step <= 0 || h.step > 1) throw SessionFileError("the header: \"step\" must be above 0 and at most 1 second");
    h.window = SizeFrom(Need(json, "window", "the header"), "the header's \"window\"");
    const Json& headless = Need(json, "headless", "the header");
    if (!headless.is_boolean()) throw SessionFileError("the header: \"headless\" must be true or false");
    h.headless = headless.get<bool>();
    if (auto autopilot = json.find("autopilot"); autopilot != json.end()) {
        if (!autopilot->is_boolean()) throw SessionFileError("the header: \"autopilot\" must be true or false");
        h.autopilot = autopilot->get<bool>();
    }
    return h;
}

// The JSON type keeps members in the order they are added, so this is their order in the file.
// Each name and type must match what HeaderFrom asks for.
Json HeaderToJson(const SessionHeader& h)
{
    Json json;
    json["session"] = "drift-garage";
    json["format"] = kSessionFormat;
    json["version"] = h.version;
    json["seed"] = h.seed;
    json["save"] = h.save;
    if (!h.saveData.is_null()) json["saveData"] = h.saveData;
    json["clockStart"] = h.clockStart;
    json["clockOffset"] = h.clockOffset;
    json["step"] = h.step;
    json["window"] = Json::array({h.window.width, h.window.height});
    json["adId"] = h.adId;
    json["cloud"] = h.cloud;
    json["headless"] = h.headless;
    json["autopilot"] = h.autopilot;
    return json;
}

// What each member of a frame line must hold; throws naming the fault.
void CheckEntry(const Json& body)
{
    for (const auto& [key, value] : body.items()) {
        if (key == "in") {
            if (!value.is_array() || value.empty()) throw SessionFileError("\"in\" must be a list of events");
            // The event built here is thrown away; the call is made for its checks, so a bad event
            // stops the load and not a replay halfway through.
            for (const Json& e : value) EventFromJson(e);
        } else if (key == "dt") {
            if (!value.is_number() || !(value.get<double>() > 0) || value.get<double>() > 3600)
                throw SessionFileError("\"dt\" must be a number of seconds above 0");
        } else if (key == "size") {
            SizeFrom(value, "\"size\"");
        } else if (key == "offset") {
            if (!value.is_number() || !std::isfinite(value.get<double>())) throw SessionFileError("\"offset\" must be a finite number");
        } else if (key == "cloud") {
            if (!value.is_object()) throw SessionFileError("\"cloud\" must be an object");
            const Json& q = Need(value, "q", "\"cloud\"");
            if (!q.is_number_integer() || q.get<std::int64_t>() < 0) throw SessionFileError("\"cloud\": \"q\" must be a request number");
            const std::string call = Need(value, "call", "\"cloud\"").is_string() ? value["call"].get<std::string>() : "";
            if (call != "count" && call != "first" && call != "save")
                throw SessionFileError("\"cloud\": \"call\" must be \"count\", \"first\" or \"save\"");
            if (!Need(value, "ok", "\"cloud\"").is_boolean()) throw SessionFileError("\"cloud\": \"ok\" must be true or false");
        } else if (key == "ad") {
            if (!value.is_object()) throw SessionFileError("\"ad\" must be an object");
            for (const char* member : {"format", "unit", "event"})
                if (!Need(value, member, "\"ad\"").is_string()) throw SessionFileError(fmt::format("\"ad\": \"{}\" must be a string", member));
        } else if (key == "digest") {
            if (!value.is_object() || value.empty()) throw SessionFileError("\"digest\" must be an object of section digests");
            for (const auto& [section, digest] : value.items())
                if (!digest.is_string()) throw SessionFileError(fmt::format("\"digest\": section \"{}\" must be a string", section));
        } else if (key == "end") {
            if (value != true) throw SessionFileError("\"end\" must be true");
        } else if (key != "f") {
            // "f" is let through because ReadSession has tested it already. Any other name is an
            // error, so a misspelled member cannot silently drop an input.
            throw SessionFileError(fmt::format("unknown member \"{}\"", key));
        }
    }
}

} // namespace

// Only what the type needs is written. Pointer 0 going down at (10, 20) gives
// {"t":"down","x":10.0,"y":20.0}; pointer 2 adds "p":2.
Json EventToJson(const InputEvent& event)
{
    Json json;
    for (const auto& n : kEventNames)
        if (n.type == event.type) json["t"] = n.name;
    if (IsPointer(event.type)) {
        json["x"] = event.position.x;
        json["y"] = event.position.y;
        if (event.pointerId != 0) json["p"] = event.pointerId;
    }
    if (IsKey(event.type))
        for (const auto& k : kKeyNames)
            if (k.key == event.key) json["k"] = k.name;
    return json;
}

InputEvent EventFromJson(const Json& json)
{
    if (!json.is_object()) throw SessionFileError("an event must be an object");
    const Json& t = Need(json, "t", "an event");
    InputEvent event;
    bool known = false;
    for (const auto& n : kEventNames)
        if (t.is_string() && t.get<std::string>() == n.name) {
            event.type = n.type;
            known = true;
        }
    if (!known) throw SessionFileError(fmt::format("unknown event type {}", t.dump()));
    if (IsPointer(event.type)) {
        event.position = {static_cast<float>(NeedNumber(json, "x", "a pointer event")),
                          static_cast<float>(NeedNumber(json, "y", "a pointer event"))};
        if (json.contains("p")) {
            if (!json["p"].is_number_integer()) throw SessionFileError("a pointer event: \"p\" must be a whole number");
            event.pointerId = json["p"].get<int>();
        }
    }
    if (IsKey(event.type)) {
        const Json& k = Need(json, "k", "a key event");
        for (const auto& n : kKeyNames)
            if (k.is_string() && k.get<std::string>() == n.name) event.key = n.key;
        // This relies on a new InputEvent starting with key None: a "k" found in no row, or one
        // that is not a string, leaves it so.
        if (event.key == KeyCode::None) throw SessionFileError(fmt::format("unknown key {}", k.dump()));
    }
    return event;
}

SessionWriter::SessionWriter(const std::filesystem::path& file, const SessionHeader& header) : path(file), out(file, std::ios::trunc)
{
    if (!out) throw SessionFileError(fmt::format("cannot write the recording '{}'", file.string()));
    out << HeaderToJson(header).dump() << '\n';
    // Flushing at once makes a failed write show up in the constructor, and hands the header to
    // the file before the first frame.
    Flush();
}

void SessionWriter::Write(std::int64_t frame, const Json& body)
{
    Json line;
    line["f"] = frame;
    // body must not have its own "f", which would overwrite the frame set above.
    for (const auto& [key, value] : body.items()) line[key] = value;
    // A string that is not valid UTF-8 would make a plain dump throw; replace writes the Unicode
    // replacement character instead. The stream is not tested here: its error state stays set, and
    // the next Flush reports it.
    out << line.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
}

void SessionWriter::Flush()
{
    out.flush();
    if (!out) throw SessionFileError(fmt::format("cannot write the recording '{}'", path.string()));
}

Session ReadSession(const std::filesystem::path& file)
{
    std::ifstream in(file);
    if (!in) throw SessionFileError(fmt::format("cannot read the recording '{}'", file.string()));
    Session session;
    std::string text;
    std::size_t line = 0;
    bool haveHeader = false;
    try {
        while (std::getline(in, text)) {
            // Blank lines are counted too, so the number in a message matches what an editor
            // shows.
            ++line;
            if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
            Json json;
            // Parse errors become SessionFileError so that the outer catch, which takes only that
            // type, can add the file and line.
            try {
                json = Json::parse(text);
            } catch (const Json::exception& e) {
                throw SessionFileError(std::string("not a JSON line: ") + e.what());
            }
            if (!haveHeader) {
                session.header = HeaderFrom(json);
                haveHeader = true;
                continue;
            }
            if (!json.is_object()) throw SessionFileError("a line must be a JSON object");
            const Json& f = Need(json, "f", "the line");
            if (!f.is_number_integer() || f.get<std::int64_t>() < 1) throw SessionFileError("\"f\" must be a frame number from 1");
            const std::int64_t frame = f.get<std::int64_t>();
            // An equal frame is fine, as one frame can have several lines: its inputs, its answers
            // and its digest. Frames 5, 5, 7 load; 5, 7, 6 do not. SessionReplayer walks the
            // entries once, forward, and depends on this order.
            if (frame < session.lastFrame)
                throw SessionFileError(fmt::format("frame {} comes after frame {}: lines must be in frame order", frame, session.lastFrame));
            CheckEntry(json);
            json.erase("f");
            session.lastFrame = frame;
            session.entries.push_back({frame, std::move(json), line});
        }
    } catch (const SessionFileError& e) {
        throw SessionFileError(fmt::format("recording '{}' line {}: {}", file.string(), line, e.what()));
    }
    // This also covers a file of blank lines only. No single line is at fault, so it is thrown
    // outside the try and names none.
    if (!haveHeader) throw SessionFileError(fmt::format("recording '{}' is empty", file.string()));
    return session;
}

} // namespace engine
