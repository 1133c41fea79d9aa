// The error manager: messages by number through the message box, and the procedure
// names of each thread.
#include <gtest/gtest.h>

#include <thread>

#include "bransk/error_class.h"
#include "bransk/tests/ui_answers.h"
#include "runtime/core/error.h"

namespace bransk::test {
namespace {

using vel::ui::button::No;
using vel::ui::button::Yes;

// While a procedure name is set, the shown message is prefixed with it and then with the thrown
// text. This message returns Notify and offers only an OK button.
TEST(ErrorClassTest, MessageThirtyNamesTheProcedureNotAvailable) {
  UiAnswers answers;
  ERRORSTATUSCLASS status;
  ERRORCLASS errors;
  errors.INIT(&status);
  errors.SETPROCEDURENAME("BrowseVUUM");
  EXPECT_EQ(errors.THROWMESSAGE(kMsgProcedureNotAvailable, "IspisUM"), Level::Notify);
  ASSERT_EQ(answers.boxes.size(), 1u);
  EXPECT_EQ(answers.shown()[0], "BrowseVUUM: IspisUM: procedure not available");
  EXPECT_EQ(answers.boxes[0].buttons, vel::ui::button::Ok);
  // With no argument, SETPROCEDURENAME pops the name pushed above and leaves the status as it was.
  errors.SETPROCEDURENAME();
}

// Without INIT and with no procedure name, every shown message starts with "Error: ". An unknown
// number still gives a generic text at Program level until ADDMESSAGE registers a template for it.
TEST(ErrorClassTest, EveryNumberGivesAMessageAndALevel) {
  UiAnswers answers;
  ERRORCLASS errors;
  struct Case {
    int id;
    const char* text;
    Level level;
  } cases[] = {
      {kMsgOpenFailed, "Error opening VUUM.", Level::Fatal},
      {kMsgAddFailed, "Error adding a record to VUUM.", Level::User},
      {kMsgDuplicateKey, "The record duplicates a key of VUUM that must be unique.", Level::User},
      {kMsgRecordChanged, "The record of VUUM was changed by another station.", Level::User},
      {kMsgCloseFailed, "Error closing VUUM.", Level::Program},
      {777, "Error 777: VUUM", Level::Program},  // unknown: shown all the same
  };
  for (const Case& c : cases) {
    // MESSAGETEXT only fills the name into the template. THROWMESSAGE shows the message and
    // returns its level.
    EXPECT_EQ(errors.MESSAGETEXT(c.id, "VUUM"), c.text);
    EXPECT_EQ(errors.THROWMESSAGE(c.id, "VUUM"), c.level) << c.id;
    EXPECT_EQ(answers.shown().back(), std::string("Error: ") + c.text);  // no procedure
  }
  errors.ADDMESSAGE(777, {"Own %s", vel::ui::Icon::Information, Level::Benign});
  EXPECT_EQ(errors.THROWMESSAGE(777, "text"), Level::Benign);
  // The %s in the added template takes the text given to THROWMESSAGE.
  EXPECT_EQ(answers.shown().back(), "Error: Own text");
}

// With an error set in the runtime, THROWFILE adds two lines under the message: the error number
// with the runtime's text for it, and the driver's message. The state code set beside it does not
// appear.
TEST(ErrorClassTest, FileMessagesCarryTheDriversWords) {
  UiAnswers answers;
  ERRORCLASS errors;
  vel::set_error(vel::kFileNotFound);
  vel::set_file_error("42S02", "no such table: VUUM");
  errors.THROWFILE(kMsgOpenFailed, "VUUM");
  ASSERT_EQ(answers.boxes.size(), 1u);
  std::vector<std::string> lines = answers.boxes[0].lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Error opening VUUM.");
  // The number shown is 2, the code set through kFileNotFound above.
  EXPECT_EQ(lines[1], "Error 2: " + std::string(vel::error_message(2)));
  EXPECT_EQ(lines[2], "no such table: VUUM");
  vel::clear_error();
  errors.THROWFILE(kMsgOpenFailed, "VUUM");  // no error in the state: the message alone
  EXPECT_EQ(answers.boxes[1].lines().size(), 1u);
}

// The question offers Yes and No, with No as the default. Only Yes gives Benign. Once the scripted
// answers run out the box takes its default, so the third call cancels.
TEST(ErrorClassTest, DeleteQuestionAnswersBenignOnlyForYes) {
  UiAnswers answers;
  ERRORCLASS errors;
  answers.box_answers = {Yes, No};
  EXPECT_EQ(errors.THROWMESSAGE(kMsgConfirmDelete), Level::Benign);
  EXPECT_EQ(errors.THROWMESSAGE(kMsgConfirmDelete), Level::Cancel);
  EXPECT_EQ(errors.THROWMESSAGE(kMsgConfirmDelete), Level::Cancel);  // default button: No
  ASSERT_EQ(answers.boxes.size(), 3u);
  EXPECT_EQ(answers.boxes[0].buttons, Yes | No);
  EXPECT_EQ(answers.boxes[2].default_button, No);
}

// Procedure names form a stack per thread inside the status object. Two managers given one status
// see each other's pushes, another thread starts with an empty stack, and popping an empty stack
// does nothing.
TEST(ErrorClassTest, ProcedureNamesNestPerThreadAndAreShared) {
  ERRORSTATUSCLASS status;
  ERRORCLASS host, module;  // a module given the host's status sees the same names
  host.INIT(&status);
  module.INIT(&status);
  host.SETPROCEDURENAME("UnosUsnihMarkica");
  module.SETPROCEDURENAME("BrowseVUUM");  // called modally on the same thread
  EXPECT_EQ(host.GETPROCEDURENAME(), "BrowseVUUM");
  std::string seen_elsewhere = "unset";
  std::thread([&] {
    seen_elsewhere = host.GETPROCEDURENAME();
    host.SETPROCEDURENAME("SpisakUsnihMarkica");
    host.SETPROCEDURENAME();
    host.SETPROCEDURENAME();  // one too many: harmless
  }).join();
  // The other thread saw no name, although two names were pushed on this thread.
  EXPECT_EQ(seen_elsewhere, "");
  module.SETPROCEDURENAME();
  // Popping the module's name uncovers the host's name that was pushed before it.
  EXPECT_EQ(host.GETPROCEDURENAME(), "UnosUsnihMarkica");
  host.SETPROCEDURENAME();
  EXPECT_EQ(host.GETPROCEDURENAME(), "");
  ERRORCLASS own;  // without INIT: a status of its own
  own.SETPROCEDURENAME("X");
  // A manager with a status of its own leaves the shared stack untouched.
  EXPECT_EQ(host.GETPROCEDURENAME(), "");
  EXPECT_EQ(own.GETPROCEDURENAME(), "X");
}

}  // namespace
}  // namespace bransk::test
