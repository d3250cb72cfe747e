#pragma once
// The outcome of one asynchronous cloud call: a value or a CloudError.

#include "engine/cloud/CloudError.h"

#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>

namespace engine {

template <typename T>
class CloudResult {
public:
    CloudResult(T value) : state(std::move(value)) {}
    CloudResult(CloudError error) : state(std::move(error)) {}

    bool Ok() const { return state.index() == 0; }
    explicit operator bool() const { return Ok(); }

    // Throws std::logic_error when the result is an error.
    const T& Value() const&
    {
        if (!Ok()) throw std::logic_error("CloudResult::Value(): the call failed: " + std::get<1>(state).message);
        return std::get<0>(state);
    }
    T&& Value() &&
    {
        if (!Ok()) throw std::logic_error("CloudResult::Value(): the call failed: " + std::get<1>(state).message);
        return std::get<0>(std::move(state));
    }
    // Throws std::logic_error when the result is a value.
    const CloudError& Error() const
    {
        if (Ok()) throw std::logic_error("CloudResult::Error(): the call succeeded");
        return std::get<1>(state);
    }

private:
    std::variant<T, CloudError> state;
};

template <>
class CloudResult<void> {
public:
    CloudResult() = default;
    CloudResult(CloudError err) : error(std::move(err)) {}

    bool Ok() const { return !error.has_value(); }
    explicit operator bool() const { return Ok(); }
    const CloudError& Error() const
    {
        if (Ok()) throw std::logic_error("CloudResult::Error(): the call succeeded");
        return *error;
    }

private:
    std::optional<CloudError> error;
};

} // namespace engine
