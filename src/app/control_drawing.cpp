#include "app/control_drawing.h"

#include <wx/checklst.h>
#include <wx/window.h>

#include <algorithm>

#ifdef __WXGTK3__
#include <gtk/gtk.h>
#endif
#ifdef __WXMSW__
#include <wx/msw/wrapwin.h>
#endif

namespace corvane::app {

void PaintNow(wxWindow* control) {
#ifdef __WXGTK3__
  // GTK lays out what changed in a control (the filled part of a progress bar, a label's
  // new text) in a layout phase before it paints. wxWindow::Update paints at once, before
  // that phase: the control would be drawn as it was, and once that damage is repaired
  // nothing draws it again until something else covers it. So the layout comes first.
  GtkWidget* toplevel = gtk_widget_get_toplevel(control->GetHandle());
  if (GTK_IS_CONTAINER(toplevel) && gtk_widget_get_realized(toplevel)) {
    gtk_container_check_resize(GTK_CONTAINER(toplevel));
  }
#endif
  control->Update();
}

void TightenRows(wxCheckListBox* list) {
#ifdef __WXGTK3__
  // The list is a GtkTreeView in a GtkScrolledWindow: a column of check boxes and one of
  // text, each cell 2 px above and below its content, and 2 px between the rows.
  GtkWidget* scrolled = list->GetHandle();
  if (!GTK_IS_BIN(scrolled)) return;
  GtkWidget* tree = gtk_bin_get_child(GTK_BIN(scrolled));
  if (!GTK_IS_TREE_VIEW(tree)) return;
  GList* columns = gtk_tree_view_get_columns(GTK_TREE_VIEW(tree));
  for (GList* column = columns; column != nullptr; column = column->next) {
    GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(column->data));
    for (GList* cell = cells; cell != nullptr; cell = cell->next) {
      int across = 0;
      gtk_cell_renderer_get_padding(GTK_CELL_RENDERER(cell->data), &across, nullptr);
      gtk_cell_renderer_set_padding(GTK_CELL_RENDERER(cell->data), across, 0);
    }
    g_list_free(cells);
  }
  g_list_free(columns);

  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, "treeview { -GtkTreeView-vertical-separator: 0; }", -1,
                                  nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(tree), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
#else
  (void)list;
#endif
}

namespace {

#ifdef __WXGTK3__
// A row of GTK's list: as tall as its tallest cell, the check box or the text laid out in
// the list's font, with the cells' padding (see TightenRows).
int GtkRowHeight(wxCheckListBox* list) {
  GtkWidget* scrolled = list->GetHandle();
  if (!GTK_IS_BIN(scrolled)) return 0;
  GtkWidget* tree = gtk_bin_get_child(GTK_BIN(scrolled));
  if (!GTK_IS_TREE_VIEW(tree)) return 0;
  int height = 0;
  GList* columns = gtk_tree_view_get_columns(GTK_TREE_VIEW(tree));
  for (GList* column = columns; column != nullptr; column = column->next) {
    GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(column->data));
    for (GList* cell = cells; cell != nullptr; cell = cell->next) {
      GtkCellRenderer* renderer = GTK_CELL_RENDERER(cell->data);
      int padding = 0;
      gtk_cell_renderer_get_padding(renderer, nullptr, &padding);
      int cellHeight = 0;
      if (GTK_IS_CELL_RENDERER_TEXT(renderer)) {
        for (unsigned item = 0; item < list->GetCount(); ++item) {
          PangoLayout* layout = gtk_widget_create_pango_layout(tree, list->GetString(item).utf8_str());
          int width = 0, textHeight = 0;
          pango_layout_get_pixel_size(layout, &width, &textHeight);
          g_object_unref(layout);
          cellHeight = std::max(cellHeight, textHeight);
        }
      } else {
        int natural = 0;
        gtk_cell_renderer_get_preferred_height(renderer, tree, &cellHeight, &natural);
        padding = 0;  // counted in the preferred height
      }
      height = std::max(height, cellHeight + 2 * padding);
    }
    g_list_free(cells);
  }
  g_list_free(columns);
  return height;
}
#endif

}  // namespace

int ListHeight(wxCheckListBox* list, int rows, int designedHeight) {
#if defined(__WXGTK3__)
  // The list's frame and what GTK adds around the rows, at most.
  const int frame = list->FromDIP(6);
  return std::max(designedHeight, rows * GtkRowHeight(list) + frame);
#elif defined(__WXMSW__)
  const int row = static_cast<int>(::SendMessage(static_cast<HWND>(list->GetHandle()),
                                                 LB_GETITEMHEIGHT, 0, 0));
  const int frame = list->GetSize().y - list->GetClientSize().y;
  if (row <= 0) return designedHeight;
  (void)rows;
  return std::max(1, (designedHeight - frame + row / 2) / row) * row + frame;
#else
  return std::max(designedHeight, rows * list->GetCharHeight() + list->FromDIP(6));
#endif
}

}  // namespace corvane::app
