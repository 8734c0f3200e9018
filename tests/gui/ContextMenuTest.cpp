// The cover's context menu: its items, the flag that lets a request open it, and the colour
// and exit commands.
#include <gtest/gtest.h>

#include <variant>
#include <vector>

#include "forms/graphics/Bitmap.h"
#include "support/BmpWriter.h"
#include "support/CoverFixture.h"

namespace forms::test {
namespace {

// Records each request to open a menu: the hook adds the menu and its point to `opened` and
// answers nullptr, so no item counts as chosen. Tests set the protection through Start(), act on
// Form1, then compare `opened` with what they expect.
class ContextMenuTest : public CoverFixture {
 protected:
  void SetUp() override {
    CoverFixture::SetUp();
    // The hook captures `this`, so it must not outlive the fixture; the one it replaces is kept
    // for TearDown().
    previousHook_ = SetPopupMenuHook([this](TPopupMenu& menu, TPoint at) -> TMenuItem* {
      opened.push_back({&menu, at});
      return nullptr;
    });
  }
  void TearDown() override {
    SetPopupMenuHook(std::move(previousHook_));
    CoverFixture::TearDown();
  }
  // `protect` is the word as it stands in the file. The file is written before the program starts
  // because the settings are loaded during the start.
  void Start(const char* protect) {
    WriteSettings(std::string("[Protect]\nProtect=") + protect + "\n");
    StartProgram();
    Form1->Show();
  }
  struct Opened {
    TPopupMenu* menu;
    TPoint at;
  };
  std::vector<Opened> opened;

 private:
  PopupMenuHook previousHook_;
};

TEST_F(ContextMenuTest, HasTheEightItemsInOrder) {
  StartProgram();
  const std::vector<std::pair<TMenuItem*, const char*>> expected = {
      {Form1->N1, "真っ黒にする(&B)"},
      {Form1->W1, "真っ白にする(&W)"},
      {Form1->D1, "ウインドウ色(&D)"},
      {Form1->N2, "-"},
      {Form1->C1, "設定(&C)"},
      {Form1->N3, "-"},
      {Form1->About1, "バージョン情報(&A)"},
      {Form1->Exit1, "終了(&X)"}};
  ASSERT_EQ(Form1->PopupMenu1->Items().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Compares pointers, so an item with the right caption in the wrong place still fails.
    EXPECT_EQ(Form1->PopupMenu1->Items()[i], expected[i].first) << i;
    EXPECT_EQ(expected[i].first->Caption(), expected[i].second) << i;
  }
  // With AutoPopup off, attaching the menu to the form and the image does not open it; the
  // program's own handlers decide that from the flag.
  EXPECT_FALSE(Form1->PopupMenu1->AutoPopup());
  EXPECT_EQ(Form1->PopupMenu(), Form1->PopupMenu1);
  EXPECT_EQ(Form1->Image1->PopupMenu(), Form1->PopupMenu1);
}

// What happens to the cover, one step at a time; a right click says whether it must open
// the menu.
struct EnterForm {};
struct EnterImage {};
struct Press {
  Word key;
};
struct RightClick {
  bool opens;
};
// Written straight to Form1->ShiftMenu, as a change of protection without a trip through the
// settings dialog.
struct SetProtection {
  bool shiftMenu;
};
using Step = std::variant<EnterForm, EnterImage, Press, RightClick, SetProtection>;

struct FlagCase {
  const char* name;
  const char* protect;
  std::vector<Step> steps;
  // GoogleTest finds this by argument lookup and prints the case's name instead of the bytes of
  // the struct.
  friend void PrintTo(const FlagCase& c, std::ostream* out) { *out << c.name; }
};

class MenuFlagTest : public ContextMenuTest, public ::testing::WithParamInterface<FlagCase> {};

// Replays the steps against one running program. A step holds exactly one alternative, so the
// order of the ifs does not matter. `expectedOpen` is a running total: a click that must not open
// the menu is checked too, because the count then has to stay where it was.
TEST_P(MenuFlagTest, OpensTheMenuOnlyWhileTheFlagIsOn) {
  Start(GetParam().protect);
  std::size_t expectedOpen = 0;
  int stepNumber = 0;
  for (const Step& step : GetParam().steps) {
    ++stepNumber;
    if (std::holds_alternative<EnterForm>(step)) Form1->HandleMouseEnter();
    if (std::holds_alternative<EnterImage>(step)) Form1->Image1->HandleMouseEnter();
    if (const auto* press = std::get_if<Press>(&step)) {
      // The shift state agrees with the key: Shift is reported as held only when it is the key
      // pressed.
      Form1->HandleKeyDown(press->key, {press->key == VK_SHIFT, false, false});
    }
    if (const auto* change = std::get_if<SetProtection>(&step))
      Form1->ShiftMenu = change->shiftMenu;
    if (const auto* click = std::get_if<RightClick>(&step)) {
      Form1->Image1->HandleContextPopup({40, 30}, false);
      if (click->opens) ++expectedOpen;
      // ASSERT stops at the first wrong step, since each later count would be off as well.
      ASSERT_EQ(opened.size(), expectedOpen) << "step " << stepNumber;
    }
  }
}

// Entering the form or the image sets the flag anew: on without protection, off with it, and then
// only Shift turns it on. In ShiftNeedsShift the total goes 0 after entry, 1 and 2 after Shift,
// and stays 2 once the image is entered again. In ProtectionChangeTakesEffectAtNextEntry the flag
// keeps its value when ShiftMenu changes and follows it only at the next entry.
INSTANTIATE_TEST_SUITE_P(
    Steps, MenuFlagTest,
    ::testing::Values(
        FlagCase{"OffAsLaidOut", "none", {RightClick{false}}},
        FlagCase{"NoneEntryOpens", "none", {EnterForm{}, RightClick{true}, RightClick{true}}},
        FlagCase{
            "NoneShiftChangesNothing", "none", {EnterImage{}, Press{VK_SHIFT}, RightClick{true}}},
        FlagCase{"NoneShiftBeforeEntryDoesNotOpen", "none", {Press{VK_SHIFT}, RightClick{false}}},
        FlagCase{"ShiftNeedsShift",
                 "shift",
                 {EnterForm{}, RightClick{false}, Press{VK_SHIFT}, RightClick{true},
                  RightClick{true}, EnterImage{}, RightClick{false}}},
        FlagCase{"ShiftOtherKeysIgnored",
                 "shift",
                 {EnterForm{}, Press{'A'}, Press{VK_CONTROL}, Press{VK_MENU}, RightClick{false}}},
        FlagCase{"ShiftPressedOutsideThenEntry",
                 "shift",
                 {Press{VK_SHIFT}, EnterForm{}, RightClick{false}}},
        FlagCase{"MouseAsShift",
                 "mouse",
                 {EnterImage{}, RightClick{false}, Press{VK_SHIFT}, RightClick{true}, EnterForm{},
                  RightClick{false}}},
        FlagCase{
            "ProtectionChangeTakesEffectAtNextEntry",
            "shift",
            {EnterForm{}, SetProtection{false}, RightClick{false}, EnterForm{}, RightClick{true},
             SetProtection{true}, RightClick{true}, EnterImage{}, RightClick{false}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContextMenuTest, OpensAtThePointerOrForTheKeyboardAtTheTopLeftCorner) {
  Start("none");
  Form1->HandleMouseEnter();
  Form1->Image1->HandleContextPopup({123, 45}, false);
  // The last argument marks a request from the keyboard; the menu then opens at the client area's
  // corner in screen coordinates, not at a pointer position.
  Form1->HandleContextPopup({0, 0}, true);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0].menu, Form1->PopupMenu1);
  EXPECT_EQ(opened[0].at, (TPoint{123, 45}));
  EXPECT_EQ(opened[1].at, Form1->ClientToScreen({0, 0}));
}

TEST_F(ContextMenuTest, ColourCommandsHideThePictureWithoutUnloadingIt) {
  Raster raster = MakeRaster(2, 2);
  const std::string path = WritePicture("p.bmp", WriteBmp24(raster));
  WriteSettings("[Window]\nColor=3\nImageFile=" + path + "\n");
  StartProgram();
  const struct {
    TMenuItem* item;
    TColor color;
  } commands[] = {{Form1->N1, clBlack}, {Form1->W1, clWhite}, {Form1->D1, clBtnFace}};
  for (const auto& command : commands) {
    // The command before has hidden the picture, so it is shown again to give this one something
    // to hide.
    Form1->Image1->SetVisible(true);
    command.item->Click();
    EXPECT_EQ(Form1->Color(), command.color) << command.item->Name();
    EXPECT_FALSE(Form1->Image1->Visible());
    // The bitmap must still be loaded; hiding it by clearing the picture would leave nullptr here.
    EXPECT_NE(dynamic_cast<TBitmap*>(Form1->Image1->Picture().Graphic()), nullptr);
  }
}

TEST_F(ContextMenuTest, ExitClosesTheMainFormAndEndsTheProgram) {
  Start("none");
  Form1->Exit1->Click();
  EXPECT_FALSE(Form1->Visible());
  EXPECT_TRUE(Application->Terminated());
}

}  // namespace
}  // namespace forms::test
