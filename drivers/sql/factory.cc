/*
 * Implements the dictionary tool object, which supports none of its operations. The constructor
 * records the size the caller asked for, raised to at least the object's own, and the driver's
 * name; every operation then goes through unsupported(), which writes a message naming that driver
 * and returns kNotSupported. The factory builds the object with the build variant's name and
 * returns null rather than throwing when allocation fails.
 */
#include "drivers/sql/factory.h"

#include <algorithm>
#include <new>

#include "drivers/sql/variant.h"
#include "runtime/core/error.h"

namespace vel::sql {

DictionaryInterface::DictionaryInterface(uint32_t size, std::string driver)
    : size_(std::max<uint32_t>(size, sizeof(DictionaryInterface))), driver_(std::move(driver)) {}

DictionaryInterface::~DictionaryInterface() = default;

int DictionaryInterface::unsupported(std::string_view function, std::string* message) const {
  // Only the import operation gets the short "does not support file import" text; every other
  // name, such as "TableCount", gets the longer "not a valid Database Synchronizer Server" text
  // with the function named.
  if (function == "File Import") *message = driver_ + " does not support file import";
  else *message = driver_ + " is not a valid Database Synchronizer Server. Function " +
                  std::string(function) + " is not exported";
  return kNotSupported;
}

int DictionaryInterface::QueryDataDictionaries(std::string_view, std::string* m) {
  return unsupported("Server:QueryDataDictionaries", m);
}
int DictionaryInterface::OpenDictionary(std::string_view, std::string* m) {
  return unsupported("OpenDictionary", m);
}
int DictionaryInterface::CloseDictionary(std::string* m) { return unsupported("CloseDictionary", m); }
int DictionaryInterface::TableCount(std::string* m) { return unsupported("TableCount", m); }
int DictionaryInterface::TableName(int, std::string* m) { return unsupported("TableName", m); }
int DictionaryInterface::DescribeTable(std::string_view, std::string* m) {
  return unsupported("DescribeTable", m);
}
int DictionaryInterface::ImportFile(std::string_view, std::string* m) { return unsupported("File Import", m); }
int DictionaryInterface::ExportFile(std::string_view, std::string* m) { return unsupported("ExportFile", m); }
int DictionaryInterface::Synchronize(std::string_view, std::string* m) { return unsupported("Synchronize", m); }
int DictionaryInterface::LastError(std::string* m) { return unsupported("LastError", m); }

void* make_dictionary_interface(uint32_t size) {
  // The nothrow new returns null on exhaustion, and that null is the factory's failure result; the
  // object starts with one user.
  return new (std::nothrow) DictionaryInterface(size, build_variant().name);
}

}  // namespace vel::sql
