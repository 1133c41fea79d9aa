// The interface factory of the registration record: the object the runtime's
// dictionary tools use to import table definitions from the server.
//
// It is a design-time tool, not on the road of table access, and this driver offers
// none of its operations: each answers 80 (not supported) with a message naming the
// driver ("MSSQL does not support file import"). The object is reference counted as
// the runtime's interface objects are (GetUsage, Link, Release: it deletes itself when
// the last user releases it) and made by the factory with the size the caller asks
// for (at least the object's own).
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace vel::sql {

class DictionaryInterface {
 public:
  DictionaryInterface(uint32_t size, std::string driver);
  virtual ~DictionaryInterface();
  DictionaryInterface(const DictionaryInterface&) = delete;
  DictionaryInterface& operator=(const DictionaryInterface&) = delete;

  int GetUsage() const { return usage_.load(); }
  void Link() { usage_.fetch_add(1); }
  void Release() {
    if (usage_.fetch_sub(1) == 1) delete this;
  }
  uint32_t size() const { return size_; }

  // The ten operations. Each returns 80 and leaves its message in *message.
  virtual int QueryDataDictionaries(std::string_view server, std::string* message);
  virtual int OpenDictionary(std::string_view name, std::string* message);
  virtual int CloseDictionary(std::string* message);
  virtual int TableCount(std::string* message);
  virtual int TableName(int index, std::string* message);
  virtual int DescribeTable(std::string_view table, std::string* message);
  virtual int ImportFile(std::string_view table, std::string* message);
  virtual int ExportFile(std::string_view table, std::string* message);
  virtual int Synchronize(std::string_view table, std::string* message);
  virtual int LastError(std::string* message);

 private:
  int unsupported(std::string_view function, std::string* message) const;

  std::atomic<int> usage_{1};
  uint32_t size_;
  std::string driver_;
};

// The factory the registration record publishes (DrvFactory): a new object with one
// user, or null when memory runs out.
void* make_dictionary_interface(uint32_t size);

}  // namespace vel::sql
