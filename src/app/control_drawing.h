// Where GTK draws the window's controls otherwise than the window is laid out for: a
// control repainted at once, and the prefecture list's row height and height.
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

// The height of `list`: on GTK, at least `designedHeight` and at least `rows` whole rows;
// on Windows, the whole number of rows nearest to `designedHeight`, so that its last row
// shows whole. Call it after TightenRows and after the list's font is set.
int ListHeight(wxCheckListBox* list, int rows, int designedHeight);

}  // namespace corvane::app
