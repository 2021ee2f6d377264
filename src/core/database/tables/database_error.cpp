#include "core/database/tables/database_error.h"

namespace tellwick::database {

std::string DatabaseError::message() const {
  return std::visit([](const auto& e) -> std::string { return e.message; }, error_);
}

}  // namespace tellwick::database
