// The message boxes the program shows, as the Qt backend lays them out: each line of a text
// stays one line, as in the system's boxes, however long it is, as long as the box fits on
// the screen; on a screen too narrow for that, the lines wrap and all of them still show, the
// box whole on the screen. The suite runs at the screen's own scale, again with
// QT_SCALE_FACTOR=2 and again with 2.5, where the longest lines no longer fit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <ostream>
#include <string>

#include "forms/components/MessageBox.h"
#include "support/QtEnvironment.h"

namespace forms {
namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new test::QtEnvironment);

struct BoxCase {
  const char* name;
  TMsgDlgType type;
  const char* title;
  const char* text;
  int lines;
  friend void PrintTo(const BoxCase& c, std::ostream* out) { *out << c.name; }
};

// The program's boxes, the longest ones first.
const BoxCase kBoxes[] = {
    {"SaveFailure", TMsgDlgType::mtError, "エラー",
     "設定ファイルを作成できませんでした。\r\n"
     "以下の点をご確認ください。\r\n"
     "\r\n"
     "・CD/DVDなど、書き込みができないディスクに入れた状態で使用していないか\r\n"
     "・Windows Vista以降で、OrvantaをProgram Filesフォルダ内で実行していないか\r\n"
     "\r\n"
     "詳しくはReadme、Webサイトをご覧ください。",
     7},
    {"UnstorableFileName", TMsgDlgType::mtWarning, "警告",
     "改行を含むファイル名は設定ファイルに保存できません。別のファイルを選択してください。", 1},
    {"StartUpError", TMsgDlgType::mtError, "エラー",
     "設定ファイルを読み込む際にエラーが発生しました。", 1},
    {"SettingsUnreadable", TMsgDlgType::mtError, "エラー", "設定ファイルを読み込めませんでした。",
     1},
    {"NoPictureChosen", TMsgDlgType::mtWarning, "警告", "画像ファイルが選択されていません。", 1},
    {"ApplyFailed", TMsgDlgType::mtError, "エラー", "エラーが発生しました。", 1},
};

// The lines the label shows its text in: its text laid out as the label lays it out (a
// document without margins in the label's font, wrapped at the label's width when the label
// wraps).
struct LaidOut {
  int lines = 0;
  int height = 0;
};

LaidOut LayOut(const QLabel& label) {
  QTextDocument document;
  document.setDocumentMargin(0);
  document.setDefaultFont(label.font());
  QTextOption option = document.defaultTextOption();
  option.setWrapMode(label.wordWrap() ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                      : QTextOption::NoWrap);
  document.setDefaultTextOption(option);
  document.setPlainText(label.text());
  document.setTextWidth(label.contentsRect().width());
  document.size();  // lays the whole text out
  LaidOut laidOut;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    laidOut.lines += block.layout()->lineCount();
  }
  laidOut.height = static_cast<int>(document.size().height());
  return laidOut;
}

struct Shown {
  int lines = -1;
  bool wraps = false;
  int textHeight = 0;   // what the laid-out lines need
  int labelHeight = 0;  // what the label has for them
  QRect box;
  QRect screen;
};

// Shows the box as the program does and measures it once it is up, then confirms it.
Shown ShowAndMeasure(const BoxCase& c) {
  Shown shown;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (label) {
      const LaidOut laidOut = LayOut(*label);
      shown.lines = laidOut.lines;
      shown.textHeight = laidOut.height;
      shown.labelHeight = label->contentsRect().height();
      shown.wraps = label->wordWrap();
    }
    shown.box = box->geometry();
    shown.screen = box->screen()->availableGeometry();
    poll.stop();
    box->done(QMessageBox::Ok);
  });
  poll.start(20);
  ShowMessageBox(c.type, c.title, c.text);
  return shown;
}

class MessageBoxTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxTest, ShowsEachLineOfItsTextOnOneLine) {
  const BoxCase& c = GetParam();
  // The longest line takes about 560 of the toolkit's pixels with the box around it: the
  // test X server (1280 pixels wide) has room for it at scale 2, Qt's offscreen screen not.
  const int room = QGuiApplication::primaryScreen()->availableGeometry().width();
  if (room < 640) GTEST_SKIP() << "a screen " << room << " pixels wide cannot show the lines";
  const Shown shown = ShowAndMeasure(c);
  ASSERT_GE(shown.lines, 0) << "no box with a text label came up";
  EXPECT_EQ(shown.lines, c.lines) << "the label wraps: " << shown.wraps;
  EXPECT_TRUE(shown.screen.contains(shown.box))
      << "box " << shown.box.x() << "," << shown.box.y() << " " << shown.box.width() << "x"
      << shown.box.height() << " off the screen's " << shown.screen.width() << "x"
      << shown.screen.height();
}

// Too narrow a screen for a box's longest line: the toolkit's wrap stays, but every wrapped
// line shows and the box, its icon and its lines' starts, stays on the screen.
TEST_P(MessageBoxTest, OnAScreenTooNarrowForItsLinesShowsThemAllWrapped) {
  const BoxCase& c = GetParam();
  const int room = QGuiApplication::primaryScreen()->availableGeometry().width();
  if (room >= 640) GTEST_SKIP() << "a screen " << room << " pixels wide shows the lines whole";
  const Shown shown = ShowAndMeasure(c);
  ASSERT_GE(shown.lines, 0) << "no box with a text label came up";
  EXPECT_GE(shown.labelHeight, shown.textHeight)
      << shown.lines << " lines need " << shown.textHeight << " pixels, the label has "
      << shown.labelHeight;
  EXPECT_TRUE(shown.screen.contains(shown.box))
      << "box " << shown.box.x() << "," << shown.box.y() << " " << shown.box.width() << "x"
      << shown.box.height() << " off the screen's " << shown.screen.width() << "x"
      << shown.screen.height();
}

INSTANTIATE_TEST_SUITE_P(Boxes, MessageBoxTest, ::testing::ValuesIn(kBoxes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace forms
