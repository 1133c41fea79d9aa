// Table: creating, opening, closing, the operation bracket and sharing.
#include "drivers/dat/table.h"

#include <fcntl.h>

#include <cstring>

#include "drivers/dat/bytes.h"
#include "drivers/dat/descriptors.h"
#include "drivers/dat/protect.h"
#include "drivers/dat/txlog.h"
#include "runtime/core/date.h"

namespace vel::dat {
namespace {

// Lock bytes past any file's end (open-file-description locks need no data there):
// every opener holds kPresence shared (exclusive openers: exclusively); the program
// holding LOCK holds kLockOwner; a program holding record n holds kHoldBase + n.
constexpr off_t kPresence = off_t(1) << 40;
// The program that set the file-lock bit holds this byte exclusively, so others can tell a live
// LOCK from one left behind.
constexpr off_t kLockOwner = kPresence + 1;
// The hold byte of record n is kHoldBase + n; record 3, for example, uses kPresence + 19, clear of
// kLockOwner.
constexpr off_t kHoldBase = kPresence + 16;

// Takes a non-blocking one-byte lock that fails at once on a conflict; F_UNLCK releases it. These
// locks belong to the open file description, so two opens in one process conflict too.
bool ofd_lock(int fd, short type, off_t at) {
  struct flock fl{};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = at;
  fl.l_len = 1;
  return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// Probes with a write lock, so any lock held through another description counts, while this
// description's own locks never do. A failed query counts as not locked.
bool ofd_locked_by_other(int fd, off_t at) {
  struct flock fl{};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = at;
  fl.l_len = 1;
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

}  // namespace

Table::Table() = default;
// Any error from closing is dropped here.
Table::~Table() { close(); }

// The files are written in order: key files and the memo first, then the descriptor area, and the
// sealed header last.
Status Table::create(const std::string& path, const Schema& s) {
  Layout l;
  DAT_TRY(make_layout(s, &l));
  const bool owned = !s.owner.empty();
  const uint16_t key = owner_key(s.owner);
  File data;
  DAT_TRY(data.create(path));
  Header h = new_header(s, l);
  for (const KeyLayout& k : l.keys) {
    KeyFile kf;
    DAT_TRY(kf.create(key_file_name(data.path(), k.position, k.index), k));
    DAT_TRY(kf.close());
  }
  if (s.has_memo) {
    MemoFile m;
    DAT_TRY(m.create(memo_file_name(data.path())));
    DAT_TRY(m.close());
  }
  const std::string area = descriptor_area(s, l, owned, key);
  DAT_TRY(data.write(kHeaderSize, area.data(), area.size()));
  h.time = clock_now();
  h.date = today();
  uint8_t bytes[kHeaderSize];
  seal_header(h, owned, key, bytes);
  DAT_TRY(data.write(0, bytes, sizeof bytes));
  DAT_TRY(data.sync());
  return data.close();
}

Status Table::open(const std::string& path, const Schema& s, const OpenMode& m) {
  // Opening an already open table closes it first.
  close();
  Status st = open_files(path, s, m);
  // The update lock taken while opening is let go whether or not opening succeeded.
  update_.release();
  if (!st.ok()) {
    // On failure everything opened so far is closed, and the error from opening is returned.
    const std::string detail = st.detail;
    close();
    st.detail = detail;
  }
  return st;
}

Status Table::open_files(const std::string& path, const Schema& s, const OpenMode& m) {
  // Schema and mode are stored before anything can fail, so close() and mismatch() can use them.
  schema_ = s;
  mode_ = m;
  mismatch_ = {};
  DAT_TRY(make_layout(schema_, &layout_));
  key_ = owner_key(schema_.owner);
  DAT_TRY(data_.open(path, !m.read_only));
  path_ = data_.path();
  // Share modes between programs: exclusive openers lock the presence byte
  // exclusively, shared openers share it.
  // (A file opened for reading only can take shared locks only.)
  if (!ofd_lock(data_.fd(), m.shared || m.read_only ? F_RDLCK : F_WRLCK, kPresence))
    return Status(kAccessDenied, path_);
  // The update lock is held across recovery and the header read; a read-only opener takes it
  // shared.
  DAT_TRY(update_.acquire(data_.fd(), !m.read_only));
  bool recovered = false;
  // A file log left by a stopped transaction is rolled back before the header is read.
  DAT_TRY(recover(path_, &recovered));
  DAT_TRY(read_header());
  // Only writers check the lock bit. It is treated as left behind when the file is opened
  // exclusively or no live program holds kLockOwner. A shared opener with no recover time is
  // refused, and so is anyone when a live program holds it.
  if ((header_.attributes & kFileLockBit) && !mode_.read_only) {
    if (!m.shared || !ofd_locked_by_other(data_.fd(), kLockOwner)) {
      // Opened exclusively, or the program that locked the file is gone: the bit
      // was left behind.
      if (m.shared && m.recover_seconds == 0) return Status(kAccessDenied, path_);
      DAT_TRY(recover_lock());
    } else {
      return Status(kAccessDenied, path_);
    }
  }
  // Descriptors and the comparison with the declaration.
  if (header_.data_start < kHeaderSize) return Status(kInvalidDataFile, "data start");
  uint64_t size = 0;
  DAT_TRY(data_.size(&size));
  if (header_.data_start > size) return Status(kInvalidDataFile, "descriptors");  // before allocating them
  std::string area(header_.data_start - kHeaderSize, '\0');
  Status rd = data_.read(kHeaderSize, area.data(), area.size());
  // A descriptor area cut short by the file's end counts as a damaged file, not an I/O error.
  if (rd.code == kShortRead) return Status(kInvalidDataFile, "descriptors");
  DAT_TRY(rd);
  FileDescription desc;
  DAT_TRY(parse_descriptors(reinterpret_cast<const uint8_t*>(area.data()), area.size(), header_,
                            key_, &desc));
  rebuild_.clear();
  // Fills rebuild_ with the stored keys whose descriptor differs; a non-empty keyword refuses the
  // open.
  Mismatch mm = compare_with_declaration(desc, schema_, layout_, &rebuild_);
  if (!mm.keyword.empty()) {
    mismatch_ = mm;
    return Status(kInvalidRecordDeclaration, mm.keyword);
  }
  if (schema_.has_memo) {
    DAT_TRY(memo_.open(memo_file_name(path_), !m.read_only));
    // The memo text is scrambled only when the file has the encrypted attribute.
    memo_.set_scramble(header_.attributes & kFileEncrypted, key_);
  }
  keys_.clear();
  trees_.clear();
  // A KeyFile and tree exist for every stored key, opened or not, so keys_[k] and trees_[k] stay
  // indexed like layout_.keys.
  for (size_t k = 0; k < layout_.keys.size(); ++k) {
    keys_.push_back(std::make_unique<KeyFile>());
    trees_.push_back(std::make_unique<BTree>(*keys_.back()));
  }
  for (int k = 0; k < key_count(); ++k) {
    const bool rebuild = std::find(rebuild_.begin(), rebuild_.end(), k) != rebuild_.end();
    // A read-only open cannot rebuild a key, so it fails with the key's position as detail.
    if (rebuild) {
      if (m.read_only) return Status(kInvalidKeyFile, std::to_string(layout_.keys[k].position));
      continue;
    }
    // Indexes and BUILD opens leave the key file closed.
    if (layout_.keys[k].index || m.for_build) continue;
    DAT_TRY(open_key(k, false));
    const KeyHeader& kh = keys_[k]->header();
    // The entry count must equal the live records unless the key excludes nulls or corruptions are
    // ignored; 100 live records against 99 entries fails.
    if (!layout_.keys[k].exclude_nulls && !m.ignore_corruptions && kh.entries != header_.live())
      return Status(kInvalidKeyFile, std::to_string(layout_.keys[k].position));
  }
  if (!rebuild_.empty()) {
    // Keys whose descriptor differed: the descriptor area is rewritten from the
    // declaration and the keys are built again.
    const std::string fresh = descriptor_area(schema_, layout_, !schema_.owner.empty(), key_);
    // The new area must be exactly as long as the old one, because data_start stays where it was.
    if (fresh.size() != area.size()) return Status(kInvalidRecordDeclaration, "KEYS");
    DAT_TRY(data_.write(kHeaderSize, fresh.data(), fresh.size()));
    // Indexes are skipped here; tree() builds them on first use.
    for (int k : rebuild_)
      if (!layout_.keys[k].index) DAT_TRY(build(k));
  }
  holds_lock_ = false;
  flush_ = true;
  header_dirty_ = false;
  return {};
}

// Write-through follows the same rule as set_flush and end(): flush on, shared, or in a
// transaction.
Status Table::open_key(int k, bool create) {
  const KeyLayout& kl = layout_.keys[k];
  const std::string name = key_file_name(path_, kl.position, kl.index);
  KeyFile& f = *keys_[k];
  if (create) {
    DAT_TRY(f.create(name, kl));
  } else {
    DAT_TRY(f.open(name, !mode_.read_only, kl));
  }
  f.set_shared(mode_.shared);
  f.set_write_through(flush_ || mode_.shared || in_tx_);
  f.file().set_buffered(false);
  // Detaching and attaching again puts the new key file into the transaction's file list, since
  // join_transaction attaches every open file.
  if (in_tx_) {
    // A key file opened during a transaction takes part in it.
    leave_transaction();
    DAT_TRY(join_transaction());
  }
  return {};
}

// Releases LOCK, writes a dirty header, closes the keys and memo, leaves any transaction, then
// drops the update lock and the data file. Every step runs; the first error is returned, and
// unlock's status is dropped.
Status Table::close() {
  Status st;
  if (data_.is_open()) {
    if (holds_lock_) unlock();
    if (header_dirty_ && !mode_.read_only) st = write_header(true);
    for (auto& k : keys_)
      if (k) {
        Status c = k->close();
        if (st.ok()) st = c;
      }
    if (memo_.is_open()) memo_.close();
    leave_transaction();
    update_.release();
    Status c = data_.close();
    if (st.ok()) st = c;
  }
  // These are cleared even when the data file was not open, so a failed open leaves no key objects
  // behind.
  keys_.clear();
  trees_.clear();
  header_dirty_ = false;
  holds_lock_ = false;
  return st;
}

// header_ is replaced only after the signature, checksum and bounds checks pass, so on failure it
// keeps the last good copy.
Status Table::read_header() {
  uint8_t b[kHeaderSize];
  Status st = data_.read(0, b, sizeof b);
  if (st.code == kShortRead) return Status(kInvalidDataFile, "header");
  DAT_TRY(st);
  Header h;
  if (!open_header(b, key_, &h)) return Status(kInvalidDataFile, "header");
  // slot_length is at least kSlotPrefix, which keeps recount's division off zero.
  if (h.slot_length < kSlotPrefix || h.data_start < kHeaderSize)
    return Status(kInvalidDataFile, "header");
  header_ = h;
  return {};
}

// stamp sets the date and time to now. lock, unlock and recovery pass false and leave them
// unchanged, and wait_for_lock_bit watches those two fields for activity.
Status Table::write_header(bool stamp) {
  if (mode_.read_only) return {};
  if (stamp) {
    header_.time = clock_now();
    header_.date = today();
  }
  uint8_t b[kHeaderSize];
  // The header is scrambled only when its own owned bit is set.
  seal_header(header_, header_.attributes & kFileOwned, key_, b);
  DAT_TRY(data_.write(0, b, sizeof b));
  header_dirty_ = false;
  return {};
}

Status Table::refresh_shared() {
  DAT_TRY(read_header());
  if (memo_.is_open()) DAT_TRY(memo_.refresh());
  for (auto& k : keys_)
    if (k->is_open()) DAT_TRY(k->refresh());
  return {};
}

// A table opened exclusively returns holding no lock. A shared one takes the update lock
// (exclusive for writes), re-reads every header and waits on a lock bit it did not set; on failure
// the lock is let go before returning.
Status Table::begin(bool write) {
  if (!is_open()) return Status(kFileNotOpen);
  write_op_ = write;
  dup_key_ = -1;
  if (write && mode_.read_only) return Status(kAccessDenied, path_);
  if (!mode_.shared) return {};
  DAT_TRY(update_.acquire(data_.fd(), write && !mode_.read_only));
  Status st = refresh_shared();
  if (st.ok() && (header_.attributes & kFileLockBit) && !holds_lock_) st = wait_for_lock_bit();
  if (!st.ok()) update_.release();
  return st;
}

Status Table::key_end_ops() {
  Status st;
  for (auto& k : keys_)
    if (k->is_open()) {
      Status e = k->end_op();
      if (st.ok()) st = e;
    }
  return st;
}

Status Table::end(Status st) {
  if (!is_open()) return st;
  // A write bracket ends each key's operation, then flushes the data and memo when write-through
  // applies. The operation's own error comes first, then the first error from ending.
  if (write_op_) {
    Status e = key_end_ops();
    if (flush_ || mode_.shared || in_tx_) {
      if (e.ok()) e = data_.flush();
      if (e.ok() && memo_.is_open()) e = memo_.file().flush();
    }
    if (st.ok()) st = e;
    // After a failed write on a shared table, discard() is called on every key file.
    if (!st.ok() && mode_.shared) {
      for (auto& k : keys_) k->discard();
    }
  } else if (mode_.shared) {
    for (auto& k : keys_)
      if (k->is_open()) k->end_op();
  } else {
    key_end_ops();
  }
  write_op_ = false;
  update_.release();
  return st;
}

// The file-lock bit is set by another program. Without a recover time: 32. With
// one: wait while the header keeps changing or the locking program still runs, and
// take the lock over once it stood still for the recover time with its program gone.
Status Table::wait_for_lock_bit() {
  // Polls once a second, letting the update lock go while sleeping. With RECOVER=3, three polls in
  // a row with the same date and time are needed before the take-over.
  if (mode_.recover_seconds <= 0) return Status(vel::kFileLocked, path_);
  int32_t date = header_.date, time = header_.time;
  int still = 0;
  const bool write = write_op_;
  while (header_.attributes & kFileLockBit) {
    if (still >= mode_.recover_seconds) {
      // While the locking program still holds kLockOwner, the request fails with 32 however long
      // the header stood still.
      if (ofd_locked_by_other(data_.fd(), kLockOwner)) return Status(vel::kFileLocked, path_);
      // The exclusive update lock is taken to clear the bit, and the header is re-read because it
      // may have changed while unlocked; afterwards the bracket's own mode is taken again.
      update_.release();
      DAT_TRY(update_.acquire(data_.fd(), true));
      DAT_TRY(read_header());
      if (header_.attributes & kFileLockBit) DAT_TRY(recover_lock());
      update_.release();
      DAT_TRY(update_.acquire(data_.fd(), write));
      return refresh_shared();
    }
    update_.release();
    sleep_ms(1000);
    DAT_TRY(update_.acquire(data_.fd(), write));
    DAT_TRY(refresh_shared());
    if (header_.date == date && header_.time == time) {
      ++still;
    } else {
      still = 0;
      date = header_.date;
      time = header_.time;
    }
  }
  return {};
}

// A lock left behind: an unfinished transaction of the file is rolled back; the bit
// is cleared and the counters are counted again from the slots.
Status Table::recover_lock() {
  bool rolled = false;
  // The header is read again because the rollback may have rewritten it.
  DAT_TRY(recover(path_, &rolled));
  DAT_TRY(read_header());
  header_.attributes &= static_cast<uint16_t>(~kFileLockBit);
  DAT_TRY(recount());
  DAT_TRY(write_header(false));
  return data_.flush();
}

Status Table::recount() {
  uint64_t size;
  DAT_TRY(data_.size(&size));
  const uint32_t slots =
      size > header_.data_start ? static_cast<uint32_t>((size - header_.data_start) / header_.slot_length) : 0;
  header_.slots = slots;
  header_.deleted = 0;
  header_.chain_head = 0;
  header_.low_live = header_.high_live = 0;
  for (uint32_t r = 1; r <= slots; ++r) {
    uint8_t status;
    uint32_t link;
    DAT_TRY(read_status(r, &status, &link));
    // Each deleted slot is pushed onto the chain, so chain_head ends at the highest deleted slot,
    // each link points to the next lower one, and the lowest links to 0.
    if (status & kRecDeleted) {
      uint8_t prefix[kSlotPrefix];
      prefix[0] = status;
      put32(prefix + 1, header_.chain_head);
      DAT_TRY(data_.write(header_.slot_offset(r), prefix, sizeof prefix));
      header_.chain_head = r;
      ++header_.deleted;
    } else {
      if (!header_.low_live) header_.low_live = r;
      header_.high_live = r;
    }
  }
  return {};
}

// Only shared tables set the bit; an exclusive open or a second LOCK returns success at once. The
// bit is written under the exclusive update lock, then kLockOwner marks this program as the live
// owner.
Status Table::lock() {
  if (!mode_.shared || holds_lock_) return {};
  DAT_TRY(update_.acquire(data_.fd(), true));
  Status st = refresh_shared();
  if (st.ok() && (header_.attributes & kFileLockBit)) st = Status(vel::kFileLocked, path_);
  if (st.ok()) {
    header_.attributes |= kFileLockBit;
    st = write_header(false);
  }
  if (st.ok()) {
    holds_lock_ = true;
    ofd_lock(data_.fd(), F_WRLCK, kLockOwner);
  }
  update_.release();
  // To disk outside the update lock: the others see the header as soon as it is
  // written, and a slow disk must not keep them from the file past their second.
  if (st.ok()) st = data_.sync();
  return st;
}

Status Table::unlock() {
  if (!holds_lock_) return {};
  DAT_TRY(update_.acquire(data_.fd(), true));
  Status st = read_header();
  if (st.ok()) {
    header_.attributes &= static_cast<uint16_t>(~kFileLockBit);
    st = write_header(false);
  }
  // The flag and kLockOwner are let go even when the header write failed.
  holds_lock_ = false;
  ofd_lock(data_.fd(), F_UNLCK, kLockOwner);
  update_.release();
  if (st.ok()) st = data_.sync();
  return st;
}

// Any presence lock from another description, shared or exclusive, conflicts with the probe.
bool Table::open_elsewhere() const { return is_open() && ofd_locked_by_other(data_.fd(), kPresence); }

// The hold byte is locked exclusively while the record is held and unlocked when it is released.
void Table::note_hold(uint32_t recno, bool held) {
  if (is_open()) ofd_lock(data_.fd(), held ? F_WRLCK : F_UNLCK, kHoldBase + recno);
}

bool Table::held_by_live_program(uint32_t recno) {
  return ofd_locked_by_other(data_.fd(), kHoldBase + recno);
}

Status Table::set_flush(bool on) {
  flush_ = on;
  // The data file is unbuffered whenever write-through applies; key files follow suit and are
  // flushed, and a dirty header is written.
  const bool through = on || mode_.shared || in_tx_;
  DAT_TRY(data_.set_buffered(!through));
  for (auto& k : keys_) {
    k->set_write_through(through);
    if (through && k->is_open()) DAT_TRY(k->flush());
  }
  if (through && header_dirty_) DAT_TRY(write_header(true));
  return {};
}

Status Table::flush() {
  DAT_TRY(set_flush(true));
  if (header_dirty_) DAT_TRY(write_header(true));
  for (auto& k : keys_)
    if (k->is_open()) {
      DAT_TRY(k->flush());
      DAT_TRY(k->file().sync());
    }
  if (memo_.is_open()) DAT_TRY(memo_.file().sync());
  return data_.sync();
}

Status Table::join_transaction() {
  Transaction& tx = Transaction::instance();
  if (!tx.active()) return Status(kLogError, "no transaction");
  // A dirty header is written before the files are attached. in_tx_ is set before set_flush so
  // that write-through turns on.
  if (header_dirty_) DAT_TRY(write_header(true));
  in_tx_ = true;
  DAT_TRY(set_flush(flush_));
  std::vector<File*> files{&data_};
  if (memo_.is_open()) files.push_back(&memo_.file());
  for (auto& k : keys_)
    if (k->is_open()) files.push_back(&k->file());
  // After a rollback the transaction calls reload() through this callback.
  tx.attach(files, path_, this, [this] { reload(); });
  return {};
}

void Table::leave_transaction() {
  Transaction::instance().detach(this);
  in_tx_ = false;
}

Status Table::reload() {
  // in_tx_ is cleared first so that set_flush recomputes write-through without the transaction;
  // its status is ignored.
  in_tx_ = false;
  if (!is_open()) return {};
  set_flush(flush_);
  DAT_TRY(read_header());
  // Changes made only in memory are replaced by the header on disk.
  header_dirty_ = false;
  if (memo_.is_open()) DAT_TRY(memo_.refresh());
  for (auto& k : keys_)
    if (k->is_open()) DAT_TRY(k->refresh());
  return {};
}

int Table::stored_key(int declared) const {
  for (int k = 0; k < key_count(); ++k)
    if (layout_.keys[k].declared == declared) return k;
  return -1;
}

Status Table::tree(int k, BTree** t) {
  // k is 0-based, while the error detail gives k + 1.
  if (k < 0 || k >= key_count()) return Status(kInvalidKeyFile, std::to_string(k + 1));
  if (!keys_[k]->is_open()) {
    Status st = open_key(k, false);
    // When an index key cannot be opened on a writable table, build(k)'s status replaces the open
    // error.
    if (!st.ok() && layout_.keys[k].index && !mode_.read_only) {
      st = build(k);  // an index is built on first use
    }
    DAT_TRY(st);
  }
  *t = trees_[k].get();
  return {};
}

}  // namespace vel::dat
