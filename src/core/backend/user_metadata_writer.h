#pragma once

// Keeps values in the signed-in user's account metadata, so they follow the
// writer to another device. The auth feature's AuthService implements it (the
// keys are merged in; nothing happens while signed out or offline, and errors
// are swallowed); it sits here so a feature below sign-in can hold one.

#include <QVariantMap>

namespace tellwick {

class UserMetadataWriter {
 public:
  virtual ~UserMetadataWriter() = default;
  virtual void updateUserMetadata(const QVariantMap& data) = 0;
};

}  // namespace tellwick
