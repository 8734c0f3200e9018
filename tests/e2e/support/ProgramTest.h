// The fixture of the suites that run the real program: the tested program (the Linux build,
// or the Windows exe under Wine) started on the test desktop, and the steps every suite takes
// with it. A table of cases runs for each program its cases name.
#pragma once

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/DesktopSession.h"
#include "support/ProgramUnderTest.h"
#include "support/ScreenPixels.h"
#include "support/TestedProgram.h"
#include "support/XConnection.h"

namespace forms::e2e {

inline const std::string kErrorTitle = "エラー";
inline const std::string kWarningTitle = "警告";
inline const std::string kSettingsTitle = "Orvantaの設定";
inline const std::string kAboutTitle = "Orvantaのバージョン情報";

// The ways a user or the session ends the program. SIGHUP: the terminal or the session it
// started from closed; SIGINT: Ctrl+C in that terminal.
enum class CloseBy { kMenu, kWindowManager, kDeleteWindow, kSigterm, kSighup, kSigint };
const char* ToString(CloseBy route);
inline void PrintTo(CloseBy route, std::ostream* out) { *out << ToString(route); }

class ProgramTest : public DesktopTest {
 protected:
  explicit ProgramTest(TestedProgram program = TestedProgram::Linux())
      : program_(std::move(program)) {}
  void SetUp() override;
  void TearDown() override;
  // The case's steps, declared here so that a case Wine failed on its own runs again.
  void TestBody() override = 0;

  const TestedProgram& Program() const { return program_; }

  // Starts the tested program with `settings` as its orvanta.ini (none: no file).
  ProgramUnderTest Launch(std::optional<std::string> settings) const;
  ProgramUnderTest Launch(const LaunchOptions& options) const;
  // `text` with each "{dir}", and the rest of its line, written as the program names that
  // file in `folder`: "ImageFile={dir}/photo.bmp" names folder/photo.bmp.
  std::string Settings(std::string text, const std::filesystem::path& folder) const;
  static std::filesystem::path SettingsFile(const ProgramUnderTest& app) {
    return app.folder() / "orvanta.ini";
  }

  static std::vector<ExpectedPixel> Everywhere(Rgb colour) {
    return UniformPixels(Width(), Height(), colour);
  }
  Rgb ButtonFace() const { return program_.ButtonFace(); }

  // Waits for the cover and checks it is a stay-on-top window over the whole screen at the
  // origin; 0 (after a failure) when it does not come.
  Window ExpectCover(ProgramUnderTest& app) const;
  // The error box is shown while the settings are applied, before the cover is drawn, so once
  // the cover shows its content a box that was going to come would be there.
  static void ExpectNoErrorBox(ProgramUnderTest& app);
  // Gives the box titled `title` the keyboard and confirms it with Enter.
  void ConfirmBox(ProgramUnderTest& app, const std::string& title) const;

  // Opens the cover's context menu in a way that works under every protection: Shift and a
  // right click on the cover, or under Wine Shift and the Menu key (the menu then opens at
  // the cover's corner).
  void OpenMenu(Window cover) const;
  // Opens the menu and chooses the item with the access key `key`.
  void ChooseFromMenu(Window cover, KeySym key) const;
  // Where the pointer stands for the context menu: on the cover, clear of a centred dialog.
  static Point MenuPoint() { return {Width() / 8, Height() / 8}; }

  void RequestClose(ProgramUnderTest& app, Window cover, CloseBy route) const;
  ::testing::AssertionResult EndsWithZero(ProgramUnderTest& app) const;

  // With $ORVANTA_E2E_SCREENSHOTS set, the screen as "<test>-<what>.png" there.
  static void Screenshot(const std::string& what);

 private:
  // Under a Wine that fails on its own, a case's failures are held back until it is known
  // whether they are Wine's (the case then runs again) or the program's.
  void InterceptFailures();
  void RunAgainWhileWineFailedOnItsOwn();

  TestedProgram program_;
  std::unique_ptr<::testing::TestPartResultArray> failures_;
  std::unique_ptr<::testing::ScopedFakeTestPartResultReporter> interceptor_;
};

// Which programs a case runs for: every program of the full suite (the Linux build and the
// 64-bit exe), those and the 32-bit exe's short run, only the Linux build, or only the 64-bit
// exe under Wine.
enum class Runs { kEverywhere, kEverywhereAndShortRun, kOnLinux, kUnderWine };

inline bool RunsOn(Runs runs, const TestedProgram& program) {
  if (program.RunsOnlyTheShortRun()) return runs == Runs::kEverywhereAndShortRun;
  if (runs == Runs::kEverywhere || runs == Runs::kEverywhereAndShortRun) return true;
  return (runs == Runs::kUnderWine) == program.UnderWine();
}

// A suite without a table of cases, on each program it is instantiated for (ProgramsFor).
template <typename Fixture>
class ProgramParamTest : public ::testing::WithParamInterface<TestedProgram>, public Fixture {
 protected:
  ProgramParamTest() : Fixture(GetParam()) {}
};

// Every tested program `runs` names.
inline std::vector<TestedProgram> ProgramsFor(Runs runs) {
  std::vector<TestedProgram> programs;
  for (const auto& program : TestedProgram::All()) {
    if (RunsOn(runs, program)) programs.push_back(program);
  }
  return programs;
}

// "Linux", "Wine64", "Wine32": the program's name.
struct ProgramName {
  std::string operator()(const ::testing::TestParamInfo<TestedProgram>& info) const {
    return info.param.name();
  }
};

template <typename Case>
struct ProgramCase {
  TestedProgram program;
  Case c;
  friend void PrintTo(const ProgramCase& p, std::ostream* out) {
    *out << p.program.name() << " " << p.c.name;
  }
};

// A table's case (a struct with `name` and `runs`) on one tested program, in the suite's
// `Fixture` (a ProgramTest made from the program).
template <typename Fixture, typename Case>
class ProgramCaseTest : public ::testing::WithParamInterface<ProgramCase<Case>>, public Fixture {
 protected:
  ProgramCaseTest() : Fixture(this->GetParam().program) {}
  const Case& Param() const { return this->GetParam().c; }
};

// Each case of `cases` for every tested program its `runs` names.
template <typename Case>
std::vector<ProgramCase<Case>> OnPrograms(const std::vector<Case>& cases) {
  std::vector<ProgramCase<Case>> all;
  for (const auto& program : TestedProgram::All()) {
    for (const auto& c : cases) {
      if (RunsOn(c.runs, program)) all.push_back({program, c});
    }
  }
  return all;
}

// "Linux_White", "Wine64_White", "Wine32_Black": the program, then the case.
struct ProgramCaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<ProgramCase<Case>>& info) const {
    return info.param.program.name() + "_" + info.param.c.name;
  }
};

}  // namespace forms::e2e
