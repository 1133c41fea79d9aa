// Picture objects: an image file's kind and size, as an automation object.
//
// The runtime has no graphic filters on this platform, so a picture here is what a
// container needs to pass an image to a control: the file it came from and its
// dimensions, read from the headers of BMP, PNG, GIF and JPEG files.
#pragma once
#include <string>

#include "ole/dispatch.h"

namespace vel::ole {

enum class PictureType { None = 0, Bitmap = 1, Png = 2, Gif = 3, Jpeg = 4 };

struct PictureInfo {
  PictureType type = PictureType::None;
  int width = 0, height = 0;  // pixels
};

// Reads the kind and size of an image file; false when it cannot be read or is not
// one of the kinds above.
bool read_picture_info(const std::string& path, PictureInfo* out);

// A picture object (one reference) with read-only properties Type (1 bitmap, 2 PNG,
// 3 GIF, 4 JPEG), Width, Height (pixels) and FileName; null when the file is not a
// picture.
IDispatch* load_picture(const std::string& path);

}  // namespace vel::ole
