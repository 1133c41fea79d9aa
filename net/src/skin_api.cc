// ApplySkin: hands the skin and the window to the skin plug-in.
#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "net/porthol.h"
#include "net/skin/skin_plugin.h"

namespace {

// The plug-in beside this library, else wherever the loader finds it.
void* LoadPlugin() {
  if (const char* name = std::getenv("VEL_SKIN_LIBRARY"); name != nullptr && *name != '\0')
    return ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&ApplySkin), &info) != 0 && info.dli_fname != nullptr) {
    std::string path = info.dli_fname;
    const std::size_t slash = path.find_last_of('/');
    path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
           VEL_SKIN_PLUGIN_NAME;
    if (void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return h;
  }
  return ::dlopen(VEL_SKIN_PLUGIN_NAME, RTLD_NOW | RTLD_LOCAL);
}

}  // namespace

extern "C" int ApplySkin(const char* skin, intptr_t window) {
  void* plugin = LoadPlugin();
  if (plugin == nullptr) return 0;
  // The plug-in stays loaded: the skin it applied lives on in the windows.
  auto ds2 = reinterpret_cast<SkinOptionFn>(::dlsym(plugin, "DS2"));
  auto ds3 = reinterpret_cast<SkinChooseFn>(::dlsym(plugin, "DS3"));
  auto ds4 = reinterpret_cast<SkinWindowFn>(::dlsym(plugin, "DS4"));
  auto ds5 = reinterpret_cast<SkinApplyFn>(::dlsym(plugin, "DS5"));
  if (!ds2 || !ds3 || !ds4 || !ds5) return 0;
  ds3(skin);
  ds4(window, window);
  for (int option : {7000, 252, 223, 109, 289, 291, 5000, 5001, 5003}) ds2(option);
  return ds5(0);
}
