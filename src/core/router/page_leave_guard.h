#pragma once

// The page-leave guard of the router (platform/router/page_leave_guard.h),
// under the names the application's pages use.

#include "platform/router/page_leave_guard.h"

namespace tellwick {

using router::leaveGuardOf;
using router::PageLeaveGuard;

}  // namespace tellwick
