/*
 * Makes type names readable with the C++ ABI's demangler where there is one, and can cut the
 * namespaces off.
 */
#include "platform/di/type_name.h"

#include <cstdlib>
#include <memory>

#if defined(__GNUG__)
#include <cxxabi.h>
#endif

namespace tellwick {

std::string typeName(std::type_index type) {
#if defined(__GNUG__)
  int status = 0;
  // The demangler allocates with malloc, hence std::free as the deleter.
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  if (status == 0 && demangled) return demangled.get();
#endif
  return type.name();
}

std::string shortTypeName(std::type_index type) {
  const std::string full = typeName(type);
  // Only qualifiers outside template arguments count.
  int depth = 0;
  // Start of the last unqualified part: "a::B<c::D>" gives 3, so "B<c::D>" is returned.
  std::size_t start = 0;
  for (std::size_t i = 0; i + 1 < full.size(); ++i) {
    const char c = full[i];
    if (c == '<') ++depth;
    if (c == '>') --depth;
    if (depth == 0 && c == ':' && full[i + 1] == ':') {
      start = i + 2;
      ++i;
    }
  }
  return full.substr(start);
}

}  // namespace tellwick
