// Build-time maker of the icon editor's Store list, "eidrpdwn.dd": the list
// store of the Store drop-down, two item records whose first text fields are
// "On Disk" (item 1) and "In RAM" (item 2).
//
//   gen_iconstore OUT
#include <cstdio>
#include <fstream>

#include "common/item_record.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gen_iconstore OUT\n");
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  for (const char* text : {"On Disk", "In RAM"}) {
    ItemRecord record;
    SetRecordText(record, 0, text);
    const ItemRecordBytes bytes = EncodeItemRecord(record);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  out.close();
  if (!out) {
    std::fprintf(stderr, "gen_iconstore: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
