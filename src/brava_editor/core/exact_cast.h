#pragma once

// Casts that check the exact type first: one type check instead of
// dynamic_cast's walk of the class tree, for the casts a keystroke's
// reactions, requests and history make a dozen times each.

#include <type_traits>
#include <typeinfo>

namespace tellwick::editor {

// The object as T: by its exact type when it is exactly a T (an object of a
// final class always is), else through dynamic_cast for a class derived
// from T or another base.
template <class T, class Base>
auto* exactFirstCast(Base* object) {
  using Target = std::conditional_t<std::is_const_v<Base>, const T, T>;
  if constexpr (std::is_base_of_v<std::remove_const_t<Base>, T>) {
    if (object && typeid(*object) == typeid(T)) return static_cast<Target*>(object);
    if constexpr (std::is_final_v<T>) return static_cast<Target*>(nullptr);
  }
  return dynamic_cast<Target*>(object);
}

// The object as T when it is exactly a T, for a final T.
template <class T, class Base>
const T* exactCast(const Base* object) {
  static_assert(std::is_final_v<T>, "only a final class is always exactly itself");
  return exactFirstCast<T>(object);
}

}  // namespace tellwick::editor
