// The special-folder object of the class library: the user's own folders, and folders
// made in them for the program's settings.
//
//   SPECIALFOLDER sf;
//   if (sf.CREATEDIRIN(SPECIALFOLDER::kDocuments, "Ormidal\\ZOK") == 0)
//     ini.INIT(sf.GETDIR() + "\\zok.INI");
//
// What a caller may rely on:
//   - Folder 5 (kDocuments) is the user's Documents folder: $XDG_DOCUMENTS_DIR when set
//     to an absolute path, else "Documents" in $HOME (or the account's home directory
//     when HOME is not set). Other numbers name no folder here: "" and error 78.
//   - CREATEDIRIN makes the folder given ("\" or "/" between the parts) under the
//     special folder, with every missing folder on the way (the Documents folder too:
//     a fresh account may have none); an existing folder is reused. It returns 0 or an
//     error number (3 a part of the way is a file or cannot be made, 5 access denied,
//     45 a path that climbs out with "..", or is absolute, 78 an unknown folder
//     number), also left in the thread's error state. A path given wrongly is never
//     made somewhere else.
//   - GETDIR() is the full path of the folder last made (or reused) by CREATEDIRIN, ""
//     before; GETDIR(n) the special folder itself. Paths use "/", without a trailing
//     one.
//   - Each object keeps its own last folder; use one per thread, or set it up at start.
#pragma once
#include <string>
#include <string_view>

namespace bransk {

class SPECIALFOLDER {
 public:
  static constexpr int kDocuments = 5;

  int CREATEDIRIN(int folder, std::string_view path);
  std::string GETDIR() const { return last_; }
  std::string GETDIR(int folder) const;

 private:
  std::string last_;
};

}  // namespace bransk
