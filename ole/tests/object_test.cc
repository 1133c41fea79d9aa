// Reference counts, dispatch calls and connection points, on the library's own
// counter control without a window.
#include <gtest/gtest.h>

#include <vector>

#include "ole/bstr.h"
#include "ole/counter.h"
#include "ole/invoke.h"
#include "ole/object.h"
#include "ole/tests/test_util.h"

namespace vel::ole {
namespace {

using testing::Var;

// A property-notification sink that records and answers as told.
class NotifySink final : public Object<IPropertyNotifySink> {
 public:
  // Delegates to query with IID_IPropertyNotifySink as the one extra interface it answers. The
  // counter's events point relies on that and refuses this sink (see the Advise that expects
  // CONNECT_E_CANNOTCONNECT).
  HRESULT QueryInterface(const IID& iid, void** out) override { return query(iid, IID_IPropertyNotifySink, out); }
  // Records each notified member in arrival order, so a test can compare the whole sequence of
  // notifications.
  HRESULT OnChanged(DISPID member) override {
    changed.push_back(member);
    return S_OK;
  }
  // Records the request and answers S_FALSE when allow is false. The counter then turns that
  // refusal into E_ACCESSDENIED on the property put.
  HRESULT OnRequestEdit(DISPID member) override {
    asked.push_back(member);
    return allow ? S_OK : S_FALSE;
  }
  std::vector<DISPID> changed, asked;
  bool allow = true;
};

// Each test gets one counter held only through IDispatch. TearDown then checks that the test gave
// back every object and BSTR it created.
class CounterObject : public ::testing::Test {
 protected:
  void SetUp() override {
    // The live counts are taken before the counter exists, so TearDown can only match them after
    // the counter itself is freed.
    objects_ = live_objects();
    strings_ = live_bstrs();
    IUnknown* u = new_counter();
    // QueryInterface adds a reference, making 2. Releasing the IUnknown from new_counter leaves
    // exactly the one owned by counter_.
    ASSERT_EQ(u->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&counter_)), S_OK);
    EXPECT_EQ(u->Release(), 1u);  // the dispatch reference is left
  }
  void TearDown() override {
    // Release returning 0 shows no other reference to the counter remains. Equal live counts
    // afterwards show that it and anything it held were freed.
    EXPECT_EQ(counter_->Release(), 0u);
    EXPECT_EQ(live_objects(), objects_);
    EXPECT_EQ(live_bstrs(), strings_);
  }
  // Looks a member up by name. On failure the assertion message names the string and
  // DISPID_UNKNOWN is returned.
  DISPID id(const char* name) {
    DISPID d = DISPID_UNKNOWN;
    EXPECT_EQ(id_of_name(counter_, name, &d), S_OK) << name;
    return d;
  }
  // Returns the point for iid, or nullptr when none is found, and the caller must Release it. The
  // container reference is dropped here.
  IConnectionPoint* point(const IID& iid) {
    IConnectionPointContainer* c = nullptr;
    EXPECT_EQ(counter_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&c)), S_OK);
    IConnectionPoint* p = nullptr;
    c->FindConnectionPoint(iid, &p);
    c->Release();
    return p;
  }
  // The only reference the fixture owns. Tests that add references must release them before
  // TearDown.
  IDispatch* counter_ = nullptr;
  int64_t objects_ = 0, strings_ = 0;
};

TEST_F(CounterObject, QueryInterfaceCountsAndRefusesUnknownInterfaces) {
  // Preset to a non-null value, to show that a refused QueryInterface clears the out pointer.
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(counter_->QueryInterface(IID_IPropertyNotifySink, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(counter_->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  IUnknown* u = nullptr;
  ASSERT_EQ(counter_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&u)), S_OK);
  // IUnknown and IDispatch share one count. counter_ holds 1, the QueryInterface above made it 2
  // and AddRef makes 3. The two Releases bring it back to 1 for TearDown.
  EXPECT_EQ(u->AddRef(), 3u);
  EXPECT_EQ(u->Release(), 2u);
  EXPECT_EQ(u->Release(), 1u);
}

TEST_F(CounterObject, NamesIdsAndTypeInformation) {
  std::u16string a = u"value", b = u"Nope", c = u"ADD";
  OLECHAR* names[] = {a.data(), b.data(), c.data()};
  DISPID ids[3];
  // Names match case-insensitively ("value", "ADD"). Known names still get their ids when another
  // name is unknown, and that unknown slot gets DISPID_UNKNOWN.
  EXPECT_EQ(counter_->GetIDsOfNames(IID_NULL, names, 3, 0, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], kCounterValue);
  EXPECT_EQ(ids[1], DISPID_UNKNOWN);
  EXPECT_EQ(ids[2], kCounterAdd);

  ITypeInfo* info = nullptr;
  // Only type info index 0 exists, as the DISP_E_BADINDEX for index 1 below shows.
  ASSERT_EQ(counter_->GetTypeInfo(0, 0, &info), S_OK);
  BSTR name = nullptr;
  uint32_t n = 0;
  ASSERT_EQ(info->GetNames(kCounterCaption, &name, 1, &n), S_OK);
  EXPECT_EQ(bstr_to_ansi(name), "Caption");
  // GetNames hands back a BSTR that the caller frees.
  SysFreeString(name);
  // An unknown member id fails and also resets the returned name count to 0.
  EXPECT_EQ(info->GetNames(77, &name, 1, &n), TYPE_E_ELEMENTNOTFOUND);
  EXPECT_EQ(n, 0u);
  info->Release();
  EXPECT_EQ(counter_->GetTypeInfo(1, 0, &info), DISP_E_BADINDEX);
}

TEST_F(CounterObject, InvokeChecksInterfaceArgumentsAndTypes) {
  DISPPARAMS none;
  Var result;
  // Invoke accepts only IID_NULL as the interface argument. Any other gives
  // DISP_E_UNKNOWNINTERFACE before the member is looked at.
  EXPECT_EQ(counter_->Invoke(kCounterValue, IID_IDispatch, 0, DISPATCH_PROPERTYGET, &none, &result.v, nullptr,
                             nullptr),
            DISP_E_UNKNOWNINTERFACE);
  // Add needs one argument; calling it with none is DISP_E_PARAMNOTFOUND.
  EXPECT_EQ(call_method(counter_, kCounterAdd, nullptr, 0, &result.v), DISP_E_PARAMNOTFOUND);
  Var arg;
  testing::set_text(&arg.v, "x");
  // Preset to 99 so the test sees Invoke write the index of the offending argument, 0.
  uint32_t bad_arg = 99;
  DISPPARAMS one{&arg.v, nullptr, 1, 0};
  EXPECT_EQ(counter_->Invoke(kCounterAdd, IID_NULL, 0, DISPATCH_METHOD, &one, &result.v, nullptr, &bad_arg),
            DISP_E_TYPEMISMATCH);
  EXPECT_EQ(bad_arg, 0u);
  EXPECT_EQ(call_method(counter_, 999, nullptr, 0, &result.v), DISP_E_MEMBERNOTFOUND);

  // Arguments travel last first: Add("2147483647") then Add(1) overflows.
  testing::set_text(&arg.v, "2147483647");
  // The value starts at 0. Adding the text "2147483647", converted to a number, gives 0 +
  // 2147483647, the largest 32-bit value, which Add returns. Adding 1 more would pass it.
  ASSERT_EQ(call_method(counter_, kCounterAdd, &arg.v, 1, &result.v), S_OK);
  EXPECT_EQ(result.v.lVal, 2147483647);
  testing::set_i4(&arg.v, 1);
  EXPECT_EQ(call_method(counter_, kCounterAdd, &arg.v, 1, &result.v), DISP_E_OVERFLOW);
  testing::set_text(&arg.v, "Kasa");
  ASSERT_EQ(put_property(counter_, id("Caption"), arg.v), S_OK);
  ASSERT_EQ(get_property(counter_, id("Caption"), &result.v), S_OK);
  EXPECT_EQ(bstr_to_ansi(result.v.bstrVal), "Kasa");
  testing::set_text(&arg.v, "false");
  // The text "false" is converted for the Enabled property. A disabled counter refuses Increment
  // with E_ACCESSDENIED.
  ASSERT_EQ(put_property(counter_, id("Enabled"), arg.v), S_OK);
  EXPECT_EQ(call_method(counter_, kCounterIncrement, nullptr, 0, &result.v), E_ACCESSDENIED);
}

TEST_F(CounterObject, ConnectionPointsHoldSinksUntilUnadvised) {
  EXPECT_EQ(point(IID_IDispatch), nullptr);  // no such point
  IConnectionPoint* notify = point(IID_IPropertyNotifySink);
  ASSERT_NE(notify, nullptr);
  IID iid;
  ASSERT_EQ(notify->GetConnectionInterface(&iid), S_OK);
  EXPECT_EQ(iid, IID_IPropertyNotifySink);

  auto* sink = new NotifySink();
  uint32_t cookie = 0;
  // Advise returns a nonzero cookie and keeps its own reference to the sink.
  ASSERT_EQ(notify->Advise(sink, &cookie), S_OK);
  EXPECT_NE(cookie, 0u);
  EXPECT_EQ(sink->AddRef(), 3u);  // ours, the point's, and this one
  sink->Release();

  Var v;
  testing::set_i4(&v.v, 5);
  // The first put of 5 asks the sink and then notifies it. The repeat of 5 does neither, and the
  // refused put of 6 asks but sets nothing. That gives two requests and one change.
  ASSERT_EQ(put_property(counter_, kCounterValue, v.v), S_OK);
  ASSERT_EQ(put_property(counter_, kCounterValue, v.v), S_OK);  // the same value: no notification
  sink->allow = false;
  testing::set_i4(&v.v, 6);
  EXPECT_EQ(put_property(counter_, kCounterValue, v.v), E_ACCESSDENIED);
  EXPECT_EQ(sink->asked, (std::vector<DISPID>{kCounterValue, kCounterValue}));
  EXPECT_EQ(sink->changed, (std::vector<DISPID>{kCounterValue}));

  // An unknown cookie, and a cookie already unadvised, both give CONNECT_E_NOCONNECTION.
  EXPECT_EQ(notify->Unadvise(cookie + 1), CONNECT_E_NOCONNECTION);
  ASSERT_EQ(notify->Unadvise(cookie), S_OK);
  EXPECT_EQ(notify->Unadvise(cookie), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(sink->Release(), 0u);  // the point let go of it

  // A sink that does not answer the point's interface cannot connect.
  IConnectionPoint* events = point(kCounterEventsIID);
  auto* wrong = new NotifySink();
  // After a refused Advise the sink's only reference is still the test's own, released below.
  EXPECT_EQ(events->Advise(wrong, &cookie), CONNECT_E_CANNOTCONNECT);
  // A null sink is rejected with E_POINTER before any connection is tried.
  EXPECT_EQ(notify->Advise(nullptr, &cookie), E_POINTER);
  wrong->Release();
  events->Release();
  notify->Release();
}

TEST_F(CounterObject, ASinkStillAdvisedWhenTheObjectGoesIsReleased) {
  IConnectionPoint* notify = point(IID_IPropertyNotifySink);
  auto* sink = new NotifySink();
  uint32_t cookie = 0;
  ASSERT_EQ(notify->Advise(sink, &cookie), S_OK);
  // Releasing the point does not unadvise; the connection lives in the counter.
  notify->Release();
  counter_->AddRef();  // TearDown's Release then sees 0 only if nothing else holds it
  // The return of 1 shows that the connection point did not keep the counter alive after its
  // release.
  EXPECT_EQ(counter_->Release(), 1u);
  sink->AddRef();
  EXPECT_EQ(sink->Release(), 2u);  // still held by the point until the counter goes
  sink->Release();  // ours; the point's goes with the counter in TearDown
}

}  // namespace
}  // namespace vel::ole
