// Layouts: the text format, and binding a layout to a form's handlers and components.
#include <gtest/gtest.h>

#include <string>

#include "forms/Exceptions.h"
#include "forms/Forms.h"

namespace forms {
namespace {

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A form whose layout comes from the test.
class TTestForm : public TForm {
 public:
  explicit TTestForm(const std::string& layout) {
    HandlerTable handlers;
    handlers.Add("FormCreate", this, &TTestForm::FormCreate);
    handlers.Add("FormCloseQuery", this, &TTestForm::FormCloseQuery);
    LoadLayout(Bytes(layout), handlers);
  }
  void FormCreate(TObject*) { ++created; }
  void FormCloseQuery(TObject*, bool& canClose) { canClose = false; }
  TImage* Image(const char* name) { return Field<TImage>(name); }
  int created = 0;
};

TEST(LayoutParseTest, ReadsNestedObjectsAndEveryValueKind) {
  const LayoutObject root = ParseLayout(
      "object Form1: TForm1\n"
      "  // a comment\n"
      "  Caption = 'It''s ＭＳ'\n"
      "  Left = -12\n"
      "  Font.Style = [fsBold, fsItalic]\n"
      "  KeyPreview = True\n"
      "  object Image1: TImage\n"
      "    Align = alClient\n"
      "  end\n"
      "end\n");
  EXPECT_EQ(root.name, "Form1");
  EXPECT_EQ(root.className, "TForm1");
  ASSERT_EQ(root.properties.size(), 4u);
  EXPECT_EQ(root.properties[0].value.AsString(), "It's ＭＳ");
  EXPECT_EQ(root.properties[1].value.AsInteger(), -12);
  EXPECT_EQ(root.properties[2].name, "Font.Style");
  EXPECT_EQ(root.properties[2].value.AsSet(), (LayoutValue::Set{"fsBold", "fsItalic"}));
  EXPECT_TRUE(root.properties[3].value.AsBoolean());
  ASSERT_EQ(root.children.size(), 1u);
  EXPECT_EQ(root.children[0].properties[0].value.AsIdentifier(), "alClient");
}

TEST(LayoutParseTest, SyntaxErrorsNameTheirLine) {
  const struct {
    const char* text;
    const char* line;
  } cases[] = {
      {"object A: TForm\n  Caption = 'open\nend\n", "line 2"},
      {"object A: TForm\n  Left 5\nend\n", "line 2"},
      {"object A: TForm\n  Left = 99999999999\nend\n", "line 2"},
      {"object A: TForm\n", "line 2"},
      {"object A: TForm\nend\nextra", "line 3"},
      {"", "line 1"},
  };
  for (const auto& c : cases) {
    try {
      ParseLayout(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const Exception& error) {
      EXPECT_NE(std::string(error.what()).find(c.line), std::string::npos) << error.what();
    }
  }
}

TEST(LayoutParseTest, ReadsListsOfQuotedTexts) {
  const LayoutObject root = ParseLayout(
      "object A: TForm\n"
      "  Items.Strings = (\n"
      "    'ＭＳ'\n"
      "    'it''s' '')\n"
      "  Empty = ()\n"
      "end\n");
  ASSERT_EQ(root.properties.size(), 2u);
  EXPECT_EQ(root.properties[0].name, "Items.Strings");
  EXPECT_EQ(root.properties[0].value.AsStrings(), (std::vector<std::string>{"ＭＳ", "it's", ""}));
  EXPECT_TRUE(root.properties[1].value.AsStrings().empty());
  EXPECT_THROW(root.properties[0].value.AsString(), Exception);

  const struct {
    const char* text;
    const char* line;
  } errors[] = {
      {"object A: TForm\n  Items.Strings = (\n    'a'\n    b)\nend\n", "line 4"},
      {"object A: TForm\n  Items.Strings = (\n    'a'\n", "line 4"},
      {"object A: TForm\n  Items.Strings = ('a\n  ')\nend\n", "line 2"},
  };
  for (const auto& c : errors) {
    try {
      ParseLayout(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const Exception& error) {
      EXPECT_NE(std::string(error.what()).find(c.line), std::string::npos) << error.what();
    }
  }
}

TEST(LayoutBindTest, AppliesPropertiesBindsHandlersAndCreatesComponents) {
  TTestForm form(
      "object Dialog: TTestForm\n"
      "  BorderStyle = bsDialog\n"
      "  FormStyle = fsStayOnTop\n"
      "  Color = clWhite\n"
      "  ClientWidth = 300\n"
      "  ClientHeight = 200\n"
      "  OnCreate = FormCreate\n"
      "  OnCloseQuery = FormCloseQuery\n"
      "  object Picture: TImage\n"
      "    Align = alClient\n"
      "    Stretch = True\n"
      "  end\n"
      "end\n");
  EXPECT_EQ(form.Name(), "Dialog");
  EXPECT_EQ(form.BorderStyle(), TFormBorderStyle::bsDialog);
  EXPECT_EQ(form.FormStyle(), TFormStyle::fsStayOnTop);
  EXPECT_EQ(form.Color(), clWhite);
  TImage* image = form.Image("Picture");
  EXPECT_EQ(image->BoundsRect(), (TRect{0, 0, 300, 200}));
  EXPECT_TRUE(image->Stretch());
  form.DoCreate();
  EXPECT_EQ(form.created, 1);
  bool canClose = true;
  form.OnCloseQuery(&form, canClose);
  EXPECT_FALSE(canClose);
}

TEST(LayoutBindTest, UnknownNamesAndMismatchesAreErrors) {
  const char* cases[] = {
      "object F: TTestForm\n  Colour = clWhite\nend\n",               // unknown property
      "object F: TTestForm\n  object X: TNoSuchClass\n  end\nend\n",  // unknown class
      "object F: TTestForm\n  OnCreate = NoSuchHandler\nend\n",       // unknown handler
      "object F: TTestForm\n  OnCreate = FormCloseQuery\nend\n",      // wrong signature
      "object F: TTestForm\n  BorderStyle = bsRound\nend\n",          // unknown enumeration
      "object F: TTestForm\n  Color = 'white'\nend\n",                // wrong kind of value
      "object F: TTestForm\n  Font.Style = [fsBlinking]\nend\n",      // unknown set member
      "object F: TTestForm\n  PixelsPerInch = 0\nend\n",              // no density
  };
  for (const char* layout : cases) {
    EXPECT_THROW(TTestForm form(layout), Exception) << layout;
  }
}

// Lengths of a layout on a screen of another pixel density: rounded to the nearest pixel,
// halves away from zero, so that negative font heights scale as positive lengths do.
TEST(LayoutScaleTest, LengthsScaleByTheDensitiesAndRoundHalvesOutwards) {
  struct Case {
    int value, multiplier, divisor, scaled;
  };
  const Case cases[] = {
      {12, 144, 96, 18},         {-12, 144, 96, -18},  // a font height at 150 %
      {7, 144, 96, 11},          {-7, 144, 96, -11},   // 10.5 rounds outwards
      {25, 144, 96, 38},         {449, 192, 96, 898},  // 37.5; 200 %
      {9, 120, 96, 11},          {3, 120, 96, 4},      // 125 %: 11.25 and 3.75
      {11, 96, 144, 7},          {229, 96, 144, 153},  // back down: 7.33 and 152.67
      {0, 192, 96, 0},           {13, 96, 96, 13},     // nothing to scale
      {100000, 480, 96, 500000},                       // no overflow on the way
      {13, 192, 0, 13},                                // no density to scale from: unchanged
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScaleLayoutValue(c.value, c.multiplier, c.divisor), c.scaled)
        << c.value << " * " << c.multiplier << " / " << c.divisor;
  }
}

// Controls are scaled by their edges: two that meet at 96 still meet at 150 %, where scaling
// each one's width on its own would leave a gap or an overlap.
TEST(LayoutScaleTest, NeighboursStillMeetAfterScaling) {
  const TRect left = ScaleLayoutBounds({7, 3, 14, 20}, 144, 96);
  const TRect right = ScaleLayoutBounds({14, 3, 21, 20}, 144, 96);
  EXPECT_EQ(left, (TRect{11, 5, 21, 30}));
  EXPECT_EQ(right.left, left.right);
  EXPECT_EQ(right, (TRect{21, 5, 32, 30}));
}

// A layout made at another density is scaled to the screen's when it is loaded (the Qt
// backend keeps forms at 96 per inch: it scales the windows itself).
TEST(LayoutScaleTest, ALayoutMadeAtAnotherDensityIsScaledOnLoading) {
  TTestForm form(
      "object F: TTestForm\n"
      "  ClientWidth = 300\n"
      "  ClientHeight = 200\n"
      "  Font.Height = -15\n"
      "  PixelsPerInch = 120\n"
      "  object Picture: TImage\n"
      "    Left = 10\n"
      "    Top = 15\n"
      "    Width = 100\n"
      "    Height = 50\n"
      "  end\n"
      "end\n");
  EXPECT_EQ(form.PixelsPerInch(), 96);
  EXPECT_EQ(form.ClientWidth(), 240);
  EXPECT_EQ(form.ClientHeight(), 160);
  EXPECT_EQ(form.Font().height, -12);
  EXPECT_EQ(form.Image("Picture")->BoundsRect(), (TRect{8, 12, 88, 52}));
  EXPECT_DOUBLE_EQ(form.Image("Picture")->PictureScale(), 0.8);
}

TEST(LayoutBindTest, AFieldMustExistWithItsClass) {
  TTestForm form("object F: TTestForm\nend\n");
  EXPECT_THROW(form.Image("Image1"), Exception);
}

}  // namespace
}  // namespace forms
