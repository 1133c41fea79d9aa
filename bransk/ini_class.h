// The settings manager of the class library: values and window positions kept in one
// settings file (runtime/core/ini.h), under the procedure's name.
//
//   INICLASS ini;
//   ini.INIT(documents + "\\Ormidal\\ZOK\\zok.INI");
//   ini.FETCH("UpdateVUUM", window);     // the window where the user left it
//   ...
//   ini.UPDATE("UpdateVUUM", window);    // when it closes
//   ini.KILL();
//
// What a caller may rely on:
//   - A window's place is the entry "Position" of the section of the procedure's name:
//     "x,y,width,height" in dialog units, one entry so that one atomic write keeps the
//     four together. FETCH moves the window only when the entry holds four whole
//     numbers and a positive size; anything else (a file edited by hand, no entry)
//     leaves the window where it was declared.
//   - Every UPDATE writes the file at once, atomically (ini.h), so nothing is pending
//     and a crash never loses the settings written before it; UPDATE() without
//     arguments is kept for the shut-down call and only reports the last write error.
//   - Writes return 0 or the error number of ini.h (the thread's error state has the
//     details); before INIT and after KILL there is no file: reads give the default
//     and writes fail with 45.
//   - One INICLASS may be shared by every thread and module of a process.
#pragma once
#include <mutex>
#include <string>
#include <string_view>

namespace vel::ui {
class Window;
}

namespace bransk {

class INICLASS {
 public:
  void INIT(std::string_view file);
  void KILL();
  std::string file() const;

  std::string FETCH(std::string_view section, std::string_view entry,
                    std::string_view default_value = "") const;
  int UPDATE(std::string_view section, std::string_view entry, std::string_view value);

  // The window's place and size under the procedure's name. True when it was moved.
  bool FETCH(std::string_view procedure, vel::ui::Window& window) const;
  int UPDATE(std::string_view procedure, const vel::ui::Window& window);

  // Pending settings: none (see above); 0, or the error of the last failed write.
  int UPDATE();

 private:
  mutable std::mutex mu_;
  std::string file_;
  int last_error_ = 0;
};

}  // namespace bransk
