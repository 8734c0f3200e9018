// The about dialog: its layout, and how the menu shows it and its OK hides it.
#include <gtest/gtest.h>

#include "src/Unit2.h"
#include "support/CoverFixture.h"

namespace forms::test {
namespace {

using AboutDialogTest = CoverFixture;

TEST_F(AboutDialogTest, IsCreatedHiddenWithItsLayout) {
  StartProgram();
  EXPECT_FALSE(Form2->Visible());
  EXPECT_EQ(Form2->Caption(), "Orvantaのバージョン情報");
  EXPECT_EQ(Form2->BorderStyle(), TFormBorderStyle::bsDialog);
  EXPECT_EQ(Form2->FormStyle(), TFormStyle::fsStayOnTop);
  EXPECT_EQ(Form2->Position(), TPosition::poScreenCenter);
  EXPECT_EQ(Form2->ClientWidth(), 290);
  EXPECT_EQ(Form2->ClientHeight(), 142);
  EXPECT_EQ(Form2->Label2->Caption(), "Ver.2.0");
  EXPECT_EQ(Form2->Label2->Font().name, "Arial");
  EXPECT_EQ(Form2->Label2->Font().height, -27);
  EXPECT_EQ(Form2->Label1->Font().name, "ＭＳ Ｐゴシック");
  EXPECT_FALSE(Form2->Label1->Caption().empty());
  EXPECT_EQ(Form2->Button1->Caption(), "OK");
  EXPECT_TRUE(Form2->Button1->Default());
  EXPECT_EQ(Form2->Bevel1->BoundsRect(), (TRect{8, 76, 281, 85}));
  // The logo: 144x50 on white, drawn with its white letting the dialog show through.
  ASSERT_NE(Form2->Image1->Picture().Graphic(), nullptr);
  EXPECT_EQ(Form2->Image1->Picture().Width(), 144);
  EXPECT_EQ(Form2->Image1->Picture().Height(), 50);
  EXPECT_TRUE(Form2->Image1->Transparent());
  EXPECT_FALSE(Form2->Image1->Stretch());
  const Raster* logo = Form2->Image1->Picture().Graphic()->PixelData();
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(logo->At(0, logo->height - 1), 0xFFFFFFFFu);
}

TEST_F(AboutDialogTest, MenuShowsItWithoutBlockingAndOkHidesIt) {
  StartProgram();
  Form1->Show();
  Form1->About1->Click();  // returns at once: the dialog is not modal
  EXPECT_TRUE(Form2->Visible());
  // Centred on the screen when first shown.
  EXPECT_EQ(Form2->Left(), (GetSystemMetrics(SM_CXSCREEN) - Form2->Width()) / 2);
  EXPECT_EQ(Form2->Top(), (GetSystemMetrics(SM_CYSCREEN) - Form2->Height()) / 2);
  Form1->About1->Click();  // a second request only brings it forward
  EXPECT_TRUE(Form2->Visible());
  Form1->W1->Click();  // the cover stays usable meanwhile
  EXPECT_EQ(Form1->Color(), clWhite);
  Form2->Button1->Click();
  EXPECT_FALSE(Form2->Visible());
  EXPECT_TRUE(Form1->Visible());
  EXPECT_FALSE(Application->Terminated());
}

TEST_F(AboutDialogTest, TitleBarCloseHidesItAndTheProgramGoesOn) {
  StartProgram();
  Form1->Show();
  Form1->About1->Click();
  Form2->HandleCloseRequest();
  EXPECT_FALSE(Form2->Visible());
  EXPECT_FALSE(Application->Terminated());
}

}  // namespace
}  // namespace forms::test
