/*
 * Checks a JSON reader with strict types and exact error places, and the writer that goes with it.
 * A JsonDocument owns the parsed tree and the name used in messages; a JsonNode is a light handle
 * into it, reached by key and turned into a value by an As call. Errors are compared as text
 * because they must lead a person to the row and column at fault. The writer is tied to the reader
 * by number kind: a real has to be written so that AsDouble, which refuses whole numbers, takes it
 * back.
 */
#include "engine/core/Json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using engine::JsonDocument;
using engine::JsonError;
using engine::JsonNode;

namespace {

// The two words name the first two levels in error messages; anything deeper is called "member".
JsonDocument Table(std::string_view text) { return JsonDocument::Parse(text, "CfgMgr: table \"t\"", {"row", "column"}); }

// What a read of `literal` gives: the value, or the error message.
template <typename Read>
std::string Outcome(std::string_view literal, Read read)
{
    const std::string text = std::string(R"({"1":{"v":)") + std::string(literal) + "}}";
    // Parsed outside the try, so a literal that is not JSON stops the test and is not mistaken for
    // the outcome of a read.
    const JsonDocument doc = Table(text);
    try {
        return read(doc["1"]["v"]);
    } catch (const JsonError& e) {
        return std::string("error: ") + e.what();
    }
}

// The three readers share one signature, returning text, so that a single table can hold them.
// std::to_string writes a double with six decimals, hence "2.500000".
std::string ReadInt(JsonNode n) { return std::to_string(n.AsInt()); }
std::string ReadDouble(JsonNode n) { return std::to_string(n.AsDouble()); }
std::string ReadString(JsonNode n) { return n.AsString(); }

} // namespace

TEST(Json, TypedReadsAcceptOnlyTheirOwnLiteralKind)
{
    const std::string at = R"(error: CfgMgr: table "t" row "1" column "v": )";
    struct Case {
        const char* literal;
        std::string (*read)(JsonNode);
        std::string expected;
    };
    // Whole numbers wrap and do not fail: 4294967297 is 2^32 + 1 and gives 1, and
    // 18446744073709551617 is 2^64 + 1 and gives 1 as well. The kind of literal decides, not its
    // value, so 25.0 is no int and 25 is no double. Messages show the value as the writer would,
    // which turns 1e2 into 100.0.
    const Case cases[] = {
        {"25", ReadInt, "25"},
        {"-7", ReadInt, "-7"},
        {"0", ReadInt, "0"},
        {"2147483647", ReadInt, "2147483647"},
        // Wider than 32 bits: the low 32 bits, as two's complement.
        {"4294967297", ReadInt, "1"},
        {"2147483648", ReadInt, "-2147483648"},
        {"-4294967295", ReadInt, "1"},
        {"18446744073709551615", ReadInt, "-1"},
        // Wider than 64 bits is still a whole-number literal.
        {"18446744073709551617", ReadInt, "1"},
        {"-18446744073709551617", ReadInt, "-1"},
        {"25.0", ReadInt, at + "expected a whole number, found 25.0"},
        {"1e2", ReadInt, at + "expected a whole number, found 100.0"},
        {"\"25\"", ReadInt, at + "expected a whole number, found \"25\""},
        {"true", ReadInt, at + "expected a whole number, found true"},
        {"null", ReadInt, at + "expected a whole number, found null"},
        {"2.5", ReadDouble, "2.500000"},
        {"5.0", ReadDouble, "5.000000"},
        {"5e0", ReadDouble, "5.000000"},
        {"-1.5E-1", ReadDouble, "-0.150000"},
        {"25", ReadDouble, at + "expected a number with a fraction or exponent, found 25"},
        {"-3", ReadDouble, at + "expected a number with a fraction or exponent, found -3"},
        {"\"2.5\"", ReadDouble, at + "expected a number with a fraction or exponent, found \"2.5\""},
        {"{}", ReadDouble, at + "expected a number with a fraction or exponent, found an object"},
        {"\"car_01\"", ReadString, "car_01"},
        {"\"\"", ReadString, ""},
        {"\"\\u00e9\"", ReadString, "\xC3\xA9"},
        {"7", ReadString, at + "expected a string, found 7"},
        {"[1]", ReadString, at + "expected a string, found an array"},
    };
    for (const Case& c : cases) EXPECT_EQ(Outcome(c.literal, c.read), c.expected) << "literal " << c.literal;
}

TEST(Json, KeepsMemberOrderAndCounts)
{
    const JsonDocument doc = Table(R"({"2":{"b":1,"a":2,"c":3},"10":{},"1":{"x":[1,2,3]}})");
    EXPECT_EQ(doc.Count(), 3u);
    std::vector<std::string> rows;
    for (const auto& row : doc.Root().Members()) rows.emplace_back(row.key);
    // The order 2, 10, 1 is neither numeric nor alphabetical, so a container that sorts its keys
    // would fail here.
    EXPECT_EQ(rows, (std::vector<std::string>{"2", "10", "1"}));

    std::vector<std::string> columns;
    std::vector<int> values;
    for (const auto& col : doc["2"].Members()) {
        columns.emplace_back(col.key);
        values.push_back(col.value.AsInt());
    }
    EXPECT_EQ(columns, (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(values, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(doc["10"].Count(), 0u);
    EXPECT_EQ(doc["1"]["x"].Count(), 3u);
    EXPECT_TRUE(doc.Has("10"));
    EXPECT_FALSE(doc.Has("3"));
    // Has on a plain number answers false, whereas indexing or counting one throws.
    EXPECT_FALSE(doc["2"]["a"].Has("a"));
    // The same member reached twice is the same node.
    EXPECT_EQ(doc["2"]["a"], doc["2"]["a"]);
    EXPECT_FALSE(doc["2"]["a"] == doc["2"]["b"]);
}

TEST(Json, ErrorsNameTheDocumentAndThePlace)
{
    const JsonDocument doc = Table(R"({"3":{"max_speed":25,"deep":{"a":{"b":1}}}})");
    // Only JsonError is caught. A call that does not throw gives "no error", which then shows up
    // in the failed comparison.
    auto messageOf = [](auto&& f) -> std::string {
        try {
            f();
        } catch (const JsonError& e) {
            return e.what();
        }
        return "no error";
    };
    EXPECT_EQ(messageOf([&] { doc["3"]["max_speed"].AsDouble(); }),
              R"(CfgMgr: table "t" row "3" column "max_speed": expected a number with a fraction or exponent, found 25)");
    // For a missing key the path stops at the parent and the key follows as what was not found. A
    // wrong type, as in the check above, names the full path down to the value.
    EXPECT_EQ(messageOf([&] { doc["31"]; }), R"(CfgMgr: table "t": no row "31")");
    EXPECT_EQ(messageOf([&] { doc["3"]["min_speed"]; }), R"(CfgMgr: table "t" row "3": no column "min_speed")");
    EXPECT_EQ(messageOf([&] { doc["3"]["max_speed"]["x"]; }),
              R"(CfgMgr: table "t" row "3" column "max_speed": expected an object, found 25)");
    EXPECT_EQ(messageOf([&] { doc["3"]["deep"]["a"]["c"]; }),
              R"(CfgMgr: table "t" row "3" column "deep" member "a": no member "c")");
    EXPECT_EQ(messageOf([&] { doc["3"]["max_speed"].Count(); }),
              R"(CfgMgr: table "t" row "3" column "max_speed": expected an object or an array, found 25)");

    // A handle kept past the key string it was looked up with still names it.
    const JsonNode row = doc[std::to_string(3)];
    EXPECT_EQ(messageOf([&] { row["max_speed"].AsString(); }),
              R"(CfgMgr: table "t" row "3" column "max_speed": expected a string, found 25)");
}

TEST(Json, ParseErrorsNameTheDocumentLineAndColumn)
{
    struct Case {
        const char* text;
        const char* expectedStart;
    };
    const Case cases[] = {
        {"{\n  \"1\": {\"a\": 1,}\n}", R"(CfgMgr: table "t": parse error at line 2, column 16: )"},
        {"", R"(CfgMgr: table "t": parse error at line 1, column 1: )"},
        {"{\"1\":{}} ]", R"(CfgMgr: table "t": parse error at line 1, column 10: )"},
        {"{\"1\":5.}", R"(CfgMgr: table "t": parse error at line 1, column 8: )"},
        // A duplicate row would silently lose one of the two.
        {R"({"1":{},"2":{},"1":{}})", R"(CfgMgr: table "t": duplicate row "1")"},
        {R"({"1":{"a":1,"a":2}})", R"(CfgMgr: table "t" row "1": duplicate column "a")"},
    };
    for (const Case& c : cases) {
        try {
            Table(c.text);
            ADD_FAILURE() << "parsed: " << c.text;
        } catch (const JsonError& e) {
            // rfind with position 0 can match only at the very start, so this is a prefix test.
            // The parser's own wording after the place is left free.
            EXPECT_EQ(std::string(e.what()).rfind(c.expectedStart, 0), 0u) << e.what();
        }
    }
}

TEST(Json, WriterIsCompactAndKeepsRealsReal)
{
    JsonDocument doc("DBMgr: snapshot");
    doc.Set("UserId", "1700000000");
    // Must come out as 100.0; written as 100 it would be a whole number, and AsDouble would refuse
    // it on loading.
    doc.Set("Gold", 100.0);
    doc.Set("Diamond", 0.0);
    doc.Set("RoadId", 12);
    doc.Set("Small", 0.1f);         // widened: 15 digits show the float's error
    doc.Set("Third", 1.0 / 3.0);
    doc.Set("Big", 1e20);
    doc.Set("Tiny", -2.5e-7);
    doc.Set("Whole", 123456789012345.0);
    doc.Set("RoadId", 13);         // replaces in place, keeps the order
    EXPECT_EQ(doc.Write(),
              R"({"UserId":"1700000000","Gold":100.0,"Diamond":0.0,"RoadId":13,"Small":0.100000001490116,)"
              R"("Third":0.333333333333333,"Big":1e+20,"Tiny":-2.5e-07,"Whole":123456789012345.0})");

    // What the writer writes reads back with the same kinds.
    const JsonDocument back = JsonDocument::Parse(doc.Write(), "back");
    EXPECT_EQ(back["Gold"].AsDouble(), 100.0);
    EXPECT_EQ(back["RoadId"].AsInt(), 13);
    // Fifteen digits do not restore 1.0 / 3.0 bit for bit; what comes back is the shortened
    // decimal.
    EXPECT_EQ(back["Third"].AsDouble(), 0.333333333333333);

    // JSON has no form for NaN, so it is refused on entry and never reaches Write.
    EXPECT_THROW(doc.Set("Nan", std::numeric_limits<double>::quiet_NaN()), JsonError);
}

TEST(Json, WriterEscapesToPrintableAscii)
{
    JsonDocument doc("snapshot");
    doc.Set("PosCarId", "||||||||||||");
    // The last character lies above U+FFFF and becomes a surrogate pair: U+1F697 less 0x10000 is
    // 0xF697, which splits into d83d and de97. The delete character 0x7F is escaped as well,
    // though JSON does not demand it. The spaces after the hex escapes also end them, as C++ would
    // take any hex digit that follows as part of the escape.
    doc.Set("s", "q\" b\\ \b\f\n\r\t \x01 \x7F ~ caf\xC3\xA9 \xE4\xBA\x91 \xF0\x9F\x9A\x97");
    EXPECT_EQ(doc.Write(), R"({"PosCarId":"||||||||||||","s":"q\" b\\ \b\f\n\r\t \u0001 \u007f ~ caf\u00e9 \u4e91 \ud83d\ude97"})");
    // Nested containers as parsed.
    const JsonDocument nested = JsonDocument::Parse(R"( { "a" : [ 1 , 2.0 , { "b" : null , "c" : true } ] , "é" : "x" } )", "n");
    // Blanks between tokens are dropped, 2.0 stays a real, and keys are escaped like values.
    EXPECT_EQ(nested.Write(), R"({"a":[1,2.0,{"b":null,"c":true}],"\u00e9":"x"})");

    // A byte that is not UTF-8 is accepted by Set and found only in Write, so the exception comes
    // later than the one for NaN.
    doc.Set("bad", "\xFF");
    EXPECT_THROW(doc.Write(), JsonError);
}

TEST(Json, HandlesSurviveMovingTheDocument)
{
    JsonDocument doc = Table(R"({"1":{"v":4}})");
    // Taken before the move and used after it, so moving must hand over the tree without
    // relocating its nodes. The last check finds the very same node through the new owner.
    const JsonNode v = doc["1"]["v"];
    JsonDocument moved = std::move(doc);
    EXPECT_EQ(v.AsInt(), 4);
    EXPECT_EQ(moved["1"]["v"], v);
}
