#pragma once
// What the two catalogue servers (dbFestsetz, dbObjVerw) do alike with a
// profile's catalogue table: the "CODE_NR" order in the table's own bag, and
// records that are blanked when deleted and reused by the next append.

#include "outside/vexaserv/servers.h"

namespace tolvadb::catalogue {

using outside::vexaserv::MyServer;

// The catalogue's driver.
extern const QString kDriver;

// When the bag file + ".CDX" is missing: builds the order "CODE_NR" (and
// "ALT_CODE" when withAltCode and the table has that field) in it and clears
// the server's orders. Then opens the bag and selects "CODE_NR" (a box names
// the bag when that fails, once as above). Answers whether "CODE_NR" was
// built just now.
bool checkIndex(MyServer &server, const QString &file, bool withAltCode);
// Selects "CODE_NR" from the table's bag.
bool selectCodeOrder(MyServer &server, const QString &file);

// Opens the catalogue table, waiting while another workstation holds it
// exclusively (heldtable.h); when it cannot be opened (cut, empty, of another
// format, read-only, its bag unreadable, held past the wait) says so in a box
// naming the file,
// once per file and process, so that no reader goes on with an empty
// catalogue unannounced. A table the engine opened read-only as damaged is
// named the same way.
bool openCatalogue(MyServer &server, const QString &file, bool shared, bool readOnly);

// Makes a free record current: the first record in the current order when its
// CODE_NR is blank (deleted ones included), recalled; else a new one. With
// deferred appends nothing is written: a reused record keeps its deletion
// mark for its caller to recall when it writes the record's values.
bool appendReusingBlank(MyServer &server);
// Blanks every field of the current record, then deletes it.
bool deleteBlanking(MyServer &server);

}  // namespace tolvadb::catalogue
