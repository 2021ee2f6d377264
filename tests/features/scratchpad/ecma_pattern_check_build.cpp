// The import's Node.js pattern check, compiled into this test too: the import
// test's unity build marks its source as included, so it cannot be listed twice.
#include "features/import/ecma_pattern_check.cpp"
