// What the portable library asks of the backend linked into the program. Each backend
// defines these in its registration file.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "forms/Types.h"
#include "forms/components/Dialogs.h"
#include "forms/components/Peers.h"
#include "forms/graphics/Raster.h"

namespace forms {

class TForm;
class TImage;
class TMenuItem;
class TPopupMenu;

namespace backend {

// From the application object's making, the program's first step: the system's requests to
// end the program are watched from here on. Until InitializeApplication has the message loop
// take them, a request ends the program at once with success: nothing exists yet that a
// close would save. Called again, it does nothing.
void WatchEndRequests();
// Decides where the program's windows show, before anything else of the backend runs (the
// head start included), from what the system tells; the rest of the backend follows it.
void ChooseDisplay();
void InitializeApplication(const std::string& title);
// Releases the backend once every window is gone.
void FinalizeApplication();
void SetApplicationTitle(const std::string& title);
void SetApplicationVersion(const std::string& version);
// The icon every window of the program shows.
void SetApplicationIcon(const Raster& icon);
// Runs until QuitMessageLoop is called.
void RunMessageLoop();
void QuitMessageLoop();

std::unique_ptr<IWindowPeer> CreateWindowPeer(TForm& form);
std::unique_ptr<IImagePeer> CreateImagePeer(TImage& image, IControlPeer& parent);

// Shows a context menu at a screen position until it closes; returns the chosen item or
// null.
TMenuItem* TrackPopupMenu(TPopupMenu& menu, TPoint at);

// The file-open dialog with a picture preview, starting at `start`; the confirmed file's
// full path, or nothing when the user cancelled.
std::optional<std::string> ExecuteOpenPictureDialog(const std::string& start,
                                                    const std::vector<FileFilter>& filter);

// The system metric with the Windows index (0 primary screen width, 1 its height,
// 76/77 the virtual desktop's left/top), in the units of window bounds.
int SystemMetric(int index);
// The primary monitor's rectangle in the units of window bounds.
TRect PrimaryMonitor();
// How many device pixels one unit of window bounds has (1 unless the screen is scaled).
double DevicePixelRatio();
// The pixel density, in units of window bounds per inch, that forms are scaled to when they
// are made: the primary screen's where the backend scales nothing itself, 96 where the
// toolkit scales every window for its screen.
int ScreenPixelsPerInch();

// The RGB value of a system colour (clBtnFace, ...); fixed colours come back unchanged.
TColor ResolveColor(TColor color);

enum class MessageBoxIcon { Error, Warning };
// A modal message box with one "OK" button, above every window of the program.
void ShowMessageBox(MessageBoxIcon icon, const std::string& title, const std::string& text);
// Ends every message box that is up, as if its "OK" had been pressed; from within a box's
// own loop (an end request it delivered).
void EndMessageBoxes();

}  // namespace backend
}  // namespace forms
