#pragma once

// Writes that stay on this device. The sync layer records every change to a
// synced table for upload; repairs that mend or drop rows locally (rows the
// backend never had in that shape) switch that recording off around their
// statements.

namespace tellwick::database {

class LocalOnlyWrites {
 public:
  virtual ~LocalOnlyWrites() = default;
  // Nested calls count: recording resumes at the outermost end.
  virtual void beginLocalOnlyWrites() = 0;
  virtual void endLocalOnlyWrites() = 0;
};

// Local-only writes for the life of the scope; a null target does nothing
// (a connection without the sync layer records nothing anyway).
class LocalOnlyWriteScope {
 public:
  explicit LocalOnlyWriteScope(LocalOnlyWrites* target) : target_(target) {
    if (target_) target_->beginLocalOnlyWrites();
  }
  ~LocalOnlyWriteScope() {
    if (target_) target_->endLocalOnlyWrites();
  }
  LocalOnlyWriteScope(const LocalOnlyWriteScope&) = delete;
  LocalOnlyWriteScope& operator=(const LocalOnlyWriteScope&) = delete;

 private:
  LocalOnlyWrites* target_;
};

}  // namespace tellwick::database
