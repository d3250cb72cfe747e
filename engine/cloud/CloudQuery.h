#pragma once
// A query over one class of the cloud object store: field equality
// constraints, asked for a count or for its first match. Made by
// CloudStore::Query(); it refers to that store and must not outlive it.

#include "engine/cloud/CloudObject.h"
#include "engine/cloud/CloudResult.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class CloudStore;

class CloudQuery {
public:
    // Objects whose field equals value. A second constraint on the same field
    // replaces the first. An invalid field name throws std::invalid_argument.
    CloudQuery& WhereEqualTo(std::string field, std::string value);

    // How many objects match.
    void CountAsync(std::function<void(CloudResult<int>)> done) const;
    // The first match ever created (the lowest id among matches created in
    // the same millisecond), so that the choice among several never depends
    // on which was written last; CloudErrorKind::NotFound when none matches.
    void FirstAsync(std::function<void(CloudResult<CloudObject>)> done) const;

    const std::string& ClassName() const { return className; }
    const std::vector<std::pair<std::string, std::string>>& Constraints() const { return constraints; }

private:
    friend class CloudStore;
    CloudQuery(CloudStore& store, std::string className) : store(&store), className(std::move(className)) {}

    CloudStore* store;
    std::string className;
    std::vector<std::pair<std::string, std::string>> constraints;
};

} // namespace engine
