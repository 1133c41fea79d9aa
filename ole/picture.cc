/*
 * Reads an image file's first bytes to learn its kind and pixel size, and wraps the result in a
 * read-only automation object. read_picture_info tells the four kinds apart by their leading bytes
 * and takes width and height from fixed offsets, or for JPEG walks the marker segments.
 * load_picture builds a Picture from that, and OcxLoadImage hands it to a control's site as a
 * reference text.
 */
#include "ole/picture.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "ole/bstr.h"
#include "ole/object.h"
#include "ole/ole_control.h"
#include "ole/velole.h"
#include "runtime/core/stack.h"

namespace vel::ole {
namespace {

// Only this many bytes are read, so a JPEG whose frame header lies further in is reported as not a
// picture.
constexpr size_t kHeaderBytes = 1 << 16;  // JPEG frames usually start in the first 64 KiB

// These helpers do no bounds checks; each caller first makes sure the bytes it reads are there.
uint32_t be16(const std::vector<uint8_t>& b, size_t at) { return uint32_t(b[at]) << 8 | b[at + 1]; }
uint32_t le16(const std::vector<uint8_t>& b, size_t at) { return uint32_t(b[at + 1]) << 8 | b[at]; }
uint32_t be32(const std::vector<uint8_t>& b, size_t at) { return be16(b, at) << 16 | be16(b, at + 2); }
int32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<int32_t>(le16(b, at + 2) << 16 | le16(b, at));
}

bool jpeg_size(const std::vector<uint8_t>& b, PictureInfo* out) {
  size_t at = 2;
  // The loop runs only while at+9 is inside the buffer, which covers the bytes at+5 to at+8 read
  // for a frame's size.
  while (at + 9 < b.size()) {
    if (b[at] != 0xFF) return false;
    const uint8_t marker = b[at + 1];
    if (marker == 0xFF) {
      ++at;  // fill byte
      continue;
    }
    // Markers without a length field are stepped over two bytes at a time.
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
      at += 2;
      continue;
    }
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      out->height = static_cast<int>(be16(b, at + 5));
      out->width = static_cast<int>(be16(b, at + 7));
      return true;
    }
    const uint32_t length = be16(b, at + 2);
    if (length < 2) return false;
    // Any other segment is skipped by its length, which counts its own two length bytes: at 2 with
    // length 16, the next marker is at 20.
    at += 2 + length;
  }
  return false;
}

const MemberTable& members() {
  // Kept as a function-local static because each Picture refers to the table for its whole life.
  static const MemberTable table({{1, "Type"}, {2, "Width"}, {3, "Height"}, {4, "FileName"}});
  return table;
}

class Picture final : public TableDispatch {
 public:
  Picture(const PictureInfo& info, const std::string& path) : TableDispatch(members()), info_(info), path_(path) {}
  HRESULT Invoke(DISPID member, const IID& iid, LCID, uint16_t flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                 uint32_t*) override {
    if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    // Only property reads of ids 1 to 4 are served; a write or method call gets
    // DISP_E_MEMBERNOTFOUND.
    if (!(flags & DISPATCH_PROPERTYGET) || member < 1 || member > 4) return DISP_E_MEMBERNOTFOUND;
    if (!result) return E_POINTER;
    // The caller's result must already be initialised, since its old value is cleared here.
    VariantClear(result);
    if (member == 4) {
      result->vt = VT_BSTR;
      result->bstrVal = bstr_from_ansi(path_);
      return S_OK;
    }
    result->vt = VT_I4;
    result->lVal = member == 1 ? static_cast<int32_t>(info_.type) : member == 2 ? info_.width : info_.height;
    return S_OK;
  }

 private:
  PictureInfo info_;
  std::string path_;
};

}  // namespace

bool read_picture_info(const std::string& path, PictureInfo* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<uint8_t> b(kHeaderBytes);
  in.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(b.size()));
  b.resize(static_cast<size_t>(in.gcount()));
  PictureInfo info;
  if (b.size() >= 26 && b[0] == 'B' && b[1] == 'M') {
    info.type = PictureType::Bitmap;
    info.width = le32(b, 18);
    // The stored height may be negative, so its magnitude is taken.
    info.height = std::abs(le32(b, 22));
  } else if (b.size() >= 24 && be32(b, 0) == 0x89504E47 && be32(b, 4) == 0x0D0A1A0A && be32(b, 12) == 0x49484452) {
    info.type = PictureType::Png;
    info.width = static_cast<int>(be32(b, 16));
    info.height = static_cast<int>(be32(b, 20));
  } else if (b.size() >= 10 && b[0] == 'G' && b[1] == 'I' && b[2] == 'F' && b[3] == '8') {
    info.type = PictureType::Gif;
    info.width = static_cast<int>(le16(b, 6));
    info.height = static_cast<int>(le16(b, 8));
  } else if (b.size() >= 4 && b[0] == 0xFF && b[1] == 0xD8) {
    info.type = PictureType::Jpeg;
    if (!jpeg_size(b, &info)) return false;
  } else {
    return false;
  }
  // A zero or negative size rejects the file and leaves *out untouched.
  if (info.width <= 0 || info.height <= 0) return false;
  *out = info;
  return true;
}

IDispatch* load_picture(const std::string& path) {
  PictureInfo info;
  if (!read_picture_info(path, &info)) return nullptr;
  return new Picture(info, path);
}

}  // namespace vel::ole

extern "C" void OcxLoadImage(int32_t, int32_t field) {
  using namespace vel::ole;
  const std::string path = vel::pop_string();
  OleControl* control = find_ole_control(field);
  IDispatch* picture = control ? load_picture(path) : nullptr;
  // The path was popped before any check, so the stack is balanced; false is pushed when there is
  // no such OLE control or the file is not a picture.
  if (!picture) {
    vel::push_bool(false);
    return;
  }
  // The control's site keeps the picture until tear-down; program code holds the
  // reference text.
  vel::push_string(control->site()->references().add(picture));
  // Balances the one reference load_picture returned.
  picture->Release();
}
