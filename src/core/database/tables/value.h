#pragma once

// The optional value a companion holds per column: absent (the write leaves
// the column alone), or present with a value, where a present value may be
// NULL.

#include <cassert>
#include <concepts>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace tellwick::database {

template <class T>
class Value {
 public:
  // Absent.
  constexpr Value() = default;
  // Present with a value.
  template <class U>
    requires(!std::same_as<std::remove_cvref_t<U>, Value> && !std::same_as<std::remove_cvref_t<U>, std::nullopt_t> &&
             !std::same_as<std::remove_cvref_t<U>, std::optional<T>> && std::constructible_from<T, U &&>)
  Value(U&& v) : present_(true), value_(T(std::forward<U>(v))) {}
  // Present; NULL when the optional is empty.
  Value(std::optional<T> v) : present_(true), value_(std::move(v)) {}
  // Present NULL.
  Value(std::nullopt_t) : present_(true) {}

  static Value absent() { return Value(); }
  static Value null() { return Value(std::nullopt); }

  bool present() const { return present_; }
  bool isNull() const { return present_ && !value_; }
  // The present value, empty for NULL.
  const std::optional<T>& valueOrNull() const {
    assert(present_);
    return value_;
  }
  const T& value() const {
    assert(present_ && value_);
    return *value_;
  }

  friend bool operator==(const Value&, const Value&) = default;

 private:
  bool present_ = false;
  std::optional<T> value_;
};

}  // namespace tellwick::database
