// The picture-open dialog on Windows: the system's file-open dialog with a preview pane,
// drawn by our own decoders, beside the file list.
#include <algorithm>
#include <array>
#include <exception>
#include <string_view>
#include <vector>

#include "forms/Exceptions.h"
#include "forms/components/Backend.h"
#include "forms/graphics/Picture.h"
#include "forms/win32/Win32Backend.h"
#include "forms/win32/Win32Canvas.h"
#include "forms/win32/Win32Form.h"
#include "forms/win32/Win32MessageLoop.h"

// clang-format off
#include <dlgs.h>  // after the system headers it needs
// clang-format on

namespace forms {
namespace win32 {
namespace {

constexpr WORD kPreviewId = 0x500;
constexpr WORD kSizeTextId = 0x501;
constexpr int kPathCapacity = 32768;

// A dialog template written into memory: the standard controls' place (stc32) and, right of
// it, the preview area and the line that gives the picture's size.
class PreviewTemplate {
 public:
  PreviewTemplate() {
    // DLGTEMPLATE: style, extended style, item count, x, y, cx, cy; no menu, class, title;
    // the font.
    PutLong(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | DS_3DLOOK | DS_CONTROL | DS_SETFONT);
    PutLong(0);
    words_.push_back(3);
    for (WORD value : {0, 0, 300, 130}) words_.push_back(value);
    for (int i = 0; i < 3; ++i) words_.push_back(0);
    // The standard part's own font: its dialog units and ours then measure alike at every
    // pixel density (the system font's grow otherwise, and the preview with them).
    words_.push_back(8);
    for (const wchar_t c : std::wstring_view(L"MS Shell Dlg")) words_.push_back(c);
    words_.push_back(0);
    AddItem(stc32, WS_CHILD, {0, 0, 190, 120});
    AddItem(kPreviewId, WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, {194, 14, 100, 100});
    AddItem(kSizeTextId, WS_CHILD | WS_VISIBLE | SS_CENTER | SS_NOPREFIX, {194, 116, 100, 10});
  }

  HINSTANCE Handle() const {
    // With OFN_ENABLETEMPLATEHANDLE the "instance" is the template in memory.
    return reinterpret_cast<HINSTANCE>(const_cast<WORD*>(words_.data()));
  }

 private:
  void PutLong(DWORD value) {
    words_.push_back(LOWORD(value));
    words_.push_back(HIWORD(value));
  }

  // DLGITEMTEMPLATE on a DWORD boundary: style, extended style, x, y, cx, cy, id, the static
  // class by its atom, no text, no creation data.
  void AddItem(WORD id, DWORD style, std::array<WORD, 4> box) {
    if (words_.size() % 2) words_.push_back(0);
    PutLong(style);
    PutLong(0);
    for (WORD value : box) words_.push_back(value);
    words_.push_back(id);
    words_.push_back(0xFFFF);
    words_.push_back(0x0082);  // STATIC
    words_.push_back(0);
    words_.push_back(0);
  }

  std::vector<WORD> words_;
};

// The selected picture scaled into the preview area, and its size in pixels.
class PicturePreview {
 public:
  void Show(HWND child, const std::wstring& path) {
    image_ = {};
    imageSize_ = {};
    std::wstring sizeText;
    TPicture picture;
    try {
      picture.LoadFromFile(FromWide(path));
      Render(*picture.Graphic(), PreviewSide(child));
      sizeText = L"(" + std::to_wstring(picture.Width()) + L" x " +
                 std::to_wstring(picture.Height()) + L")";
    } catch (const std::exception&) {
      // A file that is no readable picture shows no preview.
      image_ = {};
    }
    ::SetDlgItemTextW(child, kSizeTextId, sizeText.c_str());
    ::InvalidateRect(::GetDlgItem(child, kPreviewId), nullptr, TRUE);
  }

  void Draw(const DRAWITEMSTRUCT& item) const {
    const RECT& area = item.rcItem;
    ::FillRect(item.hDC, &area, ::GetSysColorBrush(COLOR_BTNFACE));
    ::DrawEdge(item.hDC, const_cast<RECT*>(&area), EDGE_SUNKEN, BF_RECT);
    if (!image_.bitmap) return;
    const HDC memory = ::CreateCompatibleDC(item.hDC);
    const HGDIOBJ old = ::SelectObject(memory, image_.bitmap.get());
    const int left = area.left + (area.right - area.left - imageSize_.cx) / 2;
    const int top = area.top + (area.bottom - area.top - imageSize_.cy) / 2;
    ::BitBlt(item.hDC, left, top, imageSize_.cx, imageSize_.cy, memory, 0, 0, SRCCOPY);
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
  }

 private:
  static int PreviewSide(HWND child) {
    RECT area{};
    ::GetClientRect(::GetDlgItem(child, kPreviewId), &area);
    return std::max<int>(std::min(area.right, area.bottom) - 4, 1);
  }

  // Scaled to fit, proportions kept, drawn over the dialog's colour.
  void Render(const TGraphic& graphic, int side) {
    if (graphic.Empty()) return;
    const double scale = std::min({1.0, static_cast<double>(side) / graphic.Width(),
                                   static_cast<double>(side) / graphic.Height()});
    imageSize_ = {std::max(1, static_cast<int>(graphic.Width() * scale)),
                  std::max(1, static_cast<int>(graphic.Height() * scale))};
    image_ = CreateDibSection(imageSize_.cx, imageSize_.cy);
    const HDC memory = ::CreateCompatibleDC(nullptr);
    const HGDIOBJ old = ::SelectObject(memory, image_.bitmap.get());
    {
      Win32Canvas canvas(memory);
      canvas.FillRect({0, 0, imageSize_.cx, imageSize_.cy}, clBtnFace);
      graphic.Draw(canvas, {0, 0, imageSize_.cx, imageSize_.cy});
    }
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
  }

  DibSection image_;
  SIZE imageSize_{};
};

void ShowSelection(HWND child, PicturePreview& preview) {
  std::wstring path(kPathCapacity, L'\0');
  const LRESULT length = ::SendMessageW(::GetParent(child), CDM_GETFILEPATH, kPathCapacity,
                                        reinterpret_cast<LPARAM>(path.data()));
  if (length <= 1) return;
  path.resize(static_cast<std::size_t>(length - 1));
  if (::GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY) return;
  preview.Show(child, path);
}

// The dialog opens with the focus in its file name field, where a path can be typed at once:
// the system's dialog does so itself, but Wine's sometimes leaves it on the file type list.
// The field is a combo box (cmb13) in today's template and an edit box (edt1) in older ones.
void FocusFileNameField(HWND dialog) {
  HWND field = ::GetDlgItem(dialog, cmb13);
  if (!field || !::IsWindowVisible(field)) field = ::GetDlgItem(dialog, edt1);
  if (field) ::SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(field), TRUE);
}

UINT_PTR HandleHookMessage(HWND child, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    const auto* dialog = reinterpret_cast<const OPENFILENAMEW*>(lParam);
    ::SetWindowLongPtrW(child, DWLP_USER, static_cast<LONG_PTR>(dialog->lCustData));
    // FALSE leaves the focus where the file dialog puts it, in the file name field: with TRUE
    // the dialog manager moves it on from our preview pane (Wine's lands on the file type).
    return FALSE;
  }
  auto* preview = reinterpret_cast<PicturePreview*>(::GetWindowLongPtrW(child, DWLP_USER));
  if (!preview) return FALSE;
  if (message == WM_NOTIFY) {
    const auto* notify = reinterpret_cast<const OFNOTIFYW*>(lParam);
    if (notify->hdr.code == CDN_INITDONE) FocusFileNameField(::GetParent(child));
    if (notify->hdr.code == CDN_SELCHANGE || notify->hdr.code == CDN_INITDONE) {
      ShowSelection(child, *preview);
    }
    return FALSE;
  }
  if (message == WM_DRAWITEM) {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (item->CtlID != kPreviewId) return FALSE;
    preview->Draw(*item);
    return TRUE;
  }
  return FALSE;
}

UINT_PTR CALLBACK PreviewHook(HWND child, UINT message, WPARAM wParam, LPARAM lParam) {
  try {
    return HandleHookMessage(child, message, wParam, lParam);
  } catch (...) {
    KeepPendingException(std::current_exception());
    return FALSE;
  }
}

// "Label (patterns)\0patterns\0...\0\0", the filter list the dialog takes; each entry
// shows its patterns after its label, as the system's picture dialogs write them
// ("JPEG Image File (*.jpg)").
std::wstring FilterList(const std::vector<FileFilter>& filter) {
  std::wstring list;
  for (const FileFilter& entry : filter) {
    list +=
        ToWide(entry.label + " (" + entry.patterns + ")") + L'\0' + ToWide(entry.patterns) + L'\0';
  }
  return list + L'\0';
}

HWND DialogOwner() {
  const HWND active = ::GetActiveWindow();
  return WindowPeerOf(active) ? active : nullptr;
}

}  // namespace
}  // namespace win32

std::optional<std::string> backend::ExecuteOpenPictureDialog(
    const std::string& start, const std::vector<FileFilter>& filter) {
  std::wstring path = win32::ToWide(start);
  path.resize(win32::kPathCapacity, L'\0');
  const std::wstring filters = win32::FilterList(filter);
  const win32::PreviewTemplate preview_template;
  win32::PicturePreview preview;

  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = win32::DialogOwner();
  dialog.hInstance = preview_template.Handle();
  dialog.lpstrFilter = filters.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = path.data();
  dialog.nMaxFile = win32::kPathCapacity;
  dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER |
                 OFN_ENABLEHOOK | OFN_ENABLETEMPLATEHANDLE | OFN_ENABLESIZING;
  dialog.lCustData = reinterpret_cast<LPARAM>(&preview);
  dialog.lpfnHook = win32::PreviewHook;
  const BOOL confirmed = ::GetOpenFileNameW(&dialog);
  win32::RaisePendingException();
  if (!confirmed) {
    const DWORD error = ::CommDlgExtendedError();
    if (error != 0) {
      throw Exception("the file dialog failed (error " + std::to_string(error) + ")");
    }
    return std::nullopt;
  }
  return win32::FromWide(path.c_str());
}

}  // namespace forms
