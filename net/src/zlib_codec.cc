#include "net/src/zlib_codec.h"

#include <zlib.h>

namespace vel::net {

int ZlibCompress(const unsigned char* in, std::size_t in_len, unsigned char* out,
                 std::size_t out_cap, std::size_t* out_len) {
  z_stream s{};
  int rc = deflateInit(&s, Z_DEFAULT_COMPRESSION);
  if (rc != Z_OK) return rc;
  s.next_in = const_cast<Bytef*>(in);
  s.avail_in = static_cast<uInt>(in_len);
  s.next_out = out;
  s.avail_out = static_cast<uInt>(out_cap);
  rc = deflate(&s, Z_FINISH);
  if (rc == Z_STREAM_END) {
    *out_len = s.total_out;
    return deflateEnd(&s);
  }
  deflateEnd(&s);
  // Z_OK or Z_BUF_ERROR here: the output filled before the stream ended.
  return (rc == Z_OK || rc == Z_BUF_ERROR) ? Z_BUF_ERROR : rc;
}

int ZlibDecompress(const unsigned char* in, std::size_t in_len, unsigned char* out,
                   std::size_t out_cap, bool accept_gzip, std::size_t* out_len) {
  z_stream s{};
  int rc = inflateInit2(&s, accept_gzip ? MAX_WBITS + 32 : MAX_WBITS);
  if (rc != Z_OK) return rc;
  s.next_in = const_cast<Bytef*>(in);
  s.avail_in = static_cast<uInt>(in_len);
  s.next_out = out;
  s.avail_out = static_cast<uInt>(out_cap);
  rc = inflate(&s, Z_FINISH);
  if (rc != Z_STREAM_END && (rc == Z_OK || rc == Z_BUF_ERROR) && s.avail_out == 0) {
    // The output is full before the end: one byte more room tells whether the
    // stream has more to give (too small) or only lacks input (cut short).
    unsigned char probe;
    s.next_out = &probe;
    s.avail_out = 1;
    const int again = inflate(&s, Z_FINISH);
    if (s.avail_out == 0) rc = Z_BUF_ERROR;
    else if (again == Z_STREAM_END) rc = Z_STREAM_END;  // only the trailer was left
    else rc = (again == Z_OK || again == Z_BUF_ERROR) ? Z_DATA_ERROR : again;
    if (rc == Z_BUF_ERROR) {
      inflateEnd(&s);
      return Z_BUF_ERROR;
    }
  }
  const uLong produced = s.total_out;
  inflateEnd(&s);
  if (rc == Z_STREAM_END) {
    *out_len = produced;
    return Z_OK;
  }
  // Z_OK or Z_BUF_ERROR without the stream's end: the input ran out before it.
  if (rc == Z_OK || rc == Z_BUF_ERROR || rc == Z_NEED_DICT) return Z_DATA_ERROR;
  return rc;
}

}  // namespace vel::net
