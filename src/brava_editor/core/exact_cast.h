#pragma once

// The object as T when it is exactly a T, as an object of a final class
// always is: one type check instead of dynamic_cast's walk of the class
// tree, for the casts a keystroke's reactions and history make a dozen
// times each.

#include <type_traits>
#include <typeinfo>

namespace tellwick::editor {

template <class T, class Base>
const T* exactCast(const Base* object) {
  static_assert(std::is_final_v<T>, "only a final class is always exactly itself");
  return object && typeid(*object) == typeid(T) ? static_cast<const T*>(object) : nullptr;
}

}  // namespace tellwick::editor
