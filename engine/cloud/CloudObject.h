#pragma once
// One object of the cloud object store: a class name, an id the store assigns
// at the first save, and string fields.
//
// A CloudObject is a reference: copies share one object, so the id that a
// save assigns shows in every copy (the game keeps the object it found and
// saves it later). Use it on the main thread only.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class CloudObject {
public:
    // An empty reference; every call but IsValid() throws std::logic_error.
    CloudObject() = default;

    // An object the store does not have yet; the first save creates it.
    static CloudObject New(std::string className);
    // The store's object with this id. The id is not checked here: it often
    // comes from saved data, so a malformed one fails its save with
    // CloudErrorKind::InvalidArgument instead of throwing.
    static CloudObject WithId(std::string className, std::string objectId);

    bool IsValid() const { return data != nullptr; }
    const std::string& ClassName() const;
    // Empty until the first save succeeded.
    const std::string& Id() const;
    bool IsNew() const { return Id().empty(); }

    // Field names are letters, digits and '_', starting with a letter, and are
    // not the store's own (objectId, createdAt, updatedAt, ACL); anything else
    // throws std::invalid_argument. Values are any text without NUL.
    void Set(std::string_view field, std::string value);
    std::optional<std::string> Get(std::string_view field) const;
    bool Has(std::string_view field) const;
    // A save writes all of these.
    const std::map<std::string, std::string, std::less<>>& Fields() const;

    // Same object (not same contents).
    friend bool operator==(const CloudObject& a, const CloudObject& b) { return a.data == b.data; }

private:
    friend class CloudStore;
    struct Data {
        std::string className;
        std::string id;
        std::map<std::string, std::string, std::less<>> fields;
    };
    const Data& Checked(const char* function) const;
    std::shared_ptr<Data> data;
};

} // namespace engine
