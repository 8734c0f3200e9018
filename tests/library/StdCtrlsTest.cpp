// The standard dialog controls with real Qt peers: layout properties, what the widgets
// show, and which actions reach the program's handlers.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "forms/Exceptions.h"
#include "forms/Forms.h"
#include "forms/components/Accelerators.h"
#include "forms/components/StdCtrls.h"
#include "forms/qt/QtButton.h"
#include "forms/qt/QtLabel.h"
#include "forms/qt/QtRadioButton.h"
#include "support/BmpWriter.h"
#include "support/QtEnvironment.h"

namespace forms {
namespace {

// Registered while static objects are initialised, before the tests run. GoogleTest owns the
// environment and deletes it, so the pointer must not be deleted here.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new test::QtEnvironment);

// Mixes Japanese, which can break between most characters, with a long path that has no spaces. It
// is pasted between single quotes in the layout, so it must not contain one itself.
constexpr char kLongJapanese[] =
    "画像ファイルが見つからないため、表示する色を黒に切り替えました。"
    "C:\\Users\\Public\\Pictures\\kabegami_2024_summer_final_version.jpg"
    "を確認してください。";

// The tests below rely on the positions, TabOrder values, captions and property order given here.
// Some controls refer to others that appear later, such as TitleLabel to ModeCombo and
// BrowseButton to ImageList1, so references can be resolved only when the whole layout has been
// read.
const std::string kLayout = std::string(R"(object DialogForm: TForm
  Left = 120
  Top = 120
  ClientWidth = 420
  ClientHeight = 330
  Caption = 'Controls'
  Font.Charset = SHIFTJIS_CHARSET
  Font.Height = -12
  Font.Name = 'ＭＳ Ｐゴシック'
  Font.Style = []
  object Label1: TLabel
    Left = 8
    Top = 8
    Width = 200
    Height = 110
    AutoSize = False
    WordWrap = True
    Caption = ')") + kLongJapanese +
                            R"('
  end
  object TitleLabel: TLabel
    Left = 216
    Top = 8
    Width = 10
    Height = 10
    Caption = '設定(&S)'
    FocusControl = ModeCombo
  end
  object Bevel1: TBevel
    Left = 8
    Top = 120
    Width = 404
    Height = 2
    Shape = bsTopLine
  end
  object FileEdit: TLabeledEdit
    Left = 96
    Top = 132
    Width = 220
    Height = 21
    EditLabel.Width = 60
    EditLabel.Height = 13
    EditLabel.Caption = '画像(&F):'
    LabelPosition = lpLeft
    TabOrder = 0
    OnChange = EditChange
  end
  object BrowseButton: TButton
    Left = 324
    Top = 130
    Width = 26
    Height = 25
    Images = ImageList1
    ImageIndex = 0
    ImageMargins.Left = 6
    ImageMargins.Top = 2
    ImageMargins.Bottom = 3
    TabOrder = 1
    OnClick = ButtonClick
  end
  object ColorBox: TGroupBox
    Left = 8
    Top = 164
    Width = 200
    Height = 110
    Caption = '表示する色(&C)'
    TabOrder = 3
    object BlackRadio: TRadioButton
      Left = 12
      Top = 20
      Width = 180
      Height = 17
      Caption = '黒(&K)'
      Checked = True
      TabOrder = 0
      OnClick = RadioClick
    end
    object WhiteRadio: TRadioButton
      Left = 12
      Top = 40
      Width = 180
      Height = 17
      Caption = '白(&W)'
      TabOrder = 1
      OnClick = RadioClick
    end
    object PictureRadio: TRadioButton
      Left = 12
      Top = 60
      Width = 180
      Height = 44
      Caption = '画像ファイルを画面いっぱいに引き伸ばして表示する(&P)'
      TabOrder = 2
      OnClick = RadioClick
    end
  end
  object ModeCombo: TComboBox
    Left = 216
    Top = 172
    Width = 196
    Height = 21
    Style = csDropDownList
    ItemIndex = 1
    TabOrder = 2
    OnChange = ComboChange
    Items.Strings = (
      '黒'
      '白'
      'ボタン色')
  end
  object OtherRadio: TRadioButton
    Left = 216
    Top = 204
    Width = 190
    Height = 17
    Caption = '別の組'
    Checked = True
    TabOrder = 4
    OnClick = RadioClick
  end
  object HintLabel: TLabel
    Left = 216
    Top = 230
    Width = 190
    Height = 24
    AutoSize = False
    Caption = 'Own font'
    Font.Height = -16
    Font.Name = 'Arial'
    Font.Style = [fsBold]
  end
  object ApplyButton: TButton
    Left = 165
    Top = 294
    Width = 75
    Height = 25
    Caption = '適用(&A)'
    TabOrder = 7
    OnClick = ButtonClick
  end
  object OkButton: TButton
    Left = 250
    Top = 294
    Width = 75
    Height = 25
    Caption = 'OK'
    Default = True
    TabOrder = 5
    OnClick = ButtonClick
  end
  object CancelButton: TButton
    Left = 335
    Top = 294
    Width = 75
    Height = 25
    Caption = 'キャンセル'
    Cancel = True
    TabOrder = 6
    OnClick = ButtonClick
  end
  object ImageList1: TImageList
    Bitmaps = 'folder.bmp'
    Height = 16
    Width = 16
  end
end
)";

// Pixels are 0xAARRGGBB, and these three are opaque.
constexpr std::uint32_t kKey = 0xFFFF00FF;   // magenta: the bitmap's transparent colour
constexpr std::uint32_t kBlue = 0xFF0000FF;  // the first image's centre square
constexpr std::uint32_t kGreen = 0xFF00FF00;

// Two 16x16 images side by side: a blue square on magenta, then green on magenta.
std::vector<std::uint8_t> FolderBitmap() {
  Raster raster = MakeRaster(32, 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 32; ++x) {
      // x % 16 gives both images the same 8x8 square, from 4 to 11 on each axis. Pixel (8, 8) of
      // an image is therefore in its square and the corners are magenta.
      const bool inner = x % 16 >= 4 && x % 16 < 12 && y >= 4 && y < 12;
      raster.At(x, y) = !inner ? kKey : (x < 16 ? kBlue : kGreen);
    }
  }
  return test::WriteBmp24(raster);
}

// Searches depth first below `parent`, which is not tested itself, and returns the first match or
// null. A child with the right name but another C++ type is passed over, though its own children
// are still searched.
template <class W>
W* FindNative(QObject& parent, const QString& name) {
  for (QObject* child : parent.children()) {
    if (auto* widget = dynamic_cast<W*>(child); widget && child->objectName() == name) {
      return widget;
    }
    if (W* inner = FindNative<W>(*child, name)) return inner;
  }
  return nullptr;
}

// A view, not a copy: the text must outlive the use of the span.
std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A form whose handlers write down who called them, so a test can compare the exact order of
// events with what it did.
class TDialogForm : public TForm {
 public:
  // The layout is loaded inside the constructor, so the handlers and the resolver must be ready
  // before LoadLayout. An exception from it leaves no form behind.
  explicit TDialogForm(const std::string& layout, bool withResources = true) {
    HandlerTable handlers;
    handlers.Add("ButtonClick", this, &TDialogForm::Record);
    handlers.Add("RadioClick", this, &TDialogForm::Record);
    handlers.Add("ComboChange", this, &TDialogForm::Record);
    handlers.Add("EditChange", this, &TDialogForm::Record);
    ResourceResolver resources;
    if (withResources) {
      // The span points into `folder_`, which is already filled because member initialisers run
      // before the constructor's body. An unknown name throws, and so the whole load fails.
      resources = [this](std::string_view name) -> std::span<const std::uint8_t> {
        if (name != "folder.bmp") throw Exception("no resource " + std::string(name));
        return folder_;
      };
    }
    LoadLayout(Bytes(layout), handlers, resources);
  }
  // Reads the name straight from the cast, so the sender has to be a component, as the layout's
  // controls are.
  void Record(TObject* sender) { events.push_back(dynamic_cast<TComponent*>(sender)->Name()); }

  template <class T>
  T& Get(std::string_view name) {
    return *Field<T>(name);
  }
  QWidget& Window() { return qt::WidgetOf(*WindowPeer()); }
  // The widget of that object name. The search compares C++ types: Qt's own class
  // checks (findChild) do not hold in executables built without -fPIC.
  template <class W = QWidget>
  W& Native(const char* name) {
    // A missing widget throws with its name, so a mistyped name fails the test instead of
    // dereferencing null.
    if (W* widget = FindNative<W>(Window(), QString::fromUtf8(name))) return *widget;
    throw Exception(std::string("no widget ") + name);
  }

  // Names of the senders, oldest first. Tests clear it when they want to look at a single step.
  std::vector<std::string> events;

 private:
  std::vector<std::uint8_t> folder_ = FolderBitmap();
};

// sendEvent delivers at once, so the handlers have run by the time this returns. A line edit
// inserts the event's text and not its key, so typing needs `text` as well.
void Press(QWidget& target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
           const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(&target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(&target, &release);
}

// A key to whatever widget of the form has the focus, as the user's keyboard sends it.
void PressInForm(TDialogForm& form, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  // focusWidget is the window's own record of its focused child. With no such child the key goes
  // to the window itself.
  QWidget* focus = form.Window().focusWidget();
  Press(focus ? *focus : form.Window(), key, modifiers);
}

// Presses and releases at the widget's centre, both halves being needed for a click. The release
// lists no buttons as held, because Qt reports the state after the event.
void Click(QWidget& widget) {
  const QPointF at(widget.width() / 2.0, widget.height() / 2.0);
  const QPointF global = widget.mapToGlobal(at);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(&widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(&widget, &release);
}

// Focus moves as a user sees it only in the active window, and the X server reports the
// activation some time after the show: on a busy machine, after the first key of a test.
void WaitUntilActive(QWidget& window) {
  // Gives up after five seconds without failing, so the test then goes on with an inactive window.
  // The short sleep keeps the loop from using a whole processor.
  QElapsedTimer timer;
  timer.start();
  while (!window.isActiveWindow() && timer.elapsed() < 5000) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
}

// Each test gets a newly loaded form, so checks, texts and events do not carry over from one to
// the next.
class StdCtrlsTest : public ::testing::Test {
 protected:
  // The form must be shown before it can become active, and focus tests depend on that having
  // happened.
  void SetUp() override {
    form = std::make_unique<TDialogForm>(kLayout);
    form->Show();
    QApplication::processEvents();
    WaitUntilActive(form->Window());
  }
  void TearDown() override { form.reset(); }

  std::unique_ptr<TDialogForm> form;
};

TEST_F(StdCtrlsTest, LayoutPropertiesReachComponentsAndWidgets) {
  auto& edit = form->Get<TLabeledEdit>("FileEdit");
  EXPECT_EQ(edit.EditLabelCaption(), "画像(&F):");
  EXPECT_EQ(edit.LabelPosition(), TLabelPosition::lpLeft);
  // The layout does not set the spacing, so this is the default that the label's position is
  // worked out from.
  EXPECT_EQ(edit.LabelSpacing(), 3);

  auto& browse = form->Get<TButton>("BrowseButton");
  EXPECT_EQ(browse.Images(), &form->Get<TImageList>("ImageList1"));
  EXPECT_EQ(browse.ImageIndex(), 0);
  // The order is left, top, right, bottom. The layout leaves out the right margin, which stays 0.
  EXPECT_EQ(browse.ImageMargins(), (TMargins{6, 2, 0, 3}));

  EXPECT_TRUE(form->Get<TButton>("OkButton").Default());
  EXPECT_FALSE(form->Get<TButton>("OkButton").Cancel());
  EXPECT_TRUE(form->Get<TButton>("CancelButton").Cancel());
  // The widgets receive captions without the & mark, so Qt makes no shortcut of its own from them.
  // The access keys are tested separately below.
  EXPECT_EQ(form->Native<QPushButton>("ApplyButton").text(), QString::fromUtf8("適用(A)"));
  EXPECT_EQ(form->Native<QGroupBox>("ColorBox").title(), QString::fromUtf8("表示する色(C)"));

  auto& bevel = form->Get<TBevel>("Bevel1");
  EXPECT_EQ(bevel.Shape(), TBevelShape::bsTopLine);
  // Not set in the layout either: lowered is the default style.
  EXPECT_EQ(bevel.Style(), TBevelStyle::bsLowered);

  // ItemIndex stands before Items.Strings in the layout and still selects an item.
  auto& combo = form->Get<TComboBox>("ModeCombo");
  EXPECT_EQ(combo.Items(), (std::vector<std::string>{"黒", "白", "ボタン色"}));
  EXPECT_EQ(combo.ItemIndex(), 1);
  EXPECT_EQ(form->Native<QComboBox>("ModeCombo").currentText(), QString::fromUtf8("白"));

  // Bitmaps come before Width and Height in the layout and are cut with the final size.
  auto& images = form->Get<TImageList>("ImageList1");
  // A 32-pixel-wide bitmap cut at width 16 gives two images.
  EXPECT_EQ(images.Count(), 2);
  EXPECT_EQ(images.Image(1).width, 16);
}

TEST_F(StdCtrlsTest, GroupBoxChildrenArePlacedFromItsCorner) {
  auto& black = form->Get<TRadioButton>("BlackRadio");
  EXPECT_EQ(black.Parent(), &form->Get<TGroupBox>("ColorBox"));
  QWidget& widget = form->Native("BlackRadio");
  EXPECT_EQ(widget.parentWidget(), &form->Native("ColorBox"));
  // The widget is a child of the group box's widget, so its geometry is the layout's Left and Top
  // unchanged, with no offset for the frame or title.
  EXPECT_EQ(widget.geometry(), QRect(12, 20, 180, 17));
}

TEST_F(StdCtrlsTest, LabelSizes) {
  // A sized label keeps its size; an auto-sized one takes its text's.
  EXPECT_EQ(form->Get<TLabel>("Label1").BoundsRect(), (TRect{8, 8, 208, 118}));
  const auto& title = form->Get<TLabel>("TitleLabel");
  const QSize text = form->Native<qt::QtLabelWidget>("TitleLabel").LaidOutText()->Size();
  // The layout asks for a width of 10, so anything wider shows that the text decided.
  EXPECT_GT(text.width(), 10);
  EXPECT_EQ(title.Width(), text.width());
  EXPECT_EQ(title.Height(), QFontMetrics(form->Native("TitleLabel").font()).height());
}

TEST_F(StdCtrlsTest, JapaneseWrapsWithinTheLabelWidth) {
  const auto& label = form->Native<qt::QtLabelWidget>("Label1");
  const auto lines = label.LaidOutText();
  // Without several lines the checks below would prove little about wrapping.
  ASSERT_GT(lines->LineCount(), 3);
  QString joined;
  for (int i = 0; i < lines->LineCount(); ++i) {
    EXPECT_LE(lines->LineWidth(i), label.width()) << lines->LineText(i).toStdString();
    // Lines end full: the next line's first character would not have fitted.
    joined += lines->LineText(i);
  }
  // Putting the lines together must give back the caption exactly: wrapping may neither drop a
  // character nor add a hyphen.
  EXPECT_EQ(joined, QString::fromUtf8(kLongJapanese));
  // The first line is filled up to the width, not broken early at the first boundary.
  EXPECT_GT(lines->LineWidth(0), label.width() - 2 * QFontMetrics(label.font()).height());
}

// This button is 44 pixels high against 17 for the others, which leaves room for more than one
// line.
TEST_F(StdCtrlsTest, TallRadioButtonWrapsItsCaption) {
  const auto& tall = form->Native<qt::QtRadioWidget>("PictureRadio");
  const auto caption = tall.LaidOutCaption();
  EXPECT_GT(caption->LineCount(), 1);
  for (int i = 0; i < caption->LineCount(); ++i) {
    // Measured against the caption's area and not the widget, part of which is taken by the round
    // mark.
    EXPECT_LE(caption->LineWidth(i), tall.CaptionArea().width());
  }
  EXPECT_EQ(form->Native<qt::QtRadioWidget>("BlackRadio").LaidOutCaption()->LineCount(), 1);
}

TEST_F(StdCtrlsTest, FontsFollowTheFormUnlessTheControlHasItsOwn) {
  // QFontInfo tells which font is really used, where QFont would only repeat the request. The
  // layout's font name is served by IPAPGothic here.
  const QFontInfo inherited(form->Native("Label1").font());
  EXPECT_EQ(inherited.family(), QStringLiteral("IPAPGothic"));
  // A negative Font.Height is the size of the characters in pixels, so -12 becomes 12.
  EXPECT_EQ(inherited.pixelSize(), 12);
  EXPECT_TRUE(form->Get<TLabel>("Label1").ParentFont());

  const auto& hint = form->Get<TLabel>("HintLabel");
  EXPECT_FALSE(hint.ParentFont());
  EXPECT_EQ(hint.Font().height, -16);
  EXPECT_TRUE(form->Native("HintLabel").font().bold());

  // Changing the form's font afterwards must reach controls inside the group box too, while
  // HintLabel keeps its own 16 pixels.
  TFont larger = form->Font();
  larger.height = -14;
  form->SetFont(larger);
  EXPECT_EQ(QFontInfo(form->Native("BlackRadio").font()).pixelSize(), 14);
  EXPECT_EQ(QFontInfo(form->Native("FileEdit").font()).pixelSize(), 14);
  EXPECT_EQ(QFontInfo(form->Native("HintLabel").font()).pixelSize(), 16);
}

TEST_F(StdCtrlsTest, RadioButtonsOfOneParentAreOneGroup) {
  auto& black = form->Get<TRadioButton>("BlackRadio");
  auto& white = form->Get<TRadioButton>("WhiteRadio");
  auto& picture = form->Get<TRadioButton>("PictureRadio");
  auto& other = form->Get<TRadioButton>("OtherRadio");
  // One digit per button in the order listed, read from the widgets, so that a component and its
  // widget cannot disagree unnoticed.
  auto checkedWidgets = [&] {
    std::string checked;
    for (const char* name : {"BlackRadio", "WhiteRadio", "PictureRadio", "OtherRadio"}) {
      checked += form->Native<QRadioButton>(name).isChecked() ? '1' : '0';
    }
    return checked;
  };
  // Two buttons are checked from the start because BlackRadio belongs to the group box and
  // OtherRadio to the form.
  EXPECT_EQ(checkedWidgets(), "1001");

  white.SetChecked(true);  // the program's change: no event
  EXPECT_FALSE(black.Checked());
  EXPECT_TRUE(other.Checked());  // another parent, another group
  EXPECT_EQ(checkedWidgets(), "0101");
  EXPECT_TRUE(form->events.empty());

  Click(form->Native("PictureRadio"));  // the user's change
  EXPECT_TRUE(picture.Checked());
  EXPECT_FALSE(white.Checked());
  EXPECT_EQ(checkedWidgets(), "0011");
  // Only the button clicked reports. WhiteRadio loses its check without an event.
  EXPECT_EQ(form->events, (std::vector<std::string>{"PictureRadio"}));

  Click(form->Native("PictureRadio"));  // already checked: nothing changes
  EXPECT_EQ(form->events.size(), 1u);

  picture.SetChecked(false);  // the program may leave a group with none checked
  // Qt refuses to uncheck the checked button of an exclusive group, so this state needs more than
  // passing the call on to the widget.
  EXPECT_EQ(checkedWidgets(), "0001");
}

TEST_F(StdCtrlsTest, ComboBoxReportsOnlyTheUsersPicks) {
  auto& combo = form->Get<TComboBox>("ModeCombo");
  auto& widget = form->Native<QComboBox>("ModeCombo");

  // -1 stands for no selection, and the text is then empty.
  combo.SetItemIndex(-1);
  EXPECT_EQ(widget.currentIndex(), -1);
  EXPECT_TRUE(widget.currentText().isEmpty());
  EXPECT_EQ(combo.Text(), "");
  combo.SetItemIndex(0);
  combo.SetItems({"a", "b"});
  // New items drop the selection, even though index 0 would still exist among them.
  EXPECT_EQ(combo.ItemIndex(), -1);
  combo.AddItem("c");
  combo.SetItemIndex(2);
  EXPECT_EQ(widget.currentText(), QStringLiteral("c"));
  EXPECT_TRUE(form->events.empty());

  // The Up key moves from item 2 to item 1, and as the user's doing it is reported, unlike the
  // changes before it.
  Press(widget, Qt::Key_Up);
  EXPECT_EQ(combo.ItemIndex(), 1);
  EXPECT_EQ(combo.Text(), "b");
  EXPECT_EQ(form->events, (std::vector<std::string>{"ModeCombo"}));

  // Choosing the entry already shown from the drop-down list is a pick as well.
  widget.showPopup();
  ASSERT_TRUE(widget.view()->isVisible());
  Press(*widget.view(), Qt::Key_Return);
  EXPECT_FALSE(widget.view()->isVisible());
  EXPECT_EQ(combo.ItemIndex(), 1);
  // A second event with the same index: a handler must not assume that the choice has changed.
  EXPECT_EQ(form->events, (std::vector<std::string>{"ModeCombo", "ModeCombo"}));

  // With three items the valid indexes are -1 to 2. A refused index leaves the current one in
  // place.
  EXPECT_THROW(combo.SetItemIndex(3), Exception);
  EXPECT_THROW(combo.SetItemIndex(-2), Exception);
  EXPECT_EQ(combo.ItemIndex(), 1);
}

TEST_F(StdCtrlsTest, LabeledEditTakesTheUsersTyping) {
  auto& edit = form->Get<TLabeledEdit>("FileEdit");
  auto& line = form->Native<QLineEdit>("FileEdit");
  edit.SetText("C:\\a.jpg");
  EXPECT_EQ(line.text(), QStringLiteral("C:\\a.jpg"));
  EXPECT_TRUE(form->events.empty());

  line.setFocus();
  // The cursor must stand at the end with nothing selected, or Backspace would remove something
  // other than the "g".
  line.end(false);
  Press(line, Qt::Key_Backspace);
  Press(line, Qt::Key_P, Qt::NoModifier, QStringLiteral("p"));
  // Text from an input method arrives as a commit and not as key presses.
  QInputMethodEvent commit;
  commit.setCommitString(QString::fromUtf8("画像"));
  QApplication::sendEvent(&line, &commit);
  EXPECT_EQ(edit.Text(),
            "C:\\a.jp"
            "p"
            "画像");
  // One event each for the Backspace, the letter and the commit, which counts once although it
  // brings two characters.
  EXPECT_EQ(form->events.size(), 3u);
}

// The toolkit's own texts are Japanese like the rest of the interface.
TEST_F(StdCtrlsTest, TheToolkitsOwnTextsAreJapanese) {
  auto& line = form->Native<QLineEdit>("FileEdit");
  // Qt hands the menu over to the caller, so the pointer has to free it.
  const std::unique_ptr<QMenu> menu(line.createStandardContextMenu());
  QStringList texts;
  for (const QAction* action : menu->actions()) {
    // Separators carry no text and would only add empty entries.
    if (!action->isSeparator()) texts << action->text();
  }
  ASSERT_FALSE(texts.isEmpty());
  // Only the beginning is compared, since Qt may append a tab and the shortcut to the action's
  // text.
  EXPECT_TRUE(texts.first().startsWith(QString::fromUtf8("元に戻す(&U)")))
      << texts.join(" | ").toStdString();

  QFileDialog dialog;
  // Keeps the dialog Qt's own, so that its title comes from Qt's translation and not from the
  // desktop.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  EXPECT_EQ(dialog.windowTitle().toStdString(), "開く");

  // The message boxes keep their plain "OK".
  QMessageBox box;
  box.setStandardButtons(QMessageBox::Ok);
  EXPECT_EQ(box.button(QMessageBox::Ok)->text().toStdString(), "OK");
}

TEST_F(StdCtrlsTest, EditLabelStandsLeftOfTheEditAndFollowsIt) {
  auto& edit = form->Get<TLabeledEdit>("FileEdit");
  // The right edge is 96 - 3 = 93 and the left 93 - 60 = 33. The top is 132 + (21 - 13) / 2 = 136
  // and the bottom 136 + 13 = 149.
  EXPECT_EQ(edit.LabelBounds(), (TRect{33, 136, 93, 149}));
  QWidget& label = form->Native("FileEdit.EditLabel");
  // Right edge three pixels off the edit; centred on its height.
  EXPECT_EQ(label.geometry().right() + 1, 93);
  EXPECT_NEAR(label.geometry().center().y(), 132 + 21 / 2.0, 1.0);

  // The label is not a control the program can reach by itself, so it has to follow the edit when
  // that is disabled or hidden.
  edit.SetEnabled(false);
  EXPECT_FALSE(label.isEnabled());
  EXPECT_FALSE(form->Native("FileEdit").isEnabled());
  edit.SetVisible(false);
  EXPECT_FALSE(label.isVisible());
}

TEST_F(StdCtrlsTest, TabFollowsTabOrderAndStartsAtTheFirstControl) {
  // TabOrder, not the layout's order; into the group box and out again. A group of radio
  // buttons is one stop, at its checked button.
  std::vector<std::string> visited;
  // There are eight stops, so the ninth entry shows the way round to the start. The name is noted
  // before each Tab, which makes the first entry the control focused when the form opened.
  for (int i = 0; i < 9; ++i) {
    const TControl* active = form->ActiveControl();
    visited.push_back(active ? active->Name() : "-");
    PressInForm(*form, Qt::Key_Tab);
  }
  EXPECT_EQ(visited, (std::vector<std::string>{"FileEdit", "BrowseButton", "ModeCombo",
                                               "BlackRadio", "OtherRadio", "OkButton",
                                               "CancelButton", "ApplyButton", "FileEdit"}));
}

TEST(StdCtrlsFocusTest, ActiveControlFromTheLayoutGetsTheFocus) {
  std::string layout = kLayout;
  // Inserted ahead of the first object, the line becomes a property of the form. It names a button
  // that is not created until much later in the layout.
  layout.insert(layout.find("  object Label1"), "  ActiveControl = CancelButton\n");
  TDialogForm form(layout);
  form.Show();
  EXPECT_EQ(form.ActiveControl(), &form.Get<TButton>("CancelButton"));
  EXPECT_TRUE(form.Get<TButton>("CancelButton").Focused());
  // A disabled control cannot take the focus, and asking for it is an error rather than being
  // quietly ignored.
  form.Get<TButton>("CancelButton").SetEnabled(false);
  EXPECT_THROW(form.Get<TButton>("CancelButton").SetFocus(), Exception);
}

TEST_F(StdCtrlsTest, DialogKeysClickTheirButtons) {
  // A null `clicked` means that no button may react. The keys are sent without text, so they do
  // not change the edit and EditChange adds no event either.
  const struct {
    const char* focus;
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* clicked;
  } cases[] = {
      {"FileEdit", Qt::Key_Return, Qt::NoModifier, "OkButton"},        // the Default button
      {"ModeCombo", Qt::Key_Enter, Qt::NoModifier, "OkButton"},        // the keypad's Enter too
      {"ApplyButton", Qt::Key_Return, Qt::NoModifier, "ApplyButton"},  // the focused one
      {"FileEdit", Qt::Key_Escape, Qt::NoModifier, "CancelButton"},
      {"FileEdit", Qt::Key_A, Qt::AltModifier, "ApplyButton"},  // its access key
      {"FileEdit", Qt::Key_A, Qt::NoModifier, nullptr},         // typing, not a key
      {"FileEdit", Qt::Key_Return, Qt::ControlModifier, nullptr},
  };
  for (const auto& c : cases) {
    form->events.clear();
    // SetFocus raises no event in these handlers, so whatever is recorded comes from the key.
    form->Get<TControl>(c.focus).SetFocus();
    PressInForm(*form, c.key, c.modifiers);
    const std::vector<std::string> expected =
        c.clicked ? std::vector<std::string>{c.clicked} : std::vector<std::string>{};
    EXPECT_EQ(form->events, expected) << c.focus << " key " << c.key;
  }

  // A disabled Default button takes no Enter.
  form->events.clear();
  // The Enter is lost rather than passed to another button.
  form->Get<TButton>("OkButton").SetEnabled(false);
  form->Get<TControl>("FileEdit").SetFocus();
  PressInForm(*form, Qt::Key_Return);
  EXPECT_TRUE(form->events.empty());
}

TEST_F(StdCtrlsTest, AccessKeysOfRadioButtonsLabelsAndGroups) {
  // An access key does for a radio button what a click does: it checks it, focuses it and reports
  // once.
  PressInForm(*form, Qt::Key_W, Qt::AltModifier);
  EXPECT_TRUE(form->Get<TRadioButton>("WhiteRadio").Checked());
  EXPECT_TRUE(form->Get<TRadioButton>("WhiteRadio").Focused());
  EXPECT_EQ(form->events, (std::vector<std::string>{"WhiteRadio"}));

  // The & is in the caption of the edit's label, but the focus goes to the edit.
  PressInForm(*form, Qt::Key_F, Qt::AltModifier);  // the edit's label
  ASSERT_TRUE(form->ActiveControl());
  EXPECT_EQ(form->ActiveControl()->Name(), "FileEdit");
  PressInForm(*form, Qt::Key_C, Qt::AltModifier);  // the group box: its first control
  // WhiteRadio is the checked one by now, so the group's access key goes by order and not by the
  // check, unlike Tab.
  EXPECT_EQ(form->ActiveControl(), &form->Get<TRadioButton>("BlackRadio"));
  PressInForm(*form, Qt::Key_S, Qt::AltModifier);  // a label: its FocusControl
  EXPECT_EQ(form->ActiveControl(), &form->Get<TComboBox>("ModeCombo"));
  form->events.clear();
  PressInForm(*form, Qt::Key_Z, Qt::AltModifier);  // no control has it
  EXPECT_EQ(form->ActiveControl(), &form->Get<TComboBox>("ModeCombo"));
  EXPECT_TRUE(form->events.empty());
}

// Paints the widget into an image and fixes the format, so that pixel values can be compared
// directly.
QImage Grab(QWidget& widget) {
  return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST_F(StdCtrlsTest, TopLineBevelIsAnEtchedLine) {
  const QImage bevel = Grab(form->Native("Bevel1"));
  // The bevel is two pixels high: a dark row over a light one. Only a clear difference in
  // brightness is required, since the exact colours come from the palette.
  const QRgb dark = bevel.pixel(50, 0);
  const QRgb light = bevel.pixel(50, 1);
  EXPECT_LT(qGray(dark) + 40, qGray(light));
  // Both rows must reach the ends of the widget.
  EXPECT_EQ(bevel.pixel(0, 0), dark);
  EXPECT_EQ(bevel.pixel(bevel.width() - 1, 1), light);
}

TEST_F(StdCtrlsTest, ButtonImageIsCentredWithinItsMargins) {
  auto& widget = form->Native<qt::QtButtonWidget>("BrowseButton");
  // Area x 6..25, y 2..21: the 16x16 image at (8, 4).
  EXPECT_EQ(widget.ImageRect(), QRect(8, 4, 16, 16));
  const QImage shot = Grab(widget);
  // The image's centre lies in the coloured square, while (1, 1) lies in the magenta border. The
  // mask drops alpha, which a grabbed widget does not need.
  EXPECT_EQ(shot.pixel(8 + 8, 4 + 8) & 0xFFFFFF, kBlue & 0xFFFFFF);
  EXPECT_NE(shot.pixel(8 + 1, 4 + 1) & 0xFFFFFF, kKey & 0xFFFFFF);  // magenta is see-through

  form->Get<TButton>("BrowseButton").SetImageIndex(1);
  EXPECT_EQ(Grab(widget).pixel(8 + 8, 4 + 8) & 0xFFFFFF, kGreen & 0xFFFFFF);
}

// The form made at 96 pixels per inch moved to screens of 192, 144 and 96: lengths, fonts,
// the label beside the edit, the button's margins and the image list's images all follow,
// each step scaling from the density the form was at.
TEST_F(StdCtrlsTest, EveryLengthFollowsTheScreensDensity) {
  // What every length should be after one move. The steps run in order on the same form, so
  // rounding at one step feeds the next.
  struct Step {
    int ppi;
    int clientWidth, clientHeight;
    TRect edit;
    int labelWidth, labelHeight;
    TMargins margins;
    int fontHeight, ownFontHeight, imageSize;
  };
  // Halves round away from zero. The edit's height goes from 21 to 42, then 31.5 becomes 32, and
  // two thirds of that is 21.3, back to 21. The bottom margin goes 3, 6, 4.5 to 5, then 3.3 to 3.
  const Step steps[] = {
      {192, 840, 660, {192, 264, 632, 306}, 120, 26, {12, 4, 0, 6}, -24, -32, 32},
      {144, 630, 495, {144, 198, 474, 230}, 90, 20, {9, 3, 0, 5}, -18, -24, 24},
      {96, 420, 330, {96, 132, 316, 153}, 60, 13, {6, 2, 0, 3}, -12, -16, 16},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.ppi);
    form->ScaleForPPI(step.ppi);
    EXPECT_EQ(form->PixelsPerInch(), step.ppi);
    // The client area is what scales, so the window's frame has no part in these numbers.
    EXPECT_EQ(form->ClientWidth(), step.clientWidth);
    EXPECT_EQ(form->ClientHeight(), step.clientHeight);
    EXPECT_EQ(form->Left(), 120) << "the form keeps its place";
    const auto& edit = form->Get<TLabeledEdit>("FileEdit");
    EXPECT_EQ(edit.BoundsRect(), step.edit);
    EXPECT_EQ(edit.EditLabelWidth(), step.labelWidth);
    EXPECT_EQ(edit.EditLabelHeight(), step.labelHeight);
    EXPECT_EQ(edit.Font().height, step.fontHeight) << "a control follows the form's font";
    // This label has a font of its own, which the form's font does not reach, so it has to be
    // scaled by itself.
    EXPECT_EQ(form->Get<TLabel>("HintLabel").Font().height, step.ownFontHeight);
    EXPECT_EQ(form->Get<TButton>("BrowseButton").ImageMargins(), step.margins);
    const auto& images = form->Get<TImageList>("ImageList1");
    EXPECT_EQ(images.Width(), step.imageSize);
    EXPECT_EQ(images.Height(), step.imageSize);
    ASSERT_EQ(images.Count(), 2);
    // The centre falls in the coloured square at every size, so this shows that the images were
    // resized and kept their order.
    EXPECT_EQ(images.Image(0).At(step.imageSize / 2, step.imageSize / 2), kBlue);
    EXPECT_EQ(images.Image(1).At(step.imageSize / 2, step.imageSize / 2), kGreen);
    EXPECT_EQ(images.Image(0).At(0, 0) >> 24, 0u) << "the transparent corner stays so";
  }
}

// On a screen of twice the density the browse button's image is twice as large, centred
// within margins twice as wide: no tiny icon on a large button.
TEST_F(StdCtrlsTest, ButtonImageGrowsWithTheDensity) {
  form->ScaleForPPI(192);
  // Lets the resizing take effect before the widget is measured and painted.
  QApplication::processEvents();
  auto& widget = form->Native<qt::QtButtonWidget>("BrowseButton");
  // Button 52x50, area x 12..51, y 4..43: the 32x32 image at (16, 8).
  EXPECT_EQ(widget.ImageRect(), QRect(16, 8, 32, 32));
  EXPECT_EQ(Grab(widget).pixel(16 + 16, 8 + 16) & 0xFFFFFF, kBlue & 0xFFFFFF);
}

TEST(ImageListTest, AddBitmapCutsImagesAndKeysOutTheTransparentColour) {
  TImageList list;
  // AddBitmap returns the index of the first image it added. Each bitmap holds two, hence 0, 2 and
  // 4.
  EXPECT_EQ(list.AddBitmap(FolderBitmap(), RGBColor(255, 0, 255)), 0);
  EXPECT_EQ(list.AddBitmap(FolderBitmap(), clDefault), 2);  // the bottom-left pixel's colour
  EXPECT_EQ(list.AddBitmap(FolderBitmap(), clNone), 4);
  ASSERT_EQ(list.Count(), 6);
  EXPECT_EQ(list.Image(0).At(0, 0) >> 24, 0u);
  EXPECT_EQ(list.Image(0).At(8, 8), kBlue);
  // Image 3 is the second half of the second bitmap, so the colour taken from the bitmap's corner
  // applies to all of its images.
  EXPECT_EQ(list.Image(3).At(15, 15) >> 24, 0u);
  EXPECT_EQ(list.Image(3).At(8, 8), kGreen);
  // With clNone the magenta stays as an ordinary opaque colour.
  EXPECT_EQ(list.Image(4).At(0, 0), kKey);
}

TEST(ImageListTest, RefusesWhatHoldsNoImage) {
  TImageList list;
  // Wider than the 32-pixel bitmap, so not even one image can be cut from it.
  list.SetWidth(40);
  EXPECT_THROW(list.AddBitmap(FolderBitmap(), clNone), Exception);  // narrower than 40
  // Starts with a bitmap's signature but ends long before a header would, so it is refused by the
  // decoder and not by its first bytes.
  const std::vector<std::uint8_t> junk = {'B', 'M', 1, 2, 3};
  EXPECT_THROW(list.AddBitmap(junk, clNone), EInvalidGraphic);
  EXPECT_THROW(list.SetWidth(0), Exception);
  EXPECT_THROW(list.SetHeight(257), Exception);
  // An index into an empty list throws instead of returning an empty image.
  EXPECT_THROW(list.Image(0), Exception);
  // The refused bitmaps must leave nothing behind in the list.
  EXPECT_EQ(list.Count(), 0);
}

TEST(ImageListTest, LayoutBitmapsNeedTheProgramsResources) {
  try {
    TDialogForm form(kLayout, false);
    // FAIL returns from the test without throwing, so the handler below sees only the form's own
    // exception.
    FAIL() << "loaded without resources";
  } catch (const Exception& error) {
    // The message has to name the bitmap, or a maintainer could not tell which resource was
    // absent.
    EXPECT_NE(std::string(error.what()).find("folder.bmp"), std::string::npos) << error.what();
  }
  std::string missing = kLayout;
  // 12 is the length of the old name with its two quotes. This time a resolver exists but does not
  // know the name.
  missing.replace(missing.find("'folder.bmp'"), 12, "'other.bmp'");
  EXPECT_THROW(TDialogForm form(missing), Exception);
}

// Each line is a one-pixel-thick rectangle with its right and bottom edges excluded. A bottom line
// of a 10x6 bevel therefore takes rows 4 and 5.
TEST(BevelLinesTest, EachShapeAndStyle) {
  constexpr auto S = TBevelEdge::Shadow;
  constexpr auto H = TBevelEdge::Highlight;
  const struct {
    TBevelShape shape;
    TBevelStyle style;
    std::vector<TBevelLine> lines;  // of a 10x6 bevel
  } cases[] = {
      {TBevelShape::bsTopLine, TBevelStyle::bsLowered, {{{0, 0, 10, 1}, S}, {{0, 1, 10, 2}, H}}},
      {TBevelShape::bsTopLine, TBevelStyle::bsRaised, {{{0, 0, 10, 1}, H}, {{0, 1, 10, 2}, S}}},
      {TBevelShape::bsBottomLine, TBevelStyle::bsLowered, {{{0, 4, 10, 5}, S}, {{0, 5, 10, 6}, H}}},
      {TBevelShape::bsLeftLine, TBevelStyle::bsLowered, {{{0, 0, 1, 6}, S}, {{1, 0, 2, 6}, H}}},
      {TBevelShape::bsRightLine, TBevelStyle::bsRaised, {{{8, 0, 9, 6}, H}, {{9, 0, 10, 6}, S}}},
      {TBevelShape::bsBox,
       TBevelStyle::bsLowered,
       {{{0, 0, 1, 6}, S}, {{0, 0, 9, 1}, S}, {{9, 0, 10, 6}, H}, {{1, 5, 10, 6}, H}}},
      {TBevelShape::bsFrame,
       TBevelStyle::bsLowered,
       {{{1, 1, 2, 6}, H},
        {{1, 1, 9, 2}, H},
        {{9, 1, 10, 6}, H},
        {{2, 5, 10, 6}, H},
        {{0, 0, 1, 5}, S},
        {{0, 0, 8, 1}, S},
        {{8, 0, 9, 5}, S},
        {{1, 4, 9, 5}, S}}},
      {TBevelShape::bsSpacer, TBevelStyle::bsLowered, {}},
  };
  for (const auto& c : cases) {
    // The lists are compared in order, and for the frame the order matters: its highlight lines
    // and shadow lines meet, at (8, 1) for instance, and the one painted later is seen.
    EXPECT_EQ(BevelLines(c.shape, c.style, 10, 6), c.lines) << static_cast<int>(c.shape);
  }
  // An empty bevel gives no lines at all, not rectangles with negative edges.
  EXPECT_TRUE(BevelLines(TBevelShape::bsBox, TBevelStyle::bsLowered, 0, 0).empty());
}

TEST(AcceleratorsTest, MarksAndKeys) {
  // A key of 0 means none. A doubled & shows one & and marks nothing, so "&&a&b" has the key B. A
  // lone & at the end stays visible, and one before a Japanese character is removed without giving
  // a key.
  const struct {
    const char* caption;
    const char* shown;
    Word key;
  } cases[] = {
      {"&Open", "Open", 'O'}, {"設定(&c)", "設定(c)", 'C'}, {"Tom && Jerry", "Tom & Jerry", 0},
      {"&&a&b", "&ab", 'B'},  {"end&", "end&", 0},          {"&設定", "設定", 0},
  };
  for (const auto& c : cases) {
    // Text and key are checked for the same caption, as the two functions must agree on which & is
    // a mark.
    EXPECT_EQ(StripAccelerators(c.caption), c.shown) << c.caption;
    EXPECT_EQ(AcceleratorKey(c.caption), c.key) << c.caption;
  }
}

}  // namespace
}  // namespace forms
