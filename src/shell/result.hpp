#pragma once
// How the shell's layers report a failure that the user will read: as its
// text, returned to the one place that turns it into a reply. A step that only
// succeeds or fails returns std::optional<std::string> (the text, or nullopt
// on success); a step that yields a value returns Result<T> (the value, or
// the text).

#include <string>
#include <utility>
#include <variant>

namespace shell {

// Why a step failed, in words for the user.
struct Failure {
    std::string text;
};

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

    explicit operator bool() const { return state_.index() == 0; }
    T& operator*() { return std::get<0>(state_); }
    const T& operator*() const { return std::get<0>(state_); }
    T* operator->() { return &std::get<0>(state_); }
    const T* operator->() const { return &std::get<0>(state_); }
    // The failure's text; only when there is no value.
    const std::string& error() const { return std::get<1>(state_).text; }

private:
    std::variant<T, Failure> state_;
};

}  // namespace shell
