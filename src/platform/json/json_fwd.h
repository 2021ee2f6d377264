#pragma once

// The project's JSON type, declared without the full library header. Include
// "platform/json/json.h" where values are built or read.

#include <nlohmann/json_fwd.hpp>

namespace tellwick {

// Keeps key order and tells 3 from 3.0, which stored formats rely on.
using Json = nlohmann::ordered_json;

}  // namespace tellwick
