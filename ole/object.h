// Building blocks for automation objects of our own: the live-object count, a
// member table that answers GetIDsOfNames and type information, and connection
// points that keep advised sinks.
#pragma once
#include <atomic>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "ole/dispatch.h"

namespace vel::ole {

// Objects of this layer alive now (every class here counts itself); tests check
// that tear-down brings it back to where it was.
int64_t live_objects();

// A reference count and the live-object count; the owner's Release deletes it
// when release() reaches 0.
class RefCount {
 public:
  RefCount();
  ~RefCount();
  RefCount(const RefCount&) = delete;
  RefCount& operator=(const RefCount&) = delete;
  ULONG add() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  ULONG drop() { return refs_.fetch_sub(1, std::memory_order_acq_rel) - 1; }
  ULONG count() const { return refs_.load(std::memory_order_relaxed); }

 private:
  std::atomic<ULONG> refs_{1};  // the creator's reference
};

// The reference counting of an object that answers one interface I (and
// IUnknown): Release of the last reference deletes it.
template <class I>
class Object : public I {
 public:
  ULONG AddRef() override { return refs_.add(); }
  ULONG Release() override {
    const ULONG n = refs_.drop();
    if (n == 0) delete this;
    return n;
  }

 protected:
  virtual ~Object() = default;
  // QueryInterface for IUnknown and `own`.
  HRESULT query(const IID& iid, const IID& own, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != own) return E_NOINTERFACE;
    *out = static_cast<I*>(this);
    AddRef();
    return S_OK;
  }

 private:
  RefCount refs_;
};

// GUIDs of the kinds of IProvideClassInfo2::GetGUID.
constexpr uint32_t GUIDKIND_DEFAULT_SOURCE_DISP_IID = 1;
extern const IID IID_IProvideClassInfo2;

// How a container learns which dispatch interface an object fires its events on.
class IProvideClassInfo2 : public IUnknown {
 public:
  virtual HRESULT GetGUID(uint32_t kind, GUID* out) = 0;
};

struct Member {
  DISPID id;
  const char* name;
};

// The names of an object's members (properties, methods, events), fixed for life.
class MemberTable {
 public:
  explicit MemberTable(std::vector<Member> members) : members_(std::move(members)) {}
  // GetIDsOfNames over this table (names without case).
  HRESULT ids_of_names(OLECHAR** names, uint32_t count, DISPID* ids) const;
  // The member's name, null when there is none.
  const char* name_of(DISPID id) const;
  // A new ITypeInfo that answers GetNames from this table (which must outlive it).
  ITypeInfo* new_type_info() const;

 private:
  std::vector<Member> members_;
};

// The type-information part of IDispatch for objects described by a member table.
HRESULT table_type_info_count(uint32_t* count);
HRESULT table_type_info(const MemberTable& table, uint32_t index, ITypeInfo** out);

// The same for dispatch objects without members of their own (event sinks,
// ambient properties): no type information, every name unknown.
HRESULT no_type_info_count(uint32_t* count);
HRESULT no_type_info(ITypeInfo** out);
HRESULT no_ids_of_names(uint32_t count, DISPID* ids);

// An IDispatch whose names and type information come from a member table; the
// derived class implements Invoke.
class TableDispatch : public Object<IDispatch> {
 public:
  explicit TableDispatch(const MemberTable& table) : table_(table) {}
  HRESULT QueryInterface(const IID& iid, void** out) override { return query(iid, IID_IDispatch, out); }
  HRESULT GetTypeInfoCount(uint32_t* count) override { return table_type_info_count(count); }
  HRESULT GetTypeInfo(uint32_t index, LCID, ITypeInfo** out) override { return table_type_info(table_, index, out); }
  HRESULT GetIDsOfNames(const IID&, OLECHAR** names, uint32_t count, LCID, DISPID* ids) override {
    return table_.ids_of_names(names, count, ids);
  }

 private:
  const MemberTable& table_;
};

// One connection point of an object. It lives inside its object and shares its
// reference count; each advised sink is held with one reference until Unadvise or
// unadvise_all().
class ConnectionPoint final : public IConnectionPoint {
 public:
  ConnectionPoint(IUnknown* owner, const IID& iid) : owner_(owner), iid_(iid) {}
  ~ConnectionPoint() { unadvise_all(); }

  HRESULT QueryInterface(const IID& iid, void** out) override;
  ULONG AddRef() override { return owner_->AddRef(); }
  ULONG Release() override { return owner_->Release(); }
  HRESULT GetConnectionInterface(IID* out) override;
  // A sink must answer the point's interface; an event point also takes a plain
  // IDispatch (events are dispatch calls).
  HRESULT Advise(IUnknown* sink, uint32_t* cookie) override;
  HRESULT Unadvise(uint32_t cookie) override;

  const IID& iid() const { return iid_; }
  void unadvise_all();
  // The sinks as they are now (each with a reference the caller must release), so
  // that a sink may unadvise while it is being called.
  std::vector<IUnknown*> sinks() const;

 private:
  IUnknown* owner_;
  IID iid_;
  uint32_t next_cookie_ = 1;
  std::vector<std::pair<uint32_t, IUnknown*>> sinks_;
};

}  // namespace vel::ole
