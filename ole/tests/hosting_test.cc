// OLE controls in windows, end to end: created by ProgID or CLSID through the
// window model, properties and methods through the runtime's entries, events with
// by-reference parameters, property notifications, the bound variable, pictures,
// and tear-down releasing everything.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ole/bstr.h"
#include "ole/counter.h"
#include "ole/invoke.h"
#include "ole/object.h"
#include "ole/ole_control.h"
#include "ole/report.h"
#include "ole/safearray.h"
#include "ole/velole.h"
#include "runtime/core/error.h"
#include "runtime/core/stack.h"
#include "runtime/ui/api.h"
#include "runtime/ui/window.h"

namespace vel::ole {
namespace {

using ui::ControlSpec;
using ui::ControlType;
using ui::Window;
using ui::WindowSpec;

// Field numbers: the counter is an OLE control bound to a use variable, the button is not OLE, and
// the unbound one is OLE without a variable.
enum { kCounter = 1, kButton = 2, kUnbound = 3 };

// What the program's procedures saw.
struct Seen {
  std::vector<DISPID> events;
  std::vector<std::string> changing_params;  // the Changing event's four parameters as read
  int32_t count = 0;
  // An empty string means the handler writes nothing back to that parameter.
  std::string new_value, cancel = "", note;  // what the handler writes ("" = nothing)
  std::vector<std::string> edits, changes;
  bool allow_edit = true;
};
// This is a global because the registered procedures are plain function pointers with no context
// argument; SetUp resets it for each test.
Seen seen;

void on_event(DISPPARAMS* p, int32_t field, int32_t dispid) {
  EXPECT_EQ(field, kCounter);
  seen.events.push_back(dispid);
  // Other events are only recorded; the Changing event's four parameters are read and may be
  // written.
  if (dispid != kCounterChanging) return;
  seen.count = OcxGetParamCount(p);
  seen.changing_params.clear();
  for (int32_t n = 1; n <= seen.count; ++n) {
    // OcxGetParam pushes parameter n onto the value stack, and it is popped right away as text, so
    // the stack is balanced again.
    OcxGetParam(p, n);
    seen.changing_params.push_back(vel::pop_string());
  }
  if (!seen.new_value.empty()) {
    vel::push_string(seen.new_value);
    EXPECT_EQ(OcxSetParam(p, 2), 1);
  }
  if (!seen.cancel.empty()) {
    vel::push_string(seen.cancel);
    EXPECT_EQ(OcxSetParam(p, 3), 1);
  }
  if (!seen.note.empty()) {
    vel::push_string(seen.note);
    EXPECT_EQ(OcxSetParam(p, 4), 1);
  }
  vel::push_string("99");
  EXPECT_EQ(OcxSetParam(p, 1), 0);  // OldValue is passed by value
}

// The site pushes the property's name before calling the edit procedure, and the procedure pops
// it. Returning 1 allows the edit; returning 0 refuses it.
int32_t on_edit(int32_t field) {
  seen.edits.push_back(vel::pop_string());
  return seen.allow_edit ? 1 : 0;
}

int32_t on_change(int32_t field) {
  seen.changes.push_back(vel::pop_string());
  return 0;
}

// The property is read into a 256-byte buffer, which bounds the text the checks see.
std::string get_prop(int control, const char* name) {
  char buf[256];
  Vel$GetPropS(control, name, 0, buf, sizeof buf);
  return buf;
}

// Events the window holds now, up to a marker posted behind them.
std::vector<std::pair<int, int>> drain(Window& w) {
  // The marker is posted behind whatever is already queued, and it is consumed, so only earlier
  // events are returned and the next drain starts clean.
  w.post(ui::ev::User + 7);
  std::vector<std::pair<int, int>> out;
  while (w.accept() && w.event() != ui::ev::User + 7) out.emplace_back(w.event(), w.field());
  return out;
}

class Hosting : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("VEL_OLE_CLASSES");  // the registry beside the library
    ASSERT_EQ(Vel$HookOle(), 1);
    vel::reset_stack();
    vel::clear_error();
    seen = Seen{};
    // The live object, string and safe-array counts are taken before the window exists, so
    // TearDown can demand that everything created in the test was released.
    objects_ = live_objects();
    strings_ = live_bstrs();
    arrays_ = live_safearrays();
    WindowSpec s;
    s.caption = "OLE";
    ControlSpec counter{ControlType::Ole, kCounter};
    // bound_ is bound as a 4-byte Long and starts at -1, so any write from the control is visible.
    counter.use = {vel::Type::Long, &bound_, 4, 0};
    ControlSpec button{ControlType::Button, kButton, "&OK"};
    ControlSpec unbound{ControlType::Ole, kUnbound};
    s.controls = {counter, button, unbound};
    w_ = std::make_unique<Window>(s);
  }
  void TearDown() override {
    // The window is destroyed first so that its sites are torn down before the counts are
    // compared.
    w_.reset();
    EXPECT_EQ(live_objects(), objects_) << "objects left after the window closed";
    EXPECT_EQ(live_bstrs(), strings_) << "strings left after the window closed";
    EXPECT_EQ(live_safearrays(), arrays_);
    // Each test must pop everything it pushed.
    EXPECT_EQ(vel::stack_depth(), 0u);
  }
  OleSite* site(int field = kCounter) { return find_ole_control(field)->site(); }
  void create() { ASSERT_EQ(Vel$SetPropS(kCounter, "PROP:Create", 0, "Vel.Counter.1"), 1); }

  int32_t bound_ = -1;
  std::unique_ptr<Window> w_;
  int64_t objects_ = 0, strings_ = 0, arrays_ = 0;
};

TEST_F(Hosting, TheWindowMakesAnOleControlForOleFieldsOnly) {
  ASSERT_NE(find_ole_control(kCounter), nullptr);
  EXPECT_STREQ(find_ole_control(kCounter)->type_name(), "OLE");
  EXPECT_EQ(find_ole_control(kButton), nullptr);
  EXPECT_EQ(find_ole_control(99), nullptr);
  EXPECT_EQ(get_prop(kCounter, "PROP:Type"), "36");
  EXPECT_EQ(site()->object(), nullptr);
  // Without an object every name is the runtime's.
  EXPECT_EQ(Vel$SetPropS(kCounter, "Value", 0, "1"), 0);
  EXPECT_EQ(Vel$SetPropS(kCounter, "PROP:Tip", 0, "tip"), 1);
  EXPECT_EQ(get_prop(kCounter, "PROP:Tip"), "tip");
}

TEST_F(Hosting, CreatesByProgIdVersionIndependentNameOrClsidWithStorage) {
  const struct {
    const char* text;
    int32_t ok;
    const char* storage;
  } cases[] = {{"Vel.Counter.1", 1, ""}, {"Vel.Counter", 1, ""},
               {"{6B1E2A40-5C3D-4E7F-9A21-0C4D5E6F7A81}; kasa.stg", 1, "kasa.stg"},
               {"No.Such.Class", 0, ""}, {"{6B1E2A40-5C3D-4E7F-9A21-0C4D5E6F7A8}", 0, ""}, {"", 0, ""}};
  for (const auto& c : cases) {
    vel::clear_error();
    EXPECT_EQ(Vel$SetPropS(kCounter, "PROP:Create", 0, c.text), c.ok) << c.text;
    EXPECT_EQ(site()->object() != nullptr, c.ok == 1) << c.text;
    EXPECT_EQ(site()->storage_name(), c.storage) << c.text;
    EXPECT_EQ(vel::error_code(), c.ok ? 0 : kOleErrorCode) << c.text;
  }
  // Create on a non-OLE control is refused.
  EXPECT_FALSE(w_->set_prop(kButton, ui::Prop::Create, "Vel.Counter.1"));  // not an OLE control
}

TEST_F(Hosting, PropertiesAndMethodsGoToTheObjectAndUnknownNamesToTheRuntime) {
  create();
  EXPECT_EQ(get_prop(kCounter, "Value"), "0");
  EXPECT_EQ(Vel$SetPropS(kCounter, "step", 0, "5"), 1);  // names without case
  EXPECT_EQ(get_prop(kCounter, "Step"), "5");
  EXPECT_EQ(Vel$SetPropS(kCounter, "Caption", 0, "Kasa \x8A" "abac"), 1);
  EXPECT_EQ(get_prop(kCounter, "Caption"), "Kasa \x8A" "abac");
  EXPECT_EQ(get_prop(kCounter, "Enabled"), "1");
  EXPECT_EQ(get_prop(kCounter, "PROP:Type"), "36");  // the object does not know it

  // Add takes one argument from the stack and pushes its result: Step was set to 5, so Add 3 gives
  // 3 and Increment then gives 8.
  vel::push_string("3");
  ASSERT_EQ(Vel$CallMethodS(kCounter, "Add", 1), 1);
  EXPECT_EQ(vel::pop_long(), 3);
  ASSERT_EQ(Vel$CallMethodS(kCounter, "Increment", 0), 1);
  EXPECT_EQ(vel::pop_long(), 8);
  EXPECT_EQ(Vel$CallMethodS(kCounter, "Explode", 0), 0);  // unknown: nothing pushed
  EXPECT_EQ(Vel$CallMethodS(kButton, "Increment", 0), 0);

  // Known names that fail: reported, the runtime's error set, reads leave null.
  vel::clear_error();
  // "many" does not convert for Value, so the failure is reported with a type-mismatch message.
  EXPECT_EQ(Vel$SetPropS(kCounter, "Value", 0, "many"), 0);
  EXPECT_EQ(vel::error_code(), kOleErrorCode);
  EXPECT_NE(std::string(Vel$ERROR()).find("type mismatch"), std::string::npos);
  EXPECT_EQ(Vel$SetPropS(kCounter, "LastNote", 0, "x"), 0);  // read only: the runtime's, which knows it not
  vel::push_string("x");
  EXPECT_EQ(Vel$CallMethodS(kCounter, "Add", 1), 0);
  // The failed calls changed nothing, so Value is still 8.
  EXPECT_EQ(get_prop(kCounter, "Value"), "8");
}

TEST_F(Hosting, EventsReachTheProcedureAndByReferenceParametersReachTheFirer) {
  create();
  OcxRegisterEventProc(kCounter, &on_event);
  seen.new_value = "42";
  seen.note = "promena \xE8";
  // The Changing event arrives with OldValue 0, NewValue 1, Cancel 0 and an empty note. The
  // handler replaces NewValue with 42 and the note, and the object uses both, so Increment returns
  // 42 and then fires Changed.
  ASSERT_EQ(Vel$CallMethodS(kCounter, "Increment", 0), 1);
  EXPECT_EQ(vel::pop_long(), 42);
  EXPECT_EQ(seen.count, 4);
  EXPECT_EQ(seen.changing_params, (std::vector<std::string>{"0", "1", "0", ""}));
  EXPECT_EQ(seen.events, (std::vector<DISPID>{kCounterChanging, kCounterChanged}));
  EXPECT_EQ(site()->last_event, kCounterChanged);
  EXPECT_EQ(get_prop(kCounter, "LastNote"), "promena \xE8");

  seen = Seen{};
  // Cancel written as "true" stops the change: no Changed event, the value stays 42, and the last
  // event is Changing.
  seen.cancel = "true";
  ASSERT_EQ(Vel$CallMethodS(kCounter, "Increment", 0), 1);
  EXPECT_EQ(vel::pop_long(), 42);  // cancelled: unchanged
  EXPECT_EQ(seen.events, (std::vector<DISPID>{kCounterChanging}));
  EXPECT_EQ(site()->last_event, kCounterChanging);

  // After unregistering, the procedure is not called, but last_event is still updated; the value
  // goes from 42 to 43.
  OCxUnRegisterEventProc(kCounter);
  seen = Seen{};
  ASSERT_EQ(Vel$CallMethodS(kCounter, "Increment", 0), 1);
  EXPECT_EQ(vel::pop_long(), 43);
  EXPECT_TRUE(seen.events.empty());
  EXPECT_EQ(site()->last_event, kCounterChanged);  // still recorded
}

TEST_F(Hosting, TheEventSinkTakesOnlyTheNullInterfaceId) {
  create();
  OcxRegisterEventProc(kCounter, &on_event);
  IDispatch* sink = site()->event_sink();
  ASSERT_NE(sink, nullptr);
  DISPPARAMS none;
  // Any interface ID other than IID_NULL is refused before the procedure runs. With IID_NULL any
  // DISPID, here 5, is delivered and recorded.
  EXPECT_EQ(sink->Invoke(5, IID_IDispatch, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), E_INVALIDARG);
  EXPECT_TRUE(seen.events.empty());
  EXPECT_EQ(sink->Invoke(5, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(seen.events, (std::vector<DISPID>{5}));
  EXPECT_EQ(site()->last_event, 5);
}

TEST_F(Hosting, RegistrationsOnOtherFieldsDoNothing) {
  create();
  // Registrations for the button, an unknown field and field 0 are ignored, so the counter keeps
  // no procedures and sees no events or changes.
  for (int32_t field : {int32_t(kButton), 99, 0}) {
    OcxRegisterEventProc(field, &on_event);
    OcxRegisterPropEdit(field, &on_edit);
    OcxRegisterPropChange(field, &on_change);
    OCxUnRegisterEventProc(field);
  }
  EXPECT_EQ(site()->event_proc, nullptr);
  EXPECT_EQ(site()->edit_proc, nullptr);
  ASSERT_EQ(Vel$CallMethodS(kCounter, "Increment", 0), 1);
  vel::pop_string();
  EXPECT_TRUE(seen.events.empty());
  EXPECT_TRUE(seen.changes.empty());
}

TEST_F(Hosting, PropertyEditsAskTheProcedureAndARefusalChangesNothing) {
  create();
  OcxRegisterPropEdit(kCounter, &on_edit);
  OcxRegisterPropChange(kCounter, &on_change);
  seen.allow_edit = false;
  // The refused edit makes the set fail: Value stays 0, the edit procedure saw "Value", the change
  // procedure is not called, and bound_ stays -1.
  EXPECT_EQ(Vel$SetPropS(kCounter, "Value", 0, "9"), 0);
  EXPECT_EQ(get_prop(kCounter, "Value"), "0");
  EXPECT_EQ(seen.edits, (std::vector<std::string>{"Value"}));
  EXPECT_TRUE(seen.changes.empty());
  EXPECT_EQ(bound_, -1);

  seen.allow_edit = true;
  // An allowed edit of Caption reaches the change procedure, but Caption is not the value
  // property, so bound_ is untouched.
  EXPECT_EQ(Vel$SetPropS(kCounter, "Caption", 0, "Nova"), 1);
  EXPECT_EQ(seen.changes, (std::vector<std::string>{"Caption"}));
  EXPECT_EQ(bound_, -1);  // not the value property

  OCxUnRegisterPropEdit(kCounter);
  OCxUnRegisterPropChange(kCounter);
  seen = Seen{};
  seen.allow_edit = false;
  EXPECT_EQ(Vel$SetPropS(kCounter, "Value", 0, "9"), 1);  // without a procedure the edit is allowed
  EXPECT_TRUE(seen.edits.empty());
  EXPECT_TRUE(seen.changes.empty());
}

TEST_F(Hosting, AChangedValueUpdatesTheBoundVariableAndPostsAccepted) {
  create();
  drain(*w_);  // OpenWindow and the first Selected
  OcxRegisterPropChange(kCounter, &on_change);
  vel::push_string("7");
  // Add 7 from 0 changes Value to 7: the bound variable is written and exactly one Accepted is
  // posted for the counter.
  ASSERT_EQ(Vel$CallMethodS(kCounter, "Add", 1), 1);
  vel::pop_string();
  EXPECT_EQ(bound_, 7);
  EXPECT_EQ(seen.changes, (std::vector<std::string>{"Value"}));
  EXPECT_EQ(drain(*w_), (std::vector<std::pair<int, int>>{{ui::ev::Accepted, kCounter}}));

  // A control without a use variable gets no Accepted.
  ASSERT_EQ(Vel$SetPropS(kUnbound, "PROP:Create", 0, "Vel.Counter"), 1);
  // The unbound control's value change posts nothing and does not touch the counter's variable.
  EXPECT_EQ(Vel$SetPropS(kUnbound, "Value", 0, "3"), 1);
  EXPECT_TRUE(drain(*w_).empty());
  EXPECT_EQ(bound_, 7);
}

TEST_F(Hosting, DestroyingTheControlTearsDownAndReleasesEverything) {
  create();
  OcxRegisterEventProc(kCounter, &on_event);
  // The caption string is held by the object, so the string count returning to its start at 880
  // shows the object itself was freed.
  ASSERT_EQ(Vel$SetPropS(kCounter, "Caption", 0, "held by the object"), 1);
  EXPECT_GT(live_objects(), objects_);
  EXPECT_GT(live_bstrs(), strings_);
  EXPECT_EQ(w_->destroy_control(kCounter), 1);
  EXPECT_EQ(find_ole_control(kCounter), nullptr);
  EXPECT_EQ(live_objects(), objects_ + 1);  // the other control's site
  EXPECT_EQ(live_bstrs(), strings_);
}

// Destroys the control from inside its own event.
void destroy_from_event(DISPPARAMS*, int32_t field, int32_t dispid) {
  seen.events.push_back(dispid);
  Vel$DESTROY(field, 0);
}

TEST_F(Hosting, AnEventProcedureMayDestroyItsOwnControl) {
  create();
  OcxRegisterEventProc(kCounter, &destroy_from_event);
  // The object still finishes Increment and returns 1. Changed never reaches a procedure because
  // the control was destroyed in between.
  ASSERT_EQ(Vel$CallMethodS(kCounter, "Increment", 0), 1);
  EXPECT_EQ(vel::pop_long(), 1);  // the object finished its call
  EXPECT_EQ(seen.events, (std::vector<DISPID>{kCounterChanging}));
  EXPECT_EQ(find_ole_control(kCounter), nullptr);
  EXPECT_EQ(live_objects(), objects_ + 1);  // only the other control's site is left
}

TEST_F(Hosting, AnObjectsOwnChangeRefusedByTheEditProcedureFailsTheMethod) {
  create();
  OcxRegisterEventProc(kCounter, &on_event);
  OcxRegisterPropEdit(kCounter, &on_edit);
  seen.allow_edit = false;
  vel::clear_error();
  // During Increment the object's own change of Value asks the edit procedure, and the refusal
  // makes the method fail with the OLE error. Changing was seen, but no Changed, the value stays 0
  // and bound_ is untouched.
  EXPECT_EQ(Vel$CallMethodS(kCounter, "Increment", 0), 0);
  EXPECT_EQ(vel::error_code(), kOleErrorCode);
  EXPECT_EQ(seen.events, (std::vector<DISPID>{kCounterChanging}));  // no Changed
  EXPECT_EQ(get_prop(kCounter, "Value"), "0");
  EXPECT_EQ(bound_, -1);
}

TEST_F(Hosting, ATornDownSiteForgetsItsProceduresAndEvent) {
  create();
  OcxRegisterEventProc(kCounter, &on_event);
  OcxRegisterPropEdit(kCounter, &on_edit);
  ASSERT_EQ(Vel$CallMethodS(kCounter, "Increment", 0), 1);
  vel::pop_string();
  // tear_down also clears the procedures and last_event. A second call and a new create both work,
  // and the new object starts from 0.
  site()->tear_down();
  EXPECT_EQ(site()->object(), nullptr);
  EXPECT_EQ(site()->event_proc, nullptr);
  EXPECT_EQ(site()->edit_proc, nullptr);
  EXPECT_EQ(site()->last_event, 0);
  site()->tear_down();  // twice is harmless
  create();             // and the control can be used again
  EXPECT_EQ(get_prop(kCounter, "Value"), "0");
}

class Pictures : public Hosting {
 protected:
  void SetUp() override {
    Hosting::SetUp();
    // A directory per process keeps parallel runs apart; it is removed before Hosting::TearDown
    // checks the counts.
    dir_ = std::filesystem::temp_directory_path() / ("velole_pic_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    Hosting::TearDown();
  }
  std::string write(const char* name, const std::string& bytes) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::filesystem::path dir_;
};

// The standard PNG signature and an IHDR chunk with big-endian width and height, followed by five
// zero bytes and no image data, which is all the loads below read.
std::string png(uint32_t w, uint32_t h) {
  std::string b = "\x89PNG\r\n\x1a\n";
  b += std::string("\0\0\0\x0dIHDR", 8);
  for (uint32_t v : {w, h})
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<char>(v >> s));
  b += std::string(5, '\0');
  return b;
}

TEST_F(Pictures, LoadedPicturesAreReferencesTheSiteKeeps) {
  std::string bmp(26, '\0');
  // The little-endian header fields at offsets 18 and 22 give width 16 and height -8; the expected
  // height is 8.
  bmp[0] = 'B', bmp[1] = 'M', bmp[18] = 16, bmp[22] = static_cast<char>(-8), bmp[23] = bmp[24] = bmp[25] = '\xFF';
  // The frame header carries 32 and then 64, which the case expects as height 32 and width 64.
  std::string jpeg = std::string("\xFF\xD8\xFF\xE0\x00\x04xx\xFF\xC0\x00\x11\x08\x00\x20\x00\x40", 17) + std::string(20, '\0');
  const struct {
    std::string path;
    int type, width, height;
  } cases[] = {{write("a.png", png(640, 480)), 2, 640, 480}, {write("b.bmp", bmp), 1, 16, 8},
               {write("c.gif", std::string("GIF89a\x0a\x00\x05\x00", 10)), 3, 10, 5},
               {write("d.jpg", jpeg), 4, 64, 32}};
  for (const auto& c : cases) {
    vel::push_string(c.path);
    // The load pushes a reference text held in the counter site's table; the picture's Type, Width
    // and Height are read through its dispatch interface.
    OcxLoadImage(0, kCounter);
    const std::string ref = vel::pop_string();
    ASSERT_EQ(ref.front(), '`') << c.path;
    IDispatch* picture = site()->references().find(ref);
    ASSERT_NE(picture, nullptr) << c.path;
    VARIANT v;
    VariantInit(&v);
    const std::pair<const char*, int> props[] = {{"Type", c.type}, {"Width", c.width}, {"Height", c.height}};
    for (const auto& [name, want] : props) {
      DISPID id;
      ASSERT_EQ(id_of_name(picture, name, &id), S_OK);
      ASSERT_EQ(get_property(picture, id, &v), S_OK);
      EXPECT_EQ(v.lVal, want) << c.path << " " << name;
    }
    VariantClear(&v);
  }
  // Four distinct pictures make four table entries.
  EXPECT_EQ(site()->references().size(), 4u);
}

TEST_F(Pictures, PushesFalseWithoutAControlOrAPicture) {
  const std::string text = write("t.txt", "hello, not a picture");
  const std::string tiny = write("tiny.png", png(0, 0));
  const struct {
    std::string path;
    int field;
  } cases[] = {{text, kCounter}, {tiny, kCounter}, {(dir_ / "missing.png").string(), kCounter},
               {write("ok.png", png(1, 1)), kButton}};
  // Text that is not a picture, a 0-by-0 PNG, a missing file and a non-OLE field each push the
  // long 0 instead of a reference.
  for (const auto& c : cases) {
    vel::push_string(c.path);
    OcxLoadImage(0, c.field);
    EXPECT_EQ(vel::top_kind(), vel::StackKind::Long) << c.path;
    EXPECT_EQ(vel::pop_long(), 0) << c.path;
  }
}

}  // namespace
}  // namespace vel::ole

namespace vel::ole {
namespace {

struct PictureEvent {
  std::string param;        // the Picture parameter as the handler read it
  std::string replacement;  // what it writes back ("" = nothing)
  int32_t stored = -1;
};
PictureEvent picture_event;

// Reads the PictureChanged event's only parameter as text and, if a replacement is set, writes it
// back, recording OcxSetParam's result.
void on_picture(DISPPARAMS* p, int32_t, int32_t dispid) {
  if (dispid != kCounterPictureChanged) return;
  OcxGetParam(p, 1);
  picture_event.param = vel::pop_string();
  if (picture_event.replacement.empty()) return;
  vel::push_string(picture_event.replacement);
  picture_event.stored = OcxSetParam(p, 1);
}

TEST_F(Pictures, ObjectsTravelAsReferencesIntoPropertiesAndEventParameters) {
  create();
  std::string refs[2];
  for (int i = 0; i < 2; ++i) {
    vel::push_string(write(i ? "b.png" : "a.png", png(10 + i, 10)));
    OcxLoadImage(0, kCounter);
    refs[i] = vel::pop_string();
  }
  OcxRegisterEventProc(kCounter, &on_picture);
  picture_event = {};
  picture_event.replacement = refs[1];
  ASSERT_EQ(Vel$SetPropS(kCounter, "Picture", 0, refs[0].c_str()), 1);
  // The same pointer gives the same number, so the event shows the very text that was used to set
  // the property.
  EXPECT_EQ(picture_event.param, refs[0]);  // the same object, the same reference
  EXPECT_EQ(picture_event.stored, 1);
  EXPECT_EQ(get_prop(kCounter, "Picture"), refs[1]);  // the handler's replacement stuck

  picture_event = {};
  picture_event.replacement = "`1";  // names nothing this site handed out
  ASSERT_EQ(Vel$SetPropS(kCounter, "Picture", 0, refs[0].c_str()), 1);
  // The write is refused and returns 0, so the property keeps refs[0].
  EXPECT_EQ(picture_event.stored, 0);
  EXPECT_EQ(get_prop(kCounter, "Picture"), refs[0]);

  vel::clear_error();
  EXPECT_EQ(Vel$SetPropS(kCounter, "Picture", 0, "`1"), 0);  // text is no object
  EXPECT_EQ(vel::error_code(), kOleErrorCode);
  // The failed calls added no entries; only the two loaded pictures are listed.
  EXPECT_EQ(site()->references().size(), 2u);
}

}  // namespace
}  // namespace vel::ole
