/*
 * Gives this library's COM objects their shared pieces. RefCount tallies every live instance in
 * one atomic counter. MemberTable maps names to ids and backs a one-name-per-member ITypeInfo, and
 * the table_ and no_ helpers fill the type-information slots of IDispatch. ConnectionPoint keeps
 * advised sinks as cookie and pointer pairs, each holding one reference from Advise until
 * Unadvise, unadvise_all or its destructor gives it back.
 */
#include "ole/object.h"

#include "ole/bstr.h"
#include "runtime/core/text.h"

namespace vel::ole {
namespace {

std::atomic<int64_t> g_live{0};

// Created with one reference by new_type_info; it holds the table by raw pointer, so the table
// must outlive it.
class TableTypeInfo final : public Object<ITypeInfo> {
 public:
  explicit TableTypeInfo(const MemberTable* table) : table_(table) {}
  HRESULT QueryInterface(const IID& iid, void** out) override { return query(iid, IID_ITypeInfo, out); }
  // Only the member's own name is given, never parameter names, so *count ends at 0 or 1; it is
  // zeroed first so every failure reports no names.
  HRESULT GetNames(DISPID member, BSTR* names, uint32_t max_names, uint32_t* count) override {
    if (!names || !count || max_names == 0) return E_INVALIDARG;
    *count = 0;
    const char* name = table_->name_of(member);
    if (!name) return TYPE_E_ELEMENTNOTFOUND;
    names[0] = bstr_from_ansi(name);
    if (!names[0]) return E_OUTOFMEMORY;
    *count = 1;
    return S_OK;
  }

 private:
  const MemberTable* table_;
};

}  // namespace

const IID IID_IProvideClassInfo2{0xA6BC3AC0, 0xDBAA, 0x11CE, {0x9D, 0xE3, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};

int64_t live_objects() { return g_live.load(std::memory_order_relaxed); }
RefCount::RefCount() { g_live.fetch_add(1, std::memory_order_relaxed); }
RefCount::~RefCount() { g_live.fetch_sub(1, std::memory_order_relaxed); }

// A name matches when it equals a member's name ignoring case and has the same length, and the
// first match wins. An unmatched name gets DISPID_UNKNOWN while the others are still filled:
// {"width","Nope"} against a table holding {2,"Width"} gives {2, DISPID_UNKNOWN} and
// DISP_E_UNKNOWNNAME. A null entry is searched as an empty name.
HRESULT MemberTable::ids_of_names(OLECHAR** names, uint32_t count, DISPID* ids) const {
  if ((!names || !ids) && count) return E_INVALIDARG;
  HRESULT hr = S_OK;
  for (uint32_t i = 0; i < count; ++i) {
    const std::string wanted = names[i] ? utf16_to_ansi(names[i]) : std::string();
    ids[i] = DISPID_UNKNOWN;
    for (const Member& m : members_)
      if (compare_text(m.name, wanted, true) == 0 && std::string_view(m.name).size() == wanted.size()) {
        ids[i] = m.id;
        break;
      }
    if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

const char* MemberTable::name_of(DISPID id) const {
  for (const Member& m : members_)
    if (m.id == id) return m.name;
  return nullptr;
}

ITypeInfo* MemberTable::new_type_info() const { return new TableTypeInfo(this); }

HRESULT table_type_info_count(uint32_t* count) {
  if (!count) return E_POINTER;
  *count = 1;
  return S_OK;
}

HRESULT table_type_info(const MemberTable& table, uint32_t index, ITypeInfo** out) {
  if (!out) return E_POINTER;
  *out = index == 0 ? table.new_type_info() : nullptr;
  return *out ? S_OK : DISP_E_BADINDEX;
}

HRESULT no_type_info_count(uint32_t* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT no_type_info(ITypeInfo** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

HRESULT no_ids_of_names(uint32_t count, DISPID* ids) {
  for (uint32_t i = 0; ids && i < count; ++i) ids[i] = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}

HRESULT ConnectionPoint::QueryInterface(const IID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid != IID_IUnknown && iid != IID_IConnectionPoint) return E_NOINTERFACE;
  *out = static_cast<IConnectionPoint*>(this);
  AddRef();
  return S_OK;
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* out) {
  if (!out) return E_POINTER;
  *out = iid_;
  return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, uint32_t* cookie) {
  if (!sink || !cookie) return E_POINTER;
  *cookie = 0;
  void* p = nullptr;
  // The sink is asked for the point's own interface first; unless that is IPropertyNotifySink, a
  // sink that only answers IDispatch is accepted too. The successful query's reference stays in p
  // and is the one sinks_ keeps.
  if (failed(sink->QueryInterface(iid_, &p)) && (iid_ == IID_IPropertyNotifySink ||
                                                  failed(sink->QueryInterface(IID_IDispatch, &p))))
    return CONNECT_E_CANNOTCONNECT;
  *cookie = next_cookie_++;
  // Cookies count up from 1, so the 0 stored on failure never names a connection.
  sinks_.emplace_back(*cookie, static_cast<IUnknown*>(p));
  return S_OK;
}

HRESULT ConnectionPoint::Unadvise(uint32_t cookie) {
  for (auto it = sinks_.begin(); it != sinks_.end(); ++it)
    if (it->first == cookie) {
      IUnknown* sink = it->second;
      // The entry is erased before Release so that anything the sink does while being released
      // already sees the list without it.
      sinks_.erase(it);
      sink->Release();
      return S_OK;
    }
  return CONNECT_E_NOCONNECTION;
}

void ConnectionPoint::unadvise_all() {
  // Moving the list out first leaves sinks_ empty before any Release runs, so a sink calling back
  // into Unadvise finds nothing left to remove.
  auto gone = std::move(sinks_);
  sinks_.clear();
  for (auto& [cookie, sink] : gone) sink->Release();
}

std::vector<IUnknown*> ConnectionPoint::sinks() const {
  std::vector<IUnknown*> v;
  v.reserve(sinks_.size());
  for (const auto& [cookie, sink] : sinks_) {
    sink->AddRef();
    v.push_back(sink);
  }
  return v;
}

}  // namespace vel::ole
