// The entries a skin plug-in exports for ApplySkin, which calls them in this
// order: DS3(skin), DS4(window, window), DS2 with each of 7000, 252, 223, 109,
// 289, 291, 5000, 5001, 5003, then DS5(0), whose result ApplySkin returns.
// What the numbers given to DS2 mean is the plug-in's business.
#ifndef VEL_NET_SKIN_PLUGIN_H
#define VEL_NET_SKIN_PLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int (*SkinOptionFn)(int option);               // DS2
typedef int (*SkinChooseFn)(const char* skin);         // DS3
typedef int (*SkinWindowFn)(intptr_t window, intptr_t owner);  // DS4
typedef int (*SkinApplyFn)(int flags);                 // DS5

// File name of the plug-in ApplySkin loads: looked for beside the library
// first, then on the loader's search path. VEL_SKIN_LIBRARY names another.
#define VEL_SKIN_PLUGIN_NAME "libWbocx32.so"

#ifdef __cplusplus
}
#endif

#endif
