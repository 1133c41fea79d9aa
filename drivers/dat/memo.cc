/*
 * Reads and writes memo chains in the .MEM file. refresh() takes the free-chain head from the
 * header and the block count from the file size, and every block number met afterwards, in a chain
 * or on the free chain, is checked against that count. write() takes blocks from the free chain
 * before it grows the file, release() splices a chain in front of that chain, and each of them
 * rewrites the header afterwards.
 */
#include "drivers/dat/memo.h"

#include <cstring>
#include <vector>

#include "drivers/dat/bytes.h"
#include "drivers/dat/format.h"
#include "drivers/dat/protect.h"

namespace vel::dat {

uint16_t crc16(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  uint16_t crc = 0;
  for (size_t i = 0; i < size; ++i) {
    crc ^= p[i];
    for (int b = 0; b < 8; ++b) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

Status MemoFile::create(const std::string& path) {
  DAT_TRY(file_.create(path));
  free_head_ = 0;
  blocks_ = 0;
  return write_header();
}

Status MemoFile::open(const std::string& path, bool writable) {
  DAT_TRY(file_.open(path, writable));
  return refresh();
}

Status MemoFile::refresh() {
  uint8_t h[kMemoHeaderSize];
  Status st = file_.read(0, h, sizeof h);
  if (st.code == kShortRead || (st.ok() && get16(h) != kMemoSignature)) return damaged();
  DAT_TRY(st);
  free_head_ = get32(h + 2);
  uint64_t size;
  DAT_TRY(file_.size(&size));
  // A partial block at the end is not counted: a file of 6 + 600 bytes holds 2 blocks.
  blocks_ = static_cast<uint32_t>((size - kMemoHeaderSize) / kMemoBlockSize);
  return check_block(free_head_);
}

Status MemoFile::write_header() {
  uint8_t h[kMemoHeaderSize];
  put16(h, kMemoSignature);
  put32(h + 2, free_head_);
  return file_.write(0, h, sizeof h);
}

Status MemoFile::check_block(uint32_t b) const {
  // Block 0 passes, because it stands for no block.
  return b <= blocks_ ? Status{} : damaged();
}

Status MemoFile::read(uint32_t first, char* out, size_t size, bool binary) {
  // The prefill means a chain shorter than size leaves the rest blank, or NUL for a binary memo.
  memset(out, binary ? 0 : ' ', size);
  // A chain longer than size can need counts as damage: a size of 600 allows ceil(600/252) = 3
  // blocks.
  const size_t max_blocks = (size + kMemoText - 1) / kMemoText;
  std::vector<uint32_t> seen;
  uint8_t block[kMemoBlockSize];
  size_t done = 0;
  for (uint32_t b = first; b != 0 && done < size;) {
    if (b > blocks_ || seen.size() >= max_blocks) return damaged();
    for (uint32_t s : seen)
      if (s == b) return damaged();
    seen.push_back(b);
    Status st = file_.read(memo_block_offset(b), block, sizeof block);
    if (st.code == kShortRead) return damaged();
    DAT_TRY(st);
    // Only the 252 text bytes are scrambled; the link stays plain.
    if (scramble_) scramble(block + 4, kMemoText, key_);
    const size_t n = std::min(kMemoText, size - done);
    memcpy(out + done, block + 4, n);
    done += n;
    b = get32(block);
  }
  return {};
}

Status MemoFile::write(const char* text, size_t size, bool binary, uint32_t* first) {
  size_t len = size;
  const char pad = binary ? '\0' : ' ';
  while (len > 0 && text[len - 1] == pad) --len;
  *first = 0;
  if (len == 0) return {};
  // For example, 300 bytes of clipped text take 2 blocks, and the second holds 48 bytes followed
  // by 204 blanks.
  const size_t count = (len + kMemoText - 1) / kMemoText;
  // Take blocks from the free chain, then from the end of the file.
  std::vector<uint32_t> blocks;
  uint8_t link[4];
  while (blocks.size() < count && free_head_ != 0) {
    DAT_TRY(check_block(free_head_));
    // A free chain that loops back to a block already taken is damage.
    for (uint32_t s : blocks)
      if (s == free_head_) return damaged();
    blocks.push_back(free_head_);
    Status st = file_.read(memo_block_offset(free_head_), link, 4);
    if (st.code == kShortRead) return damaged();
    DAT_TRY(st);
    free_head_ = get32(link);
  }
  while (blocks.size() < count) blocks.push_back(++blocks_);
  uint8_t block[kMemoBlockSize];
  for (size_t i = 0; i < count; ++i) {
    put32(block, i + 1 < count ? blocks[i + 1] : 0);
    const size_t n = std::min(kMemoText, len - i * kMemoText);
    memcpy(block + 4, text + i * kMemoText, n);
    memset(block + 4 + n, ' ', kMemoText - n);
    if (scramble_) scramble(block + 4, kMemoText, key_);
    DAT_TRY(file_.write(memo_block_offset(blocks[i]), block, sizeof block));
  }
  *first = blocks[0];
  // The header is written last, so that it saves the free head advanced above.
  return write_header();
}

Status MemoFile::release(uint32_t first) {
  if (first == 0) return {};
  // Find the chain's last block, refusing loops and numbers past the file.
  uint32_t last = first;
  uint8_t link[4];
  for (uint32_t guard = 0;; ++guard) {
    // A walk longer than the file's block count can only be a loop.
    if (guard > blocks_) return damaged();
    DAT_TRY(check_block(last));
    Status st = file_.read(memo_block_offset(last), link, 4);
    if (st.code == kShortRead) return damaged();
    DAT_TRY(st);
    const uint32_t next = get32(link);
    if (next == 0) break;
    last = next;
  }
  // The chain's last block is linked to the old free head, so the whole chain goes in front with a
  // single link write.
  put32(link, free_head_);
  DAT_TRY(file_.write(memo_block_offset(last), link, 4));
  free_head_ = first;
  return write_header();
}

Status MemoFile::reset() {
  free_head_ = 0;
  blocks_ = 0;
  DAT_TRY(file_.truncate(kMemoHeaderSize));
  return write_header();
}

}  // namespace vel::dat
