#pragma once

// The user id that synced rows written while nobody is signed in carry, so
// that a writer without an account can still make everything a signed-in
// writer can.

namespace tellwick::auth {

inline constexpr char kLocalUserId[] = "local";

}  // namespace tellwick::auth
