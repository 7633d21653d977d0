/*
 * Reads a control's pixels back from the display, by blitting from the screen DC on Windows or
 * through XGetImage on the X root window elsewhere, and measures how wide the dark text in an
 * image is. InkedWidthOfWholeText draws the same text off the screen in the control's font, so
 * that a capture's width can be compared with the whole text's width.
 */
#include "screen_capture.h"

#include <algorithm>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/utils.h>
#include <wx/window.h>

#ifdef __WXMSW__
#include <wx/dcscreen.h>
#else
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace corvane::app::testing {

#ifdef __WXMSW__
// Copied from the screen's device context, which Wine reads back from the X server.
wxImage CaptureFromScreen(const wxWindow* control) {
  const wxRect rect = control->GetScreenRect();
  wxBitmap bitmap(rect.width, rect.height, 24);
  {
    // The scope ends the DCs before ConvertToImage, so the bitmap is released first.
    wxMemoryDC memory(bitmap);
    wxScreenDC screen;
    if (!memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y)) return {};
  }
  return bitmap.ConvertToImage();
}
#else
// Read through the toolkit's own connection, so the server has carried out every request
// the toolkit made before it answers.
wxImage CaptureFromScreen(const wxWindow* control) {
  Display* display = wxGetX11Display();
  if (display == nullptr) return {};
  const wxRect rect = control->GetScreenRect();
  XImage* pixels = XGetImage(display, DefaultRootWindow(display), rect.x, rect.y, rect.width,
                             rect.height, AllPlanes, ZPixmap);
  if (pixels == nullptr) return {};
  wxImage image(rect.width, rect.height);
  // Shifts the mask down to its lowest set bit and scales that field to 0–255: for the mask 0xF800
  // the shift is 11 and the mask becomes 0x1F, so a field of 16 gives 16*255/31 = 131. A zero mask
  // gives 0.
  const auto channel = [](unsigned long pixel, unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
      mask >>= 1;
      ++shift;
    }
    return static_cast<unsigned char>(((pixel >> shift) & mask) * 255 / (mask == 0 ? 1 : mask));
  };
  for (int y = 0; y < rect.height; ++y) {
    for (int x = 0; x < rect.width; ++x) {
      const unsigned long pixel = XGetPixel(pixels, x, y);
      image.SetRGB(x, y, channel(pixel, pixels->red_mask), channel(pixel, pixels->green_mask),
                   channel(pixel, pixels->blue_mask));
    }
  }
  XDestroyImage(pixels);
  return image;
}
#endif

int InkedWidth(const wxImage& image) {
  int first = -1, last = -1;
  for (int x = 0; x < image.GetWidth(); ++x) {
    for (int y = 0; y < image.GetHeight(); ++y) {
      // A pixel is ink when even its brightest channel is below 110; the break moves on to the
      // next column once one is found.
      if (std::max({image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)}) < 110) {
        if (first < 0) first = x;
        last = x;
        break;
      }
    }
  }
  // With no ink this is 0; ink in columns 3 through 10 gives 8.
  return first < 0 ? 0 : last - first + 1;
}

int InkedWidthOfWholeText(const wxWindow* control, const wxString& text) {
  const wxSize extent = control->GetTextExtent(text);
  // A 4-pixel margin on each side keeps the edges of the glyphs inside the bitmap.
  wxBitmap bitmap(extent.x + 8, extent.y + 8, 24);
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
#ifdef __WXMSW__
    // A memory DC of Windows takes a font at 96 dpi, the window's at its screen's.
    dc.SetFont(control->GetFont().Scaled(static_cast<float>(control->GetDPIScaleFactor())));
#else
    dc.SetFont(control->GetFont());
#endif
    dc.SetTextForeground(*wxBLACK);
    dc.DrawText(text, 4, 4);
  }
  return InkedWidth(bitmap.ConvertToImage());
}

}  // namespace corvane::app::testing
