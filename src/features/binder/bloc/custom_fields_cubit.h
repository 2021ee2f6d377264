#pragma once

// Registered beside the binder for the document fields feature; it holds an
// empty state and never changes.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/state/cubit.h"

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::binder {

struct CustomFieldsState {
  std::vector<std::string> definitions;
  std::map<std::string, std::string> values;
  std::map<std::string, std::string> drafts;
  bool isLoading = false;
  std::optional<std::string> documentId;
  std::optional<std::string> error;
  friend bool operator==(const CustomFieldsState&, const CustomFieldsState&) = default;
};

class CustomFieldsCubit : public Cubit<CustomFieldsState> {
 public:
  explicit CustomFieldsCubit(database::AppDatabase& db) : Cubit(CustomFieldsState{}), db_(&db) {}

 private:
  [[maybe_unused]] database::AppDatabase* db_;
};

}  // namespace tellwick::binder
