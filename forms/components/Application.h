// TApplication: the program's application object: title, forms, message loop.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "forms/components/EndDeadline.h"
#include "forms/components/Form.h"
#include "forms/graphics/Icon.h"

namespace forms {

class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;

  // Brings up the backend; must come before any form is created.
  void Initialize();
  bool Initialized() const { return initialized_; }

  const std::string& Title() const { return title_; }
  // The title the system lists the program under: the program file's name while none is set.
  std::string ShownTitle() const { return title_.empty() ? "orvanta" : title_; }
  void SetTitle(std::string title);

  // The program's version (a Windows file version such as "2.0.0.0"), made known to the
  // system with the program.
  const std::string& Version() const { return version_; }
  void SetVersion(std::string version);

  // The icon of every window of the program, from an .ico file; the largest, deepest entry.
  const TIcon& Icon() const { return icon_; }
  void LoadIcon(std::span<const std::uint8_t> icoFile);

  // Creates a form owned by the application, sets `reference` to it, and runs its creation
  // handler. The first form created becomes the main form.
  template <class T>
  void CreateForm(T*& reference) {
    T& form = Adopt(std::make_unique<T>());
    reference = &form;
    if (!mainForm_) mainForm_ = &form;
    form.DoCreate();
  }

  TForm* MainForm() const { return mainForm_; }

  // Shows the main form and runs the message loop until Terminate.
  void Run();
  // Ends the message loop (the program ends when Run returns).
  void Terminate();
  // From the backend: the system asks the program to end. The main form closes as its close
  // button would close it; a request that comes while the forms are still being created (an
  // error box shown by a form's creation) waits until Run, when every form its close query
  // reads exists. A message box that is up ends at once, and from then on none is shown: the
  // program ends without waiting for anyone. A request during the main form's close query, or
  // after the close, changes nothing more: the settings are saved once.
  void HandleEndRequest();
  // From the backend, which then ends the process: the display has gone (the desktop session
  // ended under the program), so no window or box can show any more. Once the forms are all
  // made and no close has run yet, the main form's close query runs now, without message
  // boxes, so that the settings are saved as at a close.
  void HandleDisplayLost();
  bool Terminated() const { return terminated_; }
  // Whether message boxes are skipped: the program is ending on a request that ended a box,
  // or its display is gone.
  bool ShowsNoMoreBoxes() const { return showsNoMoreBoxes_; }

 private:
  std::string title_;
  std::string version_;
  TIcon icon_;
  TForm* mainForm_ = nullptr;
  bool initialized_ = false;
  bool running_ = false;
  bool terminated_ = false;
  bool endRequested_ = false;
  bool showsNoMoreBoxes_ = false;
  // Armed when the message loop has ended: the forms' end does not wait for their pictures.
  std::unique_ptr<EndDeadline> endDeadline_;
};

// The one application object, set while it exists.
extern TApplication* Application;

}  // namespace forms
