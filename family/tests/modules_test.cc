// The stand-ins keep the entry protocol: INIT once with the caller's managers, KILL,
// every call logged in order; an outside procedure tells the user it is not there.
#include <gtest/gtest.h>

#include "bransk/error_class.h"
#include "bransk/globals.h"
#include "bransk/ini_class.h"
#include "family/modules.h"
#include "runtime/ui/front.h"

namespace {

using Calls = std::vector<std::string>;

TEST(FamilyModules, InitKeepsTheFirstManagersAndKillEnds) {
  family::clear_calls();
  bransk::ERRORCLASS e1, e2;
  bransk::INICLASS ini;
  Fenwor::INIT(&e1, &ini);
  Fenwor::INIT(&e2, nullptr);  // already initialised: nothing changes
  EXPECT_TRUE(Fenwor::state().initialised);
  EXPECT_EQ(Fenwor::state().errors, &e1);
  EXPECT_EQ(Fenwor::state().ini, &ini);
  Fenwor::KILL();
  EXPECT_FALSE(Fenwor::state().initialised);
  EXPECT_EQ(Fenwor::state().errors, nullptr);
  Jurnel::KILL();  // never initialised: harmless
  EXPECT_EQ(family::calls(), (Calls{"Fenwor:INIT", "Fenwor:INIT", "Fenwor:KILL", "Jurnel:KILL"}));
}

TEST(FamilyModules, AnOutsideProcedureSaysItIsNotAvailable) {
  std::vector<std::string> shown;
  vel::ui::set_front(nullptr);
  vel::ui::set_headless_answers({[&](const vel::ui::MessageBoxRequest& r) {
                                   shown.push_back(r.text);
                                   return vel::ui::button::Ok;
                                 },
                                 nullptr});
  bransk::ERRORCLASS errors;
  errors.INIT();
  Hastor::INIT(&errors, nullptr);
  bransk::GLOBALRESPONSE() = 0;
  Hastor::KOMOSTALO();
  Hastor::KILL();
  vel::ui::set_headless_answers({});
  EXPECT_EQ(bransk::GLOBALRESPONSE(), bransk::kRequestCancelled);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("KOMOSTALO"), std::string::npos) << shown[0];
}

}  // namespace
