/*
 * Collects equality constraints, at most one per field, and hands the finished query to the store
 * that made it.
 */
#include "engine/cloud/CloudQuery.h"

#include "engine/cloud/CloudNames.h"
#include "engine/cloud/CloudStore.h"

#include <stdexcept>

namespace engine {

CloudQuery& CloudQuery::WhereEqualTo(std::string field, std::string value)
{
    if (!cloud_names::IsValidFieldName(field))
        throw std::invalid_argument("CloudQuery::WhereEqualTo(): invalid field name '" + field + "'");
    // Setting "adid" to "1" and then to "2" leaves one constraint, "2", in its original position.
    // The value is not checked here; CheckQuery() refuses one with a NUL.
    for (auto& constraint : constraints) {
        if (constraint.first == field) {
            constraint.second = std::move(value);
            return *this;
        }
    }
    constraints.emplace_back(std::move(field), std::move(value));
    return *this;
}

void CloudQuery::CountAsync(std::function<void(CloudResult<int>)> done) const { store->CountAsync(*this, std::move(done)); }

void CloudQuery::FirstAsync(std::function<void(CloudResult<CloudObject>)> done) const
{
    store->FirstAsync(*this, std::move(done));
}

} // namespace engine
