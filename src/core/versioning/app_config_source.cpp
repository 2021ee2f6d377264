/*
 * Defines the interface's virtual destructor out of line, in one place.
 */
#include "core/versioning/app_config_source.h"

namespace tellwick {

AppConfigSource::~AppConfigSource() = default;

}  // namespace tellwick
