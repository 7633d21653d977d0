// What the X server shows: the pixels of a control as a user sees them, read back from
// the (virtual) display rather than asked of the toolkit.
#pragma once

#include <wx/image.h>

class wxWindow;

namespace corvane::app::testing {

// The control's rectangle as the display shows it now, after everything the toolkit has
// sent to the display; an empty image when there is no X display.
wxImage CaptureFromScreen(const wxWindow* control);

}  // namespace corvane::app::testing
