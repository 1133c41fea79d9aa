// The default skin plug-in: it records the chosen skin in a settings file that
// the Qt front reads when it styles its windows.
//
// File: $VEL_SKIN_SETTINGS, else $XDG_CONFIG_HOME/zok/skin.ini, else
// ~/.config/zok/skin.ini. Form:
//   [Skin]
//   File=<the skin argument>
//   Window=<the window argument>
//   Options=7000,252,...   (the values given to DS2 since the last DS5)
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "net/skin/skin_plugin.h"

namespace {

std::mutex g_mutex;
std::string g_skin;
intptr_t g_window = 0;
std::vector<int> g_options;

std::string SettingsPath() {
  if (const char* p = std::getenv("VEL_SKIN_SETTINGS"); p && *p) return p;
  std::string dir;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) dir = x;
  else if (const char* h = std::getenv("HOME"); h && *h) dir = std::string(h) + "/.config";
  else return "";
  ::mkdir(dir.c_str(), 0755);
  dir += "/zok";
  ::mkdir(dir.c_str(), 0755);
  return dir + "/skin.ini";
}

// Writes the file whole through a temporary, so a reader never sees half of it.
bool WriteSettings(const std::string& path, const std::string& text) {
  const std::string tmp = path + ".tmp";
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (std::fclose(f) != 0 || !written || std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int DS2(int option) {
  std::lock_guard lock(g_mutex);
  g_options.push_back(option);
  return 1;
}

__attribute__((visibility("default"))) int DS3(const char* skin) {
  std::lock_guard lock(g_mutex);
  g_skin = skin ? skin : "";
  g_options.clear();
  return 1;
}

__attribute__((visibility("default"))) int DS4(intptr_t window, intptr_t owner) {
  std::lock_guard lock(g_mutex);
  g_window = window;
  (void)owner;
  return 1;
}

// Records the skin; 1 when the settings file was written, else 0.
__attribute__((visibility("default"))) int DS5(int flags) {
  (void)flags;
  std::lock_guard lock(g_mutex);
  const std::string path = SettingsPath();
  if (path.empty()) return 0;
  std::string text = "[Skin]\nFile=" + g_skin + "\nWindow=" + std::to_string(g_window) +
                     "\nOptions=";
  for (std::size_t i = 0; i < g_options.size(); ++i)
    text += (i ? "," : "") + std::to_string(g_options[i]);
  text += "\n";
  g_options.clear();
  return WriteSettings(path, text) ? 1 : 0;
}

}  // extern "C"
