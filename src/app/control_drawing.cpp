#include "app/control_drawing.h"

#include <wx/checklst.h>
#include <wx/window.h>

#ifdef __WXGTK3__
#include <gtk/gtk.h>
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

}  // namespace corvane::app
