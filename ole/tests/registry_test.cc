// The class registry file: parsing, ProgID and CLSID resolution, creation, and the
// class directory for program code.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ole/bstr.h"
#include "ole/counter.h"
#include "ole/dispatch.h"
#include "ole/registry.h"
#include "ole/velole.h"
#include "runtime/core/queue.h"

namespace vel::ole {
namespace {

namespace fs = std::filesystem;

// Sections named by a braced CLSID hold key=value lines, with spaces around '=' and indentation
// allowed. The unclosed bracket line and the line without '=' are skipped, and the class around
// the latter is kept. Sections named by a ProgID map that name to a CLSID. This gives 5 classes
// and 2 ProgID sections.
constexpr const char* kFile = R"(; test registry
[{11111111-2222-3333-4444-555555555555}]
Name=Control A (32)
ProgID=Test.A.1
Control=1
InprocServer32=1

  [{11111111-2222-3333-4444-666666666666}]
Name = Control B (16 only)
ProgID = Test.B.1
Control = 1
InprocServer = 1
InprocServer32 = 0

[{11111111-2222-3333-4444-777777777777}]
Name=Document C
Insertable=1

[not a clsid or progid
[{6B1E2A40-5C3D-4E7F-9A21-0C4D5E6F7A81}]
Name=Vel Counter Control
ProgID=Vel.Counter.1
Factory=Vel.Counter
Control=1
InprocServer32=1

[{11111111-2222-3333-4444-888888888888}]
Name=No factory
ProgID=Test.Missing.1
Control=1
InprocServer32=1
garbage line

[Test.A]
CLSID={11111111-2222-3333-4444-555555555555}
[Vel.Counter]
CLSID={6B1E2A40-5C3D-4E7F-9A21-0C4D5E6F7A81}
)";

// Writes kFile into a directory of its own and points VEL_OLE_CLASSES at it. TearDown restores the
// previous value, or unsets it, and deletes the directory.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes running at the same time from sharing a
    // file.
    dir_ = fs::temp_directory_path() / ("velole_reg_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    path_ = (dir_ / "classes.txt").string();
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before any test reads it.
    std::ofstream(path_) << kFile;
    const char* old = std::getenv("VEL_OLE_CLASSES");
    had_old_ = old != nullptr;
    if (old) old_ = old;
    setenv("VEL_OLE_CLASSES", path_.c_str(), 1);
  }
  void TearDown() override {
    if (had_old_) setenv("VEL_OLE_CLASSES", old_.c_str(), 1);
    else unsetenv("VEL_OLE_CLASSES");
    fs::remove_all(dir_);
  }
  fs::path dir_;
  std::string path_, old_;
  bool had_old_ = false;
};

TEST_F(Registry, ReadsClassesInFileOrderAndSkipsWhatDoesNotParse) {
  ClassRegistry r;
  ASSERT_TRUE(load_class_registry(class_registry_path(), &r));
  ASSERT_EQ(r.classes.size(), 5u);
  EXPECT_EQ(r.classes[0].name, "Control A (32)");
  EXPECT_EQ(r.classes[0].factory, "Test.A.1");  // defaults to the ProgID
  EXPECT_EQ(r.classes[1].name, "Control B (16 only)");
  // InprocServer and InprocServer32 are read as separate flags.
  EXPECT_TRUE(r.classes[1].inproc_server);
  EXPECT_FALSE(r.classes[1].inproc_server32);
  // A class with neither ProgID nor Control can still be marked insertable.
  EXPECT_TRUE(r.classes[2].insertable);
  EXPECT_EQ(r.classes[3].factory, "Vel.Counter");
  EXPECT_EQ(r.progids.size(), 2u);
  // A missing file makes the load return false.
  EXPECT_FALSE(load_class_registry((dir_ / "missing").string(), &r));
}

// ProgIDs match case-insensitively. A name with no class of that ProgID, such as "Test.A", is
// resolved through its own section. Unknown or empty names give CO_E_CLASSSTRING.
TEST_F(Registry, ResolvesProgIdsAndClsids) {
  const struct {
    const char16_t* progid;
    HRESULT hr;
    const char* clsid;
  } cases[] = {{u"Test.A.1", S_OK, "{11111111-2222-3333-4444-555555555555}"},
               {u"test.b.1", S_OK, "{11111111-2222-3333-4444-666666666666}"},
               {u"Test.A", S_OK, "{11111111-2222-3333-4444-555555555555}"},  // through its own section
               {u"Vel.Counter", S_OK, "{6B1E2A40-5C3D-4E7F-9A21-0C4D5E6F7A81}"},
               {u"Nope.1", CO_E_CLASSSTRING, ""},
               {u"", CO_E_CLASSSTRING, ""}};
  for (const auto& c : cases) {
    CLSID id;
    ASSERT_EQ(CLSIDFromProgID(c.progid, &id), c.hr) << utf16_to_ansi(c.progid);
    if (c.hr == S_OK) EXPECT_EQ(guid_to_string(id), c.clsid);
  }
  CLSID id;
  // Lowercase hex is accepted. The rejected forms lack braces, have only 11 digits in the last
  // group, use '+' as a separator, or contain 'G'.
  EXPECT_EQ(CLSIDFromString(u"{6b1e2a40-5c3d-4e7f-9a21-0c4d5e6f7a81}", &id), S_OK);
  EXPECT_EQ(id, kCounterCLSID);
  for (const char16_t* bad : {u"6B1E2A40-5C3D-4E7F-9A21-0C4D5E6F7A81", u"{6B1E2A40-5C3D-4E7F-9A21-0C4D5E6F7A8}",
                              u"{6B1E2A40+5C3D-4E7F-9A21-0C4D5E6F7A81}", u"{6B1E2A40-5C3D-4E7F-9A21-0C4D5E6F7A8G}"})
    EXPECT_EQ(CLSIDFromString(bad, &id), CO_E_CLASSSTRING) << utf16_to_ansi(bad);
}

TEST_F(Registry, CreatesRegisteredClassesOnly) {
  CLSID missing, unknown;
  ASSERT_TRUE(guid_from_string("{11111111-2222-3333-4444-888888888888}", &missing));
  ASSERT_TRUE(guid_from_string("{99999999-2222-3333-4444-888888888888}", &unknown));
  void* p = reinterpret_cast<void*>(1);
  // An unregistered CLSID fails with REGDB_E_CLASSNOTREG and clears the out pointer. A registered
  // class whose factory name has nothing behind it gives CLASS_E_CLASSNOTAVAILABLE.
  EXPECT_EQ(CoCreateInstance(unknown, nullptr, 0, IID_IUnknown, &p), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(CoCreateInstance(missing, nullptr, 0, IID_IUnknown, &p), CLASS_E_CLASSNOTAVAILABLE);
  const int64_t objects = live_objects();
  IDispatch* first = nullptr;
  ASSERT_EQ(CoCreateInstance(kCounterCLSID, nullptr, 0, IID_IDispatch, reinterpret_cast<void**>(&first)), S_OK);
  EXPECT_EQ(live_objects(), objects + 1);
  // When the new instance lacks the interface, the call fails and the instance is freed again.
  EXPECT_EQ(CoCreateInstance(kCounterCLSID, nullptr, 0, IID_IPropertyNotifySink, &p), E_NOINTERFACE);
  EXPECT_EQ(live_objects(), objects + 1);  // the refused one is gone again
  IDispatch* counter = nullptr;
  ASSERT_EQ(CoCreateInstance(kCounterCLSID, nullptr, 0, IID_IDispatch, reinterpret_cast<void**>(&counter)), S_OK);
  counter->Release();
  EXPECT_EQ(live_objects(), objects + 1);  // the first one still lives
  first->Release();
  EXPECT_EQ(live_objects(), objects);
}

// The directory's queue: three CSTRING fields.
struct DirRecord {
  // Offsets must match the queue fields: name at 0 (60 bytes), clsid at 60 (40), progid at 100
  // (40).
  char name[60];
  char clsid[40];
  char progid[40];
};

// Fills a queue bound to rec through Vel$OLEDIRECTORY, then reads records 1 to records() back as
// "name|clsid|progid".
std::vector<std::string> directory(int32_t controls, int32_t server_kind) {
  DirRecord rec{};
  auto q = vel::Queue::create(&rec, sizeof rec,
                              {{"Q:NAME", vel::Type::CString, 0, 60, 0},
                               {"Q:CLSID", vel::Type::CString, 60, 40, 0},
                               {"Q:PROGID", vel::Type::CString, 100, 40, 0}});
  Vel$OLEDIRECTORY(q.get(), controls, server_kind);
  std::vector<std::string> out;
  for (size_t i = 1; i <= q->records(); ++i) {
    // Loads record i into rec, the buffer the queue was created over.
    q->get(static_cast<int64_t>(i));
    out.push_back(std::string(rec.name) + "|" + rec.clsid + "|" + rec.progid);
  }
  return out;
}

TEST_F(Registry, DirectoryListsControlsByServerKindOrInsertables) {
  using V = std::vector<std::string>;
  const std::string a = "Control A (32)|{11111111-2222-3333-4444-555555555555}|Test.A.1";
  const std::string b = "Control B (16 only)|{11111111-2222-3333-4444-666666666666}|Test.B.1";
  const std::string c = "Document C|{11111111-2222-3333-4444-777777777777}|";
  const std::string counter = "Vel Counter Control|{6B1E2A40-5C3D-4E7F-9A21-0C4D5E6F7A81}|Vel.Counter.1";
  const std::string nofactory = "No factory|{11111111-2222-3333-4444-888888888888}|Test.Missing.1";
  // Kind 1 selects InprocServer, 2 InprocServer32 and 3 either, always in file order. A class
  // without a ProgID leaves the last field empty.
  EXPECT_EQ(directory(1, 0), (V{a, counter, nofactory}));  // kind 0 means 2: InprocServer32
  EXPECT_EQ(directory(1, 2), (V{a, counter, nofactory}));
  EXPECT_EQ(directory(1, 1), (V{b}));
  EXPECT_EQ(directory(1, 3), (V{a, b, counter, nofactory}));
  EXPECT_EQ(directory(0, 1), (V{c}));  // insertables whatever their servers
  Vel$OLEDIRECTORY(nullptr, 1, 0);     // nothing happens
}

TEST_F(Registry, DirectoryWithoutARegistryAddsNothing) {
  // The path is read at call time, so pointing it at a missing file after SetUp takes effect.
  setenv("VEL_OLE_CLASSES", (dir_ / "missing").c_str(), 1);
  EXPECT_TRUE(directory(1, 0).empty());
}

}  // namespace
}  // namespace vel::ole
