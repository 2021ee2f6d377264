#pragma once
#include "widgets.h"
#include <gmock/gmock.h>
#include <gtest/gtest.h>
