// Where GTK draws the window's controls otherwise than the window is laid out for: a
// control repainted at once, and the prefecture list's row height.
#pragma once

class wxCheckListBox;
class wxWindow;

namespace corvane::app {

// Paints `control` on the screen now, as its current state shows it (wxWindow::Update,
// after GTK has laid out what changed).
void PaintNow(wxWindow* control);

// Rows as tall as their text and no taller: GTK pads every cell of a list and leaves a
// gap between rows, so that a list of the designed height shows fewer rows than designed.
// Call it before the list is shown.
void TightenRows(wxCheckListBox* list);

}  // namespace corvane::app
