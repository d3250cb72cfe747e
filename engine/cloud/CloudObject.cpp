/*
 * Implements a shared handle to one object's class name, id and fields. New() and WithId()
 * allocate the shared data after checking the class name, and copies of the handle then point at
 * the same data. The accessors go through Checked(), which turns use of an empty handle into an
 * exception.
 */
#include "engine/cloud/CloudObject.h"

#include "engine/cloud/CloudNames.h"

#include <stdexcept>

namespace engine {

CloudObject CloudObject::New(std::string className)
{
    if (!cloud_names::IsValidClassName(className))
        throw std::invalid_argument("CloudObject::New(): invalid class name '" + className + "'");
    CloudObject object;
    object.data = std::make_shared<Data>();
    object.data->className = std::move(className);
    return object;
}

// An empty objectId is accepted and gives an object for which IsNew() is true.
CloudObject CloudObject::WithId(std::string className, std::string objectId)
{
    if (!cloud_names::IsValidClassName(className))
        throw std::invalid_argument("CloudObject::WithId(): invalid class name '" + className + "'");
    CloudObject object;
    object.data = std::make_shared<Data>();
    object.data->className = std::move(className);
    object.data->id = std::move(objectId);
    return object;
}

// The function name passed in opens the message, so the error tells which accessor was called on
// the empty reference.
const CloudObject::Data& CloudObject::Checked(const char* function) const
{
    if (!data) throw std::logic_error(std::string(function) + ": empty object reference");
    return *data;
}

const std::string& CloudObject::ClassName() const { return Checked("CloudObject::ClassName()").className; }

const std::string& CloudObject::Id() const { return Checked("CloudObject::Id()").id; }

void CloudObject::Set(std::string_view field, std::string value)
{
    // Called only for its throw; the write below goes through data because Checked() returns a
    // const reference. An empty reference is therefore reported before a bad field name.
    Checked("CloudObject::Set()");
    if (!cloud_names::IsValidFieldName(field))
        throw std::invalid_argument("CloudObject::Set(): invalid field name '" + std::string(field) + "'");
    data->fields.insert_or_assign(std::string(field), std::move(value));
}

std::optional<std::string> CloudObject::Get(std::string_view field) const
{
    const auto& fields = Checked("CloudObject::Get()").fields;
    // The map's std::less<> lets find() take the string_view without building a std::string. A
    // missing field gives nullopt, a field set to "" gives an empty string.
    auto it = fields.find(field);
    if (it == fields.end()) return std::nullopt;
    return it->second;
}

bool CloudObject::Has(std::string_view field) const
{
    const auto& fields = Checked("CloudObject::Has()").fields;
    return fields.find(field) != fields.end();
}

const std::map<std::string, std::string, std::less<>>& CloudObject::Fields() const
{
    return Checked("CloudObject::Fields()").fields;
}

} // namespace engine
