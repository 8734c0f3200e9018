// The picture-open dialog: its filter and the file name it remembers.
#include <gtest/gtest.h>

#include "forms/components/Dialogs.h"

namespace forms {
namespace {

TEST(OpenPictureDialogTest, FilterListsAllFormatsThenEachFromTheLastRegistered) {
  const auto filter = TOpenPictureDialog::PictureFilter();
  // One combined entry plus one for each of the eight patterns, which is why the loop compares
  // filter[i + 1] with order[i].
  ASSERT_EQ(filter.size(), 9u);
  EXPECT_EQ(filter[0], (FileFilter{"All", "*.jpg;*.jpeg;*.bmp;*.tif;*.tiff;*.ico;*.emf;*.wmf"}));
  const char* order[] = {"*.jpg", "*.jpeg", "*.bmp", "*.tif", "*.tiff", "*.ico", "*.emf", "*.wmf"};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(filter[i + 1].patterns, order[i]) << i;
  EXPECT_EQ(filter[1].label, filter[2].label);  // both JPEG extensions share their format's name
}

TEST(OpenPictureDialogTest, RemembersOnlyConfirmedFiles) {
  std::optional<std::string> answer = "/pictures/a.jpg";
  std::string startedAt;
  // Stands in for the user: it records where the dialog would open and returns the prepared
  // answer. It refers to locals, so the previous hook is put back before they go.
  auto previous = SetOpenPictureHook([&](const std::string& start) {
    startedAt = start;
    return answer;
  });
  TOpenPictureDialog dialog;
  EXPECT_EQ(dialog.FileName(), "");
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName(), "/pictures/a.jpg");
  // An empty answer means cancelled: the dialog opens at the remembered file and must still
  // remember it afterwards.
  answer.reset();
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(startedAt, "/pictures/a.jpg");
  EXPECT_EQ(dialog.FileName(), "/pictures/a.jpg");
  SetOpenPictureHook(std::move(previous));
}

}  // namespace
}  // namespace forms
