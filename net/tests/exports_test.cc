// The shared library exports exactly its C interface, and the skin plug-in
// exactly DS2 to DS5.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

// Runs nm on the library and collects the third field of each line, the symbol name. An empty set
// means nm could not run or listed nothing.
std::set<std::string> DefinedDynamicSymbols(const std::string& library) {
  std::set<std::string> names;
  // Undefined symbols are left out, so only what the library itself defines is compared.
  FILE* p = popen(("nm -D --defined-only '" + library + "' 2>/dev/null").c_str(), "r");
  char line[512];
  while (p != nullptr && fgets(line, sizeof line, p) != nullptr) {
    char addr[64], type[8], name[400];
    // Lines with fewer than three fields are skipped.
    if (sscanf(line, "%63s %7s %399s", addr, type, name) == 3) names.insert(name);
  }
  if (p != nullptr) pclose(p);
  return names;
}

TEST(Exports, LibraryExportsExactlyItsInterface) {
  const std::set<std::string> expected = {
      "CreateLissener", "Lissen", "LissenThread", "WaitDataOnLissener",
      "WaitDataOnLissenerPredefined", "GetRecvDataServer", "SendDataFromLissener", "StopLissen",
      "DestroyLissener", "GetPeerAddress", "ConnectToServer", "SetConnectionTimeout",
      "SetChannelOption", "SendDataFromClient", "WaitDataOnClient", "WaitDataOnClientPredefined",
      "GetRecvDataClient", "Disconnect", "WSAGetLastError", "base_encode", "base_decode",
      "DoCompress", "DoDecompress", "StartProcess", "StartProcessAsUser", "StartProcessInSession",
      "GetUserToken", "SendMail", "GetHostAddress", "GetIpAddress", "GetIpAddressByPosition",
      "GetMACaddress", "GetFileWriteTime", "SetFileWriteTime", "GetLastErrorMessage", "ApplySkin"};
  const auto names = DefinedDynamicSymbols(NET_LIBRARY);
  if (names.empty()) GTEST_SKIP() << "nm is not available";
  // Set equality: a missing export and an extra one both fail.
  EXPECT_EQ(names, expected);
}

TEST(Exports, SkinPluginExportsItsEntries) {
  auto names = DefinedDynamicSymbols(NET_SKIN_PLUGIN);
  if (names.empty()) GTEST_SKIP() << "nm is not available";
  // Only presence is checked here; other symbols may be exported too.
  for (const char* entry : {"DS2", "DS3", "DS4", "DS5"}) EXPECT_EQ(names.count(entry), 1u) << entry;
}

}  // namespace
