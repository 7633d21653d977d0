// What the display shows: the pixels of a control as a user sees them, read back from
// the (virtual) screen rather than asked of the toolkit.
#pragma once

#include <wx/image.h>

class wxString;
class wxWindow;

namespace corvane::app::testing {

// The control's rectangle as the display shows it now, after everything the toolkit has
// sent to the display; an empty image when it cannot be read.
wxImage CaptureFromScreen(const wxWindow* control);

// How many pixels wide the text drawn in `image` is: from its first to its last column
// with a dark pixel in it.
int InkedWidth(const wxImage& image);
// The same measure of `text` drawn whole in the control's font, off the screen.
int InkedWidthOfWholeText(const wxWindow* control, const wxString& text);

}  // namespace corvane::app::testing
