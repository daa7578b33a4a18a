/* A small window whose button drags the files named on the command line
   (as file:// URIs), for real drag-and-drop tests. Usage: drag_source X Y FILE... */
#include <gtk/gtk.h>

/* NULL-terminated URI list built once in main and handed out on every data request. */
static gchar** uris;

/* Answers every drag-data-get with the full URI list, whatever target was asked for. */
static void on_get(GtkWidget* w, GdkDragContext* c, GtkSelectionData* data, guint info, guint time, gpointer user) {
    (void)w; (void)c; (void)info; (void)time; (void)user;
    gtk_selection_data_set_uris(data, uris);
}

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    /* Needs X, Y and at least one file; gtk_init has already removed its own options from argc. */
    if (argc < 4) return 2;
    /* g_new0 zeroes the slots: with argc 5 there are 2 files and 3 slots, so uris[2] stays NULL as
       the terminator. */
    uris = g_new0(gchar*, argc - 2);
    for (int i = 3; i < argc; ++i) {
        GFile* file = g_file_new_for_path(argv[i]);
        uris[i - 3] = g_file_get_uri(file);
        g_object_unref(file);
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "drag source");
    gtk_window_set_default_size(GTK_WINDOW(window), 200, 100);
    gtk_window_move(GTK_WINDOW(window), atoi(argv[1]), atoi(argv[2]));
    GtkWidget* button = gtk_button_new_with_label("drag me");
    /* Button 1 starts a copy drag offering only URI targets. */
    gtk_drag_source_set(button, GDK_BUTTON1_MASK, NULL, 0, GDK_ACTION_COPY);
    gtk_drag_source_add_uri_targets(button);
    g_signal_connect(button, "drag-data-get", G_CALLBACK(on_get), NULL);
    gtk_container_add(GTK_CONTAINER(window), button);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
