#include "features/collaboration/presentation/share_dialog.h"
