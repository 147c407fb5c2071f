// GTK 3 + WebKitGTK 4.1 backend of platform/window.hpp.
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "bridge/host_script.hpp"
#include "platform/window.hpp"

namespace tovra::platform {
namespace {

struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object != nullptr) g_object_unref(object);
    }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct ReplyUnref {
    void operator()(WebKitScriptMessageReply* reply) const {
        webkit_script_message_reply_unref(reply);
    }
};
struct UserScriptUnref {
    void operator()(WebKitUserScript* script) const { webkit_user_script_unref(script); }
};
struct BytesUnref {
    void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};

bool starts_with(const char* text, std::string_view prefix) {
    return text != nullptr && std::string_view{text}.starts_with(prefix);
}

// Exactly the app origin: "app://localhost/..." (not "app://localhost.example/").
bool is_app_uri(const char* uri) {
    return starts_with(uri, std::string{app_origin} + "/") ||
           (uri && std::string_view{uri} == app_origin);
}

bool is_web_uri(const char* uri) {
    return starts_with(uri, "https://") || starts_with(uri, "http://");
}

// Answers one bridge call. The reply object and the view are only touched on the main thread.
class GtkReplyTransport final : public bridge::ReplyTransport {
  public:
    GtkReplyTransport(WebKitScriptMessageReply* reply, JSCContext* context, WebKitWebView* view)
        : reply_(webkit_script_message_reply_ref(reply)),
          context_(JSC_CONTEXT(g_object_ref(context))) {
        g_weak_ref_init(&view_, view);
    }
    ~GtkReplyTransport() override {
        // The last owner may be a worker thread; release the WebKit objects on the main thread.
        auto* reply = reply_.release();
        auto* context = context_.release();
        post_to_main_thread([reply, context] {
            webkit_script_message_reply_unref(reply);
            g_object_unref(context);
        });
        g_weak_ref_clear(&view_);
    }

    void send_reply(std::string reply_json) override {
        // The hop holds its own references: the transport may be released before it runs.
        auto* reply = webkit_script_message_reply_ref(reply_.get());
        auto* context = JSC_CONTEXT(g_object_ref(context_.get()));
        post_to_main_thread([reply, context, text = std::move(reply_json)] {
            GObjectPtr<JSCValue> value{jsc_value_new_string(context, text.c_str())};
            webkit_script_message_reply_return_value(reply, value.get());
            webkit_script_message_reply_unref(reply);
            g_object_unref(context);
        });
    }

    void evaluate_in_page(std::string script) override {
        auto* weak = &view_;
        // Hold a strong reference across the hop so the view cannot vanish half-way.
        GObjectPtr<WebKitWebView> view{WEBKIT_WEB_VIEW(g_weak_ref_get(weak))};
        if (!view) return;
        post_to_main_thread([view = view.release(), text = std::move(script)] {
            if (is_app_uri(webkit_web_view_get_uri(view))) {
                webkit_web_view_evaluate_javascript(view, text.c_str(), -1, nullptr, nullptr,
                                                    nullptr, nullptr, nullptr);
            }
            g_object_unref(view);
        });
    }

  private:
    std::unique_ptr<WebKitScriptMessageReply, ReplyUnref> reply_;
    GObjectPtr<JSCContext> context_;
    GWeakRef view_;
};

class MainWindow {
  public:
    MainWindow(const WindowSettings& settings, WindowDelegate& delegate)
        : settings_(settings), delegate_(delegate) {}

    tl::expected<void, std::string> create() {
        GObjectPtr<WebKitWebsiteDataManager> data_manager{webkit_website_data_manager_new(
            "base-data-directory", settings_.data_directory.c_str(), "base-cache-directory",
            settings_.cache_directory.c_str(), nullptr)};
        context_.reset(webkit_web_context_new_with_website_data_manager(data_manager.get()));
        if (!context_)
            return tl::make_unexpected(std::string{"the browser context could not be created"});

        auto* security = webkit_web_context_get_security_manager(context_.get());
        webkit_security_manager_register_uri_scheme_as_secure(security, "app");
        webkit_web_context_register_uri_scheme(context_.get(), "app", &MainWindow::on_app_request,
                                               this, nullptr);
        g_signal_connect(context_.get(), "download-started", G_CALLBACK(&MainWindow::on_download),
                         this);
        if (settings_.automation == Automation::On) {
            webkit_web_context_set_automation_allowed(context_.get(), TRUE);
            g_signal_connect(context_.get(), "automation-started",
                             G_CALLBACK(&MainWindow::on_automation_started), this);
        }

        content_.reset(webkit_user_content_manager_new());
        const std::string allowed = std::string{app_origin} + "/*";
        const char* allow_list[] = {allowed.c_str(), nullptr};
        std::unique_ptr<WebKitUserScript, UserScriptUnref> script{webkit_user_script_new(
            delegate_.presence_script().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr)};
        webkit_user_content_manager_add_script(content_.get(), script.get());
        const std::string handler{bridge::message_handler_name};
        g_signal_connect(content_.get(), ("script-message-with-reply-received::" + handler).c_str(),
                         G_CALLBACK(&MainWindow::on_script_message), this);
        webkit_user_content_manager_register_script_message_handler_with_reply(
            content_.get(), handler.c_str(), nullptr);

        view_ = WEBKIT_WEB_VIEW(
            g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                         "user-content-manager", content_.get(), "is-controlled-by-automation",
                         settings_.automation == Automation::On ? TRUE : FALSE, nullptr));
        auto* web_settings = webkit_web_view_get_settings(view_);
        const bool developer = settings_.automation == Automation::On;
        webkit_settings_set_enable_developer_extras(web_settings, developer);
        webkit_settings_set_javascript_can_open_windows_automatically(web_settings, FALSE);
        // Page console lines help read a failed test run; users' runs keep them private.
        webkit_settings_set_enable_write_console_messages_to_stdout(web_settings, developer);
        GdkRGBA background{};
        if (gdk_rgba_parse(&background, settings_.background_colour.c_str())) {
            webkit_web_view_set_background_color(view_, &background);
        }
        g_signal_connect(view_, "decide-policy", G_CALLBACK(&MainWindow::on_decide_policy), this);
        g_signal_connect(view_, "close", G_CALLBACK(&MainWindow::on_view_close), this);
        g_signal_connect(view_, "load-changed", G_CALLBACK(&MainWindow::on_load_changed), this);
        g_signal_connect(view_, "web-process-terminated",
                         G_CALLBACK(&MainWindow::on_web_process_terminated), this);
        if (!developer) {
            g_signal_connect(view_, "context-menu",
                             G_CALLBACK(+[](WebKitWebView*, gpointer, GdkEvent*, gpointer,
                                            gpointer) { return TRUE; }),
                             nullptr);
        }

        window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
        gtk_widget_set_name(GTK_WIDGET(window_), settings_.label.c_str());
        gtk_window_set_title(window_, settings_.title.c_str());
        gtk_window_set_default_size(window_, settings_.width, settings_.height);
        GdkGeometry geometry{};
        geometry.min_width = settings_.min_width;
        geometry.min_height = settings_.min_height;
        gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
        gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
        gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
        g_signal_connect(window_, "destroy",
                         G_CALLBACK(+[](GtkWidget*, gpointer) { gtk_main_quit(); }), nullptr);

        const std::string start = std::string{app_origin} + settings_.start_path;
        webkit_web_view_load_uri(view_, start.c_str());
        gtk_widget_show_all(GTK_WIDGET(window_));
        return {};
    }

  private:
    static void on_app_request(WebKitURISchemeRequest* request, gpointer data) {
        auto* self = static_cast<MainWindow*>(data);
        if (!is_app_uri(webkit_uri_scheme_request_get_uri(request))) {
            GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND,
                                                "Only app://localhost is served.");
            webkit_uri_scheme_request_finish_error(request, error);
            g_error_free(error);
            return;
        }
        auto answer = self->delegate_.serve_asset(webkit_uri_scheme_request_get_path(request));
        std::unique_ptr<GBytes, BytesUnref> bytes{
            g_bytes_new(answer.body.data(), answer.body.size())};
        GObjectPtr<GInputStream> stream{g_memory_input_stream_new_from_bytes(bytes.get())};
        GObjectPtr<WebKitURISchemeResponse> response{
            webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(answer.body.size()))};
        webkit_uri_scheme_response_set_status(response.get(), answer.status, nullptr);
        webkit_uri_scheme_response_set_content_type(response.get(), answer.content_type.c_str());
        // set_http_headers replaces every header, so Content-Type is part of the list.
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        for (const auto& [name, value] : answer.headers) {
            soup_message_headers_append(headers, name.c_str(), value.c_str());
        }
        webkit_uri_scheme_response_set_http_headers(response.get(), headers);
        webkit_uri_scheme_request_finish_with_response(request, response.get());
    }

    static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                                      WebKitScriptMessageReply* reply, gpointer data) {
        auto* self = static_cast<MainWindow*>(data);
        if (!is_app_uri(webkit_web_view_get_uri(self->view_))) {
            webkit_script_message_reply_return_error_message(
                reply, "The host answers only the workspace's own pages.");
            return TRUE;
        }
        if (!jsc_value_is_string(value)) {
            webkit_script_message_reply_return_error_message(reply,
                                                             "The host message must be JSON text.");
            return TRUE;
        }
        g_autofree char* text = jsc_value_to_string(value);
        self->delegate_.handle_message(text, std::make_shared<GtkReplyTransport>(
                                                 reply, jsc_value_get_context(value), self->view_));
        return TRUE;
    }

    bool is_permitted_frame(const char* uri) const {
        if (starts_with(uri, "about:blank") || starts_with(uri, "about:srcdoc") ||
            starts_with(uri, "data:") || starts_with(uri, "blob:app://localhost/")) {
            return true;
        }
        for (const auto& origin : settings_.frame_origins) {
            if (starts_with(uri, origin + "/") || (uri && origin == uri)) return true;
        }
        return false;
    }

    static void open_in_system_browser(GtkWindow* window, const char* uri) {
        GError* error = nullptr;
        if (!gtk_show_uri_on_window(window, uri, GDK_CURRENT_TIME, &error)) {
            g_warning("[navigation] unable to open %s in the system browser: %s", uri,
                      error ? error->message : "unknown error");
            g_clear_error(&error);
        }
    }

    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer data) {
        auto* self = static_cast<MainWindow*>(data);
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
            auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
            if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
                webkit_policy_decision_download(decision);
                return TRUE;
            }
            return FALSE;
        }
        auto* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            // target=_blank and window.open: web addresses open in the system browser.
            if (is_web_uri(uri)) open_in_system_browser(self->window_, uri);
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        if (is_app_uri(uri) || self->is_permitted_frame(uri)) return FALSE;
        if (is_web_uri(uri) && webkit_navigation_action_get_navigation_type(action) ==
                                   WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
            open_in_system_browser(self->window_, uri);
        } else {
            g_message("[navigation] refused %s", uri ? uri : "(none)");
        }
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }

    static void on_download(WebKitWebContext*, WebKitDownload* download, gpointer data) {
        g_signal_connect(download, "decide-destination",
                         G_CALLBACK(&MainWindow::on_decide_destination), data);
        g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload* d, gpointer) {
                             g_message("[downloads] saved %s", webkit_download_get_destination(d));
                         }),
                         nullptr);
        g_signal_connect(download, "failed",
                         G_CALLBACK(+[](WebKitDownload*, GError* error, gpointer) {
                             g_warning("[downloads] failed: %s", error->message);
                         }),
                         nullptr);
    }

    static gboolean on_decide_destination(WebKitDownload* download, const char* suggested,
                                          gpointer data) {
        auto* self = static_cast<MainWindow*>(data);
        auto target = self->delegate_.download_destination(suggested ? suggested : "");
        if (!target) {
            g_warning("[downloads] %s", target.error().c_str());
            webkit_download_cancel(download);
            return TRUE;
        }
        g_autofree char* uri = g_filename_to_uri(target->c_str(), nullptr, nullptr);
        webkit_download_set_allow_overwrite(download, FALSE);
        webkit_download_set_destination(download, uri);
        return TRUE;
    }

    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                      gpointer data) {
        auto* self = static_cast<MainWindow*>(data);
        WebKitApplicationInfo* info = webkit_application_info_new();
        webkit_application_info_set_name(info, self->settings_.automation_name.c_str());
        webkit_automation_session_set_application_info(session, info);
        webkit_application_info_unref(info);
        g_signal_connect(session, "create-web-view",
                         G_CALLBACK(+[](WebKitAutomationSession*, gpointer d) -> WebKitWebView* {
                             return static_cast<MainWindow*>(d)->view_;
                         }),
                         self);
    }

    static gboolean on_view_close(WebKitWebView*, gpointer data) {
        gtk_widget_destroy(GTK_WIDGET(static_cast<MainWindow*>(data)->window_));
        return TRUE;
    }

    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
        if (event == WEBKIT_LOAD_FINISHED) {
            std::printf("[host] loaded %s\n", webkit_web_view_get_uri(view));
            std::fflush(stdout);
        }
    }

    static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                          gpointer) {
        g_warning("[host] the web process ended (%s)",
                  reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed" : "memory limit or request");
    }

    const WindowSettings& settings_;
    WindowDelegate& delegate_;
    GObjectPtr<WebKitWebContext> context_;
    GObjectPtr<WebKitUserContentManager> content_;
    WebKitWebView* view_ = nullptr;  // owned by window_
    GtkWindow* window_ = nullptr;    // owned by GTK until destroyed
};

struct MainThreadWork {
    std::function<void()> work;
};

gboolean run_posted(gpointer data) {
    static_cast<MainThreadWork*>(data)->work();
    return G_SOURCE_REMOVE;
}

void free_posted(gpointer data) {
    delete static_cast<MainThreadWork*>(data);
}

}  // namespace

tl::expected<void, std::string> run_main_window(const WindowSettings& settings,
                                                WindowDelegate& delegate) {
    if (!gtk_init_check(nullptr, nullptr)) {
        return tl::make_unexpected(std::string{"no display could be opened"});
    }
    MainWindow window{settings, delegate};
    if (auto created = window.create(); !created) return created;
    gtk_main();
    return {};
}

void post_to_main_thread(std::function<void()> work, std::chrono::milliseconds delay) {
    auto* posted = new MainThreadWork{std::move(work)};
    if (delay.count() > 0) {
        g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), run_posted,
                           posted, free_posted);
        return;
    }
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_posted, posted, free_posted);
}

}  // namespace tovra::platform
