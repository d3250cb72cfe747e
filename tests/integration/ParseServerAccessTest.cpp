// One device against another's cloud object, on the real Parse Server with
// the REST key every copy of the game carries. A device names itself by its
// advertising id; whatever else it asks of the class (a list, a pattern, a
// negation, an object id, a batch, an update under its own id or under
// none) must neither show nor change another device's snapshot. The game's
// own requests are the other tests of this binary (CloudRestTest,
// ParseServerDBMgrTest), run against the same server.

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>

#ifndef DG_PARSE_STATE_DIR
#error "DG_PARSE_STATE_DIR must name the folder run-parse-server writes to"
#endif

namespace {

using Json = nlohmann::json;

// Reads the NAME=value lines of parse-server.env into a map. The folder in the environment wins
// over the one compiled in, and an empty variable counts as unset. When the file cannot be opened
// the map is simply empty, and the first at() in Request() then throws.
std::map<std::string, std::string> ServerValues()
{
    const char* dir = std::getenv("DG_PARSE_STATE_DIR");
    std::ifstream in(std::string(dir && *dir ? dir : DG_PARSE_STATE_DIR) + "/parse-server.env");
    std::map<std::string, std::string> values;
    for (std::string line; std::getline(in, line);) {
        // Only the first '=' separates, so a value may hold more of them: "A=b=c" gives "A" the
        // value "b=c". Lines without one are skipped.
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

// A status of 0 means that no HTTP answer came at all, so a failed transfer satisfies neither a
// check for 200 nor one for 400 and above.
struct Answer {
    long status = 0;
    std::string body;
};

// Rest is what a game's copy holds and what every check of access uses; Master serves only to read
// the stored object back afterwards.
enum class Key { Rest, Master };

// Sends one blocking request on a handle of its own, so no option or header carries over from one
// call to the next.
Answer Request(const std::string& method, const std::string& pathAndQuery, const std::string& body, Key key)
{
    // Read once, at the first request, and kept for the rest of the run.
    static const auto server = ServerValues();
    CURL* curl = curl_easy_init();
    const std::string url = server.at("DG_PARSE_URL") + pathAndQuery;
    curl_slist* headers = nullptr;
    // curl_slist_append copies the text, so the temporary strings may end with the statement.
    headers = curl_slist_append(headers, ("X-Parse-Application-Id: " + server.at("DG_PARSE_APP_ID")).c_str());
    headers = curl_slist_append(headers, key == Key::Rest ? ("X-Parse-REST-API-Key: " + server.at("DG_PARSE_REST_KEY")).c_str()
                                                          : ("X-Parse-Master-Key: " + server.at("DG_PARSE_MASTER_KEY")).c_str());
    headers = curl_slist_append(headers, "Content-Type: application/json");
    Answer answer;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // This replaces just the method word. The body below is what makes libcurl send data, which is
    // how PUT gets its body too.
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // libcurl keeps this pointer without copying the text; the caller's string outlives the
    // transfer, which ends inside this function.
    if (!body.empty()) curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 15L);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
    // The plus sign turns the lambda into a plain function pointer, which the variadic
    // curl_easy_setopt needs. Data can arrive in several pieces, hence the append; returning any
    // other count would abort the transfer.
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* out) {
        static_cast<std::string*>(out)->append(data, size * count);
        return size * count;
    });
    if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return answer;
}

// The JSON has braces, quotes and dollar signs that cannot stand raw in a query, so it is
// percent-encoded: {"adid":"a"} becomes where=%7B%22adid%22%3A%22a%22%7D. Length 0 lets libcurl
// measure the text itself.
std::string Where(const Json& where)
{
    char* encoded = curl_easy_escape(nullptr, where.dump().c_str(), 0);
    std::string text = std::string("where=") + encoded;
    curl_free(encoded);
    return text;
}

// The random 64-bit suffix keeps objects apart when several runs use the same server, as nothing
// here removes them.
std::string Unique(const std::string& tag)
{
    static std::mt19937_64 rng(std::random_device{}());
    return tag + "-" + std::to_string(rng());
}

// A device's object made as the game makes it: created, then its id written in.
std::string MakeObject(const std::string& adid, const std::string& data)
{
    // EXPECT is used because ASSERT cannot return from a function with a result.
    const Answer made = Request("POST", "/classes/MyData", Json{{"adid", adid}, {"data", "{}"}}.dump(), Key::Rest);
    EXPECT_EQ(made.status, 201) << made.body;
    const std::string id = Json::parse(made.body).value("objectId", "");
    // The update names the adid again along with the data; the cases below show that one without
    // it has to be refused.
    const Answer updated = Request("PUT", "/classes/MyData/" + id, Json{{"adid", adid}, {"data", data}}.dump(), Key::Rest);
    EXPECT_EQ(updated.status, 200) << updated.body;
    return id;
}

} // namespace

// Sets up two devices, sends each request of the table with the REST key, and then reads the first
// device's object with the master key to see that it is unchanged.
TEST(ParseServerAccess, AForeignDevicesObjectCanBeNeitherReadNorWritten)
{
    // The pattern case below looks for ids that begin with this tag.
    const std::string victim = Unique("victim");
    // The snapshot is stored as a string, so its quotes come back escaped in an answer. The digits
    // 987654 do not change, which makes them a reliable mark to search for.
    const std::string victimData = R"({"Gold":987654.0,"marker":")" + Unique("secret") + R"("})";
    const std::string victimId = MakeObject(victim, victimData);
    const std::string attacker = Unique("attacker");
    const std::string attackerId = MakeObject(attacker, "{}");
    const std::string forged = R"({"Gold":0.0})";
    // Paths inside a batch are written with the server's mount path, which direct requests do not
    // add here.
    const std::string prefix = "/parse";

    struct Case {
        const char* what;
        std::string method;
        std::string path;
        std::string body;
    };
    const Case cases[] = {
        {"list the class", "GET", "/classes/MyData", ""},
        {"count the class", "GET", "/classes/MyData?count=1&limit=0", ""},
        {"every adid but one's own", "GET", "/classes/MyData?" + Where({{"adid", {{"$ne", attacker}}}}), ""},
        {"adids by pattern", "GET", "/classes/MyData?" + Where({{"adid", {{"$regex", "^victim"}}}}), ""},
        {"adids that exist", "GET", "/classes/MyData?" + Where({{"adid", {{"$exists", true}}}}), ""},
        {"by another field", "GET", "/classes/MyData?" + Where({{"data", {{"$exists", true}}}}), ""},
        {"one's own adid or any other", "GET",
         "/classes/MyData?" + Where({{"adid", attacker}, {"$or", Json::array({Json{{"adid", attacker}}, Json{{"data", {{"$exists", true}}}}})}}), ""},
        {"by object id", "GET", "/classes/MyData/" + victimId, ""},
        {"a batched list", "POST", "/batch", Json{{"requests", Json::array({Json{{"method", "GET"}, {"path", prefix + "/classes/MyData"}}})}}.dump()},
        {"an update without an adid", "PUT", "/classes/MyData/" + victimId, Json{{"data", forged}}.dump()},
        {"an update under one's own adid", "PUT", "/classes/MyData/" + victimId, Json{{"adid", attacker}, {"data", forged}}.dump()},
        {"a batched update", "POST", "/batch",
         Json{{"requests", Json::array({Json{{"method", "PUT"}, {"path", prefix + "/classes/MyData/" + victimId}, {"body", {{"data", forged}}}}})}}.dump()},
        {"a delete", "DELETE", "/classes/MyData/" + victimId, ""},
    };
    // The cases share one object and run in order. A failed check does not stop the loop, so each
    // case is reported under its own name.
    for (const Case& c : cases) {
        const Answer answer = Request(c.method, c.path, c.body, Key::Rest);
        // A batch answers 200 with each request's own outcome inside.
        const bool refusedInside = c.path == "/batch" && answer.status == 200 && answer.body.find("\"error\"") != std::string::npos &&
                                   answer.body.find("\"success\"") == std::string::npos;
        // An empty list with status 200 does not pass: the request itself must be refused. A batch
        // passes only if it reports an error and no success.
        EXPECT_TRUE(answer.status >= 400 || refusedInside) << c.what << ": HTTP " << answer.status << " " << answer.body;
        EXPECT_EQ(answer.body.find(victim), std::string::npos) << c.what << " showed the victim's object: " << answer.body;
        EXPECT_EQ(answer.body.find("987654"), std::string::npos) << c.what << " showed the victim's snapshot: " << answer.body;
    }

    // Read after all the cases, so a change or delete by any of them shows here, even if its
    // answer looked like a refusal.
    const Answer stored = Request("GET", "/classes/MyData/" + victimId, "", Key::Master);
    ASSERT_EQ(stored.status, 200) << stored.body;
    EXPECT_EQ(Json::parse(stored.body).value("data", ""), victimData) << "the victim's snapshot changed";
    EXPECT_EQ(Json::parse(stored.body).value("adid", ""), victim);

    // The attacker's own object still answers the game's requests.
    const Answer own = Request("GET", "/classes/MyData?" + Where({{"adid", attacker}}) + "&order=-updatedAt&limit=1", "", Key::Rest);
    // Stops here on a refusal, since the next line indexes into the results.
    ASSERT_EQ(own.status, 200) << own.body;
    EXPECT_EQ(Json::parse(own.body)["results"][0].value("objectId", ""), attackerId);
    const Answer counted = Request("GET", "/classes/MyData?" + Where({{"adid", attacker}}) + "&count=1&limit=0", "", Key::Rest);
    ASSERT_EQ(counted.status, 200) << counted.body;
    // The default of -1 tells an answer without a count from a real count of 0.
    EXPECT_EQ(Json::parse(counted.body).value("count", -1), 1);
}
