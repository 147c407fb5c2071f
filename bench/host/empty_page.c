/* The comparison point for the host benchmark: a bare WebKitGTK 4.1 window showing a one-line
 * page, with the host's rendering settings (default hardware-acceleration policy, the same
 * background colour and window size, a throwaway profile). Prints the first contentful paint as
 * epoch milliseconds, then stays open until it is killed.
 * Build: cc empty_page.c $(pkg-config --cflags --libs webkit2gtk-4.1) -o empty-page */
#include <gtk/gtk.h>
#include <stdio.h>
#include <webkit2/webkit2.h>

static const char *paint_script =
    "return await new Promise((resolve) => {"
    "  const done = (e) => resolve(performance.timeOrigin + e.startTime);"
    "  const seen = performance.getEntriesByName('first-contentful-paint')[0];"
    "  if (seen) return done(seen);"
    "  new PerformanceObserver((list) => {"
    "    const e = list.getEntriesByName('first-contentful-paint')[0]; if (e) done(e);"
    "  }).observe({type: 'paint', buffered: true});"
    "});";

static void on_paint(GObject *view, GAsyncResult *result, gpointer data) {
    GError *error = NULL;
    JSCValue *value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (!value) {
        fprintf(stderr, "paint timing failed: %s\n", error->message);
        return;
    }
    printf("first-contentful-paint %.3f\n", jsc_value_to_double(value));
    fflush(stdout);
    g_object_unref(value);
}

static void on_load_changed(WebKitWebView *view, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_FINISHED) {
        webkit_web_view_call_async_javascript_function(view, paint_script, -1, NULL, NULL, NULL, NULL, on_paint, NULL);
    }
}

int main(int argc, char **argv) {
    gtk_init(&argc, &argv);
    gchar *data = g_build_filename(g_get_user_data_dir(), "tovra-bench-empty-page", NULL);
    gchar *cache = g_build_filename(g_get_user_cache_dir(), "tovra-bench-empty-page", NULL);
    WebKitWebsiteDataManager *manager = webkit_website_data_manager_new(
        "base-data-directory", data, "base-cache-directory", cache, NULL);
    WebKitWebContext *context = webkit_web_context_new_with_website_data_manager(manager);
    WebKitWebView *view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, NULL));
    GdkRGBA background;
    gdk_rgba_parse(&background, "#20282f");
    webkit_web_view_set_background_color(view, &background);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), NULL);

    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1440, 900);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    webkit_web_view_load_html(view,
        "<!doctype html><html lang=en><meta charset=utf-8><title>empty</title>"
        "<body><p>Empty page</p></body></html>", "about:blank");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
