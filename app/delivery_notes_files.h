// The table managers of the delivery-note browse: KOTPREM with its related tables
// (NOTP by book, NAZIVI by customer), errors shown by the program's error manager.
//
// What a caller may rely on:
//   - notes_relation().OPEN() opens KOTPREM, NOTP and NAZIVI on the calling thread (all
//     or nothing) and CLOSE() closes what that OPEN opened. The managers are made once
//     for the process; their use is per thread.
#pragma once
#include "bransk/relation_manager.h"

namespace zok {

bransk::RELATIONMANAGER& notes_relation();

}  // namespace zok
