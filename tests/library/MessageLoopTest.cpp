// The message loop and the handlers it calls: an error a handler lets out ends the loop and
// comes out of Application->Run, the toolkit's loop left in order behind it, so that the next
// loop runs as any other; and the system's end requests close the main form.
#include <gtest/gtest.h>

#include <QTimer>
#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include "forms/components/Application.h"
#include "forms/components/Form.h"
#include "forms/components/MessageBox.h"

namespace forms {
namespace {

class MessageLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }

  // An application whose main form runs `closeQuery` when it is asked to close; the system
  // asks it to end (SIGTERM) before its loop runs, so the request comes from inside the loop.
  static void RunUntilTheEndRequest(TCloseQueryEvent closeQuery) {
    TApplication application;
    application.Initialize();
    TForm* main = nullptr;
    application.CreateForm(main);
    main->SetBounds(0, 0, 120, 80);
    main->OnCloseQuery = std::move(closeQuery);
    std::raise(SIGTERM);
    application.Run();
  }
};

TEST_F(MessageLoopTest, AHandlersErrorEndsTheLoopAndComesOutOfRunThenTheNextLoopRuns) {
  int queries = 0;
  EXPECT_THROW(RunUntilTheEndRequest([&](TObject*, bool&) {
                 ++queries;
                 throw std::runtime_error("the close query failed");
               }),
               std::runtime_error);
  EXPECT_EQ(queries, 1);

  // The toolkit's loop was left in order: a new one takes the next request as usual.
  RunUntilTheEndRequest([&](TObject*, bool&) { ++queries; });
  EXPECT_EQ(queries, 2);
}

// An error raised while a handler waits in a message box's loop ends that loop too; the
// handler that showed the box goes on to its end (its own clean-up and saves are not torn
// through), and the error comes out of Run after it.
TEST_F(MessageLoopTest, AnErrorInsideABoxsLoopLetsTheHandlerThatShowedTheBoxFinish) {
  bool finished = false;
  try {
    RunUntilTheEndRequest([&](TObject*, bool&) {
      QTimer::singleShot(0, [] { throw std::runtime_error("a handler failed"); });
      ShowMessageBox(TMsgDlgType::mtError, "エラー", "the box the error ends");
      finished = true;
    });
    ADD_FAILURE() << "Run returned without the handler's error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "a handler failed");
  }
  EXPECT_TRUE(finished) << "the error tore through the handler that showed the box";
  EXPECT_FALSE(MessageBoxShowing());
}

// A request while the close query's message box is up ends the box; the query does not run
// a second time, and the program ends once the first has returned.
TEST_F(MessageLoopTest, AnEndRequestDuringTheCloseQuerysBoxEndsTheBoxWithoutASecondQuery) {
  int queries = 0;
  int boxes = 0;
  const MessageBoxHook previous = SetMessageBoxHook([&](const MessageBoxRequest&) {
    // As a signal delivered by the box's own loop would.
    if (++boxes == 1) Application->HandleEndRequest();
  });
  RunUntilTheEndRequest([&](TObject*, bool&) {
    ++queries;
    ShowMessageBox(TMsgDlgType::mtError, "エラー", "the save failed");
  });
  SetMessageBoxHook(previous);
  EXPECT_EQ(queries, 1);
  EXPECT_EQ(boxes, 1);
}

}  // namespace
}  // namespace forms
