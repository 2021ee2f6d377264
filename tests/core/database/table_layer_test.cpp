#include <gtest/gtest.h>

#include "core/database/app_database.h"
#include "core/database/tables/all_tables.h"
