// Screenshots of the whole display for looking at a run afterwards, taken only on request.
#pragma once

#include <string>

namespace forms::e2e {

// When $ORVANTA_E2E_SCREENSHOTS names a folder, saves the root window there as `name`.png
// with ImageMagick's import; otherwise does nothing. A failed capture is reported on stderr
// and does not fail the test: the pictures are for people, the checks are elsewhere.
void SaveScreenshotIfAsked(const std::string& name);

}  // namespace forms::e2e
