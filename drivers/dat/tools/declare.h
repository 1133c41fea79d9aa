// A runtime table declaration made from a file's own description (import.h), so that
// datutil reaches the file through the runtime and the driver like any program.
#pragma once
#include <string>

#include "drivers/dat/import.h"
#include "runtime/files/table_decl.h"

namespace vel::dat {

// The declaration of the imported file for the driver "Velmora": its fields (GROUPs,
// dimensions, pictures, places), keys (with the descending components the key files
// show), memo, owner and attributes. A layout the runtime's declarations cannot
// express (a key over a field that is not stored, a dimensioned GROUP, names that
// clash) gives a declaration with ok() false and error() saying why.
vel::files::TableDecl declare_imported(const FileImport& imp);

}  // namespace vel::dat
