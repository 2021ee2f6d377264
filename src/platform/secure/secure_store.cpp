/*
 * Maps each error kind to fixed text with static lifetime, so the returned view stays valid.
 */
#include "platform/secure/secure_store.h"

namespace tellwick {

std::string_view secureStoreErrorKindName(SecureStoreErrorKind kind) {
  switch (kind) {
    case SecureStoreErrorKind::unavailable:
      return "unavailable";
    case SecureStoreErrorKind::accessDenied:
      return "accessDenied";
    case SecureStoreErrorKind::other:
      return "other";
    case SecureStoreErrorKind::noSession:
      return "noSession";
    case SecureStoreErrorKind::noService:
      return "noService";
    case SecureStoreErrorKind::noAnswer:
      return "noAnswer";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return "other";
}

SecureStore::~SecureStore() = default;

}  // namespace tellwick
