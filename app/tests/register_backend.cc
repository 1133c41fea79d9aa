// The family's back-end fixture (a SQLite file and a PostgreSQL database of the test
// program's own, every table made through the real driver), built into this test
// program too so that the register is tested on the same back ends as its tables.
#ifndef BRANSK_SOURCE_DIR
#define BRANSK_SOURCE_DIR ZOK_SOURCE_DIR
#endif
#include "bransk/tests/backend.cc"
