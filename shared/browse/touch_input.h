// Whether this machine has touch input: asked once for the program and remembered.
//
// The answer comes from a probe. The default one looks for a touch screen among
// the input devices: udev's mark ID_INPUT_TOUCHSCREEN=1 in its database, else the
// device's own capabilities in /sys (a direct-input device with BTN_TOUCH and
// absolute X and Y, single- or multi-touch); the Qt front's published touch points
// (ui::screen_info) count too. A program, a site setting or a test replaces the
// probe with set_touch_probe().
#pragma once
#include <functional>
#include <string>

namespace vel::browse {

// The remembered answer; the first call (from any thread) runs the probe.
bool touch_input_present();

// Replaces the probe (null: the default one) and forgets the remembered answer, so
// the next touch_input_present() asks the new probe.
void set_touch_probe(std::function<bool()> probe);

// The default probe over the given roots, so it can be tried on a made-up tree:
// sys_root/class/input/event*/{dev,device/properties,device/capabilities/{key,abs}}
// and udev_root/c<major>:<minor>. Unreadable or missing files mean "no".
bool probe_touch_screen(const std::string& sys_root = "/sys",
                        const std::string& udev_root = "/run/udev/data");

// A capability bitmap as /sys writes it ("1b 0 3": hexadecimal words of 64 bits,
// the most significant first): whether bit `bit` is set.
bool bitmap_has(const std::string& bitmap, int bit);

}  // namespace vel::browse
