// One-call zlib compression and decompression over caller buffers.
#pragma once

#include <cstddef>

namespace vel::net {

// Compresses into the zlib format at the default level. 0 and *out_len set,
// -5 when out_cap is too small, else the zlib status.
int ZlibCompress(const unsigned char* in, std::size_t in_len, unsigned char* out,
                 std::size_t out_cap, std::size_t* out_len);

// Decompresses one complete stream; accept_gzip also takes a gzip stream
// (recognised by its header). 0 and *out_len set; -3 for a damaged or
// truncated stream; -5 when out_cap is too small; else the zlib status.
int ZlibDecompress(const unsigned char* in, std::size_t in_len, unsigned char* out,
                   std::size_t out_cap, bool accept_gzip, std::size_t* out_len);

}  // namespace vel::net
