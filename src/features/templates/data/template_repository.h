#pragma once

// The writer's document templates in the synced `user_templates` table.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "features/templates/domain/template_entity.h"
#include "platform/result/result.h"

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::templates {

class TemplateRepository {
 public:
  using Clock = std::function<DateTime()>;  // local now
  using IdMaker = std::function<std::string()>;

  explicit TemplateRepository(database::AppDatabase& db, Clock clock = {}, IdMaker newId = {});
  virtual ~TemplateRepository() = default;

  // The templates filed under exactly `blockType`, newest first (id breaks a tie).
  virtual Result<std::vector<TemplateEntity>, database::DatabaseError> getTemplatesByBlockType(
      const std::string& blockType);
  // Every template of every type, newest first (id breaks a tie).
  virtual Result<std::vector<TemplateEntity>, database::DatabaseError> getAllTemplates();
  // Strips entity references from `content`, stores every column and
  // returns the stored value.
  virtual Result<TemplateEntity, database::DatabaseError> createTemplate(const std::string& blockType,
                                                                        const std::string& content,
                                                                        const std::optional<std::string>& description,
                                                                        const std::string& name);
  // An id that does not exist deletes nothing.
  virtual Result<void, database::DatabaseError> deleteTemplate(const std::string& id);

  // The content without its entity-reference marking (the text stays), in a
  // bare node list or in the versioned document form; anything it cannot
  // read, plain text included, comes back unchanged.
  static std::string stripEntityRefs(const std::string& content);

 private:
  database::AppDatabase* db_;
  Clock clock_;
  IdMaker newId_;
};

}  // namespace tellwick::templates
