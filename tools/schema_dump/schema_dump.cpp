// Writes the synced schema as JSON to the file given, so that equipment
// outside the application (the test backend) builds its tables from the
// same declaration.

#include <cstdio>
#include <fstream>

#include "core/sync/sync_schema.h"
#include "platform/json/json.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tellwick_schema_dump OUTPUT.json\n");
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << tellwick::dumpJson(tellwick::sync::schemaJson(tellwick::sync::powerSyncSchema()), 2) << '\n';
  out.close();
  if (!out) {
    std::fprintf(stderr, "tellwick_schema_dump: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
