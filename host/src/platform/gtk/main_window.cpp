// GTK 3 + WebKitGTK 4.1 backend of platform/window.hpp.
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bridge/host_script.hpp"
#include "platform/window.hpp"

namespace tovra::platform {
namespace {

// Deleter behind GObjectPtr: releases exactly one reference when the owner goes away, so whatever
// is put into a GObjectPtr must already carry a reference of its own, from a constructor or
// g_object_ref.
struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object != nullptr) g_object_unref(object);
    }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// The script reply, user script and byte buffer are not GObjects; each has its own unref function
// and so its own deleter for std::unique_ptr.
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

// A view that has loaded nothing reports a null address; null is treated as not the app, so every
// check built on this refuses it.
bool is_app_uri(const char* uri) {
    return uri != nullptr && is_app_address(uri);
}

// Used only to make log lines readable when WebKit gives no address.
std::string_view text_or_none(const char* text) {
    return text != nullptr ? std::string_view{text} : std::string_view{"(none)"};
}

// The launch failure is only logged; callers refuse the navigation in this window whether or not
// the browser opened.
void open_in_system_browser(GtkWindow* window, const char* uri) {
    GError* error = nullptr;
    if (!gtk_show_uri_on_window(window, uri, GDK_CURRENT_TIME, &error)) {
        g_warning("[navigation] unable to open %s in the system browser: %s", uri,
                  error ? error->message : "unknown error");
        g_clear_error(&error);
    }
}

// Refuses (or downloads) the main frame's document unless the check admits it.
template <typename Check>
gboolean decide_main_frame_response(WebKitPolicyDecision* decision, Check admits) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    const bool supported = webkit_response_policy_decision_is_mime_type_supported(response);
    // Subresources and documents of subframes are not held to the address check: they are shown
    // when their type is supported (FALSE lets WebKit carry on) and otherwise downloaded. Only the
    // main frame's own document reaches admits.
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) {
        if (supported) return FALSE;
        webkit_policy_decision_download(decision);
        return TRUE;
    }
    const char* uri =
        webkit_uri_response_get_uri(webkit_response_policy_decision_get_response(response));
    // A missing response address becomes the empty string, which is no app address, so it is
    // refused, or downloaded when its type is unsupported.
    switch (admits(std::string_view{uri ? uri : ""}, supported)) {
        case Navigation::Allow:
            return FALSE;
        case Navigation::Download:
            webkit_policy_decision_download(decision);
            return TRUE;
        // Refuse and any other verdict end here; ignoring the decision leaves the previous
        // document in place.
        default:
            g_message("[navigation] refused %s in the main frame", uri ? uri : "(none)");
            webkit_policy_decision_ignore(decision);
            return TRUE;
    }
}

// Returning TRUE from context-menu stops the menu from being built; document windows always use
// this, the main window only outside automation.
void suppress_context_menu(WebKitWebView* view) {
    g_signal_connect(
        view, "context-menu",
        G_CALLBACK(+[](WebKitWebView*, gpointer, GdkEvent*, gpointer, gpointer) { return TRUE; }),
        nullptr);
}

// A second window of the host showing one app document (the agreement PDF, for example) and
// nothing else: no bridge, no presence object, no navigation away. Owns itself; it is freed
// when its window is destroyed.
class DocumentWindow {
  public:
    // The view shares the main window's web context, so the app scheme handler, storage and
    // download handling are the same. It gets a fresh content manager that holds neither the
    // presence script nor the message handler.
    static void open(WebKitWebContext* context, const WindowSettings& settings, const char* uri) {
        // Not stored anywhere: the GtkWindow's destroy handler is the only place this object is
        // deleted, so every path that ends the window must go through gtk_widget_destroy.
        auto* self = new DocumentWindow(uri);
        GObjectPtr<WebKitUserContentManager> content{webkit_user_content_manager_new()};
        self->view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                                   "user-content-manager", content.get(), nullptr));
        auto* web_settings = webkit_web_view_get_settings(self->view_);
        webkit_settings_set_javascript_can_open_windows_automatically(web_settings, FALSE);
        webkit_settings_set_enable_developer_extras(web_settings, FALSE);
        suppress_context_menu(self->view_);
        // Every handler is connected before load_uri, so the very first request already passes
        // through on_decide_policy.
        g_signal_connect(self->view_, "decide-policy",
                         G_CALLBACK(&DocumentWindow::on_decide_policy), self);
        // A page's window.close() destroys the GtkWindow, which in turn deletes this object
        // through the destroy handler below.
        g_signal_connect(
            self->view_, "close", G_CALLBACK(+[](WebKitWebView*, gpointer data) {
                gtk_widget_destroy(GTK_WIDGET(static_cast<DocumentWindow*>(data)->window_));
            }),
            self);
        g_signal_connect(self->view_, "load-changed", G_CALLBACK(&DocumentWindow::on_load_changed),
                         self);
        g_signal_connect(self->view_, "notify::title",
                         G_CALLBACK(+[](WebKitWebView* view, GParamSpec*, gpointer data) {
                             const char* title = webkit_web_view_get_title(view);
                             // An empty or missing page title keeps the previous title instead of
                             // blanking it.
                             if (title != nullptr && *title != '\0') {
                                 gtk_window_set_title(static_cast<DocumentWindow*>(data)->window_,
                                                      title);
                             }
                         }),
                         self);

        self->window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
        gtk_window_set_title(self->window_, settings.title.c_str());
        // Takes the main window's minimum width as its default width, with the main window's
        // height.
        gtk_window_set_default_size(self->window_, settings.min_width, settings.height);
        gtk_container_add(GTK_CONTAINER(self->window_), GTK_WIDGET(self->view_));
        // Destroying the window also destroys the view it contains, so after this handler neither
        // view_ nor window_ may be used.
        g_signal_connect(self->window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                             delete static_cast<DocumentWindow*>(data);
                         }),
                         self);
        std::printf("[host] document window opened for %s\n", uri);
        std::fflush(stdout);
        webkit_web_view_load_uri(self->view_, uri);
        gtk_widget_show_all(GTK_WIDGET(self->window_));
    }

  private:
    explicit DocumentWindow(std::string uri) : uri_(std::move(uri)) {}

    // Passing true as the MIME flag makes the check turn on the address alone.
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
        auto* self = static_cast<DocumentWindow*>(data);
        const char* uri = webkit_web_view_get_uri(view);
        // A document that never passed the response check (about:blank) closes the window.
        if (event == WEBKIT_LOAD_COMMITTED &&
            document_window_response(self->uri_, text_or_none(uri), true) != Navigation::Allow) {
            g_message("[navigation] refused %s in a document window",
                      std::string{text_or_none(uri)}.c_str());
            // Not from inside the view's own signal: once it has returned.
            g_idle_add(
                +[](gpointer window) {
                    gtk_widget_destroy(GTK_WIDGET(window));
                    // Drops the reference taken when the idle was queued, which kept the GtkWindow
                    // object alive even if the user closed it first.
                    g_object_unref(window);
                    return G_SOURCE_REMOVE;
                },
                g_object_ref(self->window_));
            // A refused commit returns here, so it is never also reported as loaded.
            return;
        }
        if (event == WEBKIT_LOAD_FINISHED) {
            std::printf("[host] document window loaded %s\n", uri);
            std::fflush(stdout);
        }
    }

    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer data) {
        auto* self = static_cast<DocumentWindow*>(data);
        // Responses go through the same main-frame helper as the main window, with this window's
        // single document as the only admitted address.
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
            return decide_main_frame_response(
                decision, [self](std::string_view uri, bool supported) {
                    return document_window_response(self->uri_, uri, supported);
                });
        }
        auto* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        const std::string_view address{uri ? uri : ""};
        // A new-window request from a document window never opens another document window: app
        // addresses are refused, web addresses may go to the browser.
        const auto verdict =
            type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION
                ? (is_web_address(address) ? Navigation::OpenInSystemBrowser : Navigation::Refuse)
                : document_window_action(self->uri_, address);
        if (verdict == Navigation::Allow) return FALSE;
        // Only a user gesture lets a web address reach the system browser; scripted navigations to
        // the web are refused and logged.
        if (verdict == Navigation::OpenInSystemBrowser &&
            webkit_navigation_action_is_user_gesture(action)) {
            open_in_system_browser(self->window_, uri);
        } else {
            g_message("[navigation] refused %s in a document window", uri ? uri : "(none)");
        }
        // Every verdict but Allow ignores the decision, including the hand-off to the browser, so
        // this view stays on its document.
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }

    // The address the window was opened with, fragment included; document_window_action and
    // document_window_response compare it with fragments stripped.
    std::string uri_;
    WebKitWebView* view_ = nullptr;  // owned by window_
    GtkWindow* window_ = nullptr;
};

// Answers one bridge call. The reply object and the view are only touched on the main thread.
class GtkReplyTransport final : public bridge::ReplyTransport {
  public:
    // Takes its own references on the reply and the script context, but only a weak reference on
    // the view, so a pending call does not keep a closed view alive.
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
        // The weak reference is cleared right here; only the strong references are handed to the
        // main thread.
        g_weak_ref_clear(&view_);
    }

    // The JSON text goes back as a JavaScript string value; nothing on this side parses it.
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
        // A view that is already gone drops the script without any error reaching the caller.
        if (!view) return;
        post_to_main_thread([view = view.release(), text = std::move(script)] {
            // The address is checked when the task runs, not when it was queued: a page that has
            // meanwhile left the app origin never receives the script.
            if (is_app_uri(webkit_web_view_get_uri(view))) {
                webkit_web_view_evaluate_javascript(view, text.c_str(), -1, nullptr, nullptr,
                                                    nullptr, nullptr, nullptr);
            }
            g_object_unref(view);
        });
    }

  private:
    // The destructor empties these with release() before posting, so their deleters never run off
    // the main thread.
    std::unique_ptr<WebKitScriptMessageReply, ReplyUnref> reply_;
    GObjectPtr<JSCContext> context_;
    // Weak so that a transport kept by a worker does not keep the view alive.
    GWeakRef view_;
};

// Builds and drives the one main window. It owns the web context and content manager; the view and
// GtkWindow belong to GTK. It lives on run_main_window's stack through gtk_main, and its address
// is the data pointer of every signal and of the app scheme handler.
class MainWindow {
  public:
    MainWindow(const WindowSettings& settings, WindowDelegate& delegate)
        : settings_(settings), delegate_(delegate) {}

    // The order matters: the scheme handler and content manager must exist before the view is made
    // with them, and the view must have its signals before the first load_uri.
    tl::expected<void, std::string> create() {
        // Cookies, storage and cache go under the directories named in the settings.
        GObjectPtr<WebKitWebsiteDataManager> data_manager{webkit_website_data_manager_new(
            "base-data-directory", settings_.data_directory.c_str(), "base-cache-directory",
            settings_.cache_directory.c_str(), nullptr)};
        context_.reset(webkit_web_context_new_with_website_data_manager(data_manager.get()));
        if (!context_)
            return tl::make_unexpected(std::string{"the browser context could not be created"});

        auto* security = webkit_web_context_get_security_manager(context_.get());
        // Marking the scheme secure lets app pages count as a secure origin in WebKit's checks, as
        // https pages do.
        webkit_security_manager_register_uri_scheme_as_secure(security, "app");
        // No destroy notify is given; this pointer must stay valid as long as the context may call
        // the handler, which the stack lifetime through gtk_main provides.
        webkit_web_context_register_uri_scheme(context_.get(), "app", &MainWindow::on_app_request,
                                               this, nullptr);
        g_signal_connect(context_.get(), "download-started", G_CALLBACK(&MainWindow::on_download),
                         this);
        // Automation is opt-in; without this call the context accepts no remote control session.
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
        // Connected under the handler's name as signal detail before the handler is registered, so
        // the handler has a receiver from the moment it exists.
        g_signal_connect(content_.get(), ("script-message-with-reply-received::" + handler).c_str(),
                         G_CALLBACK(&MainWindow::on_script_message), this);
        // A null world name registers the handler in the page's default script world, where the
        // front end's own scripts run.
        webkit_user_content_manager_register_script_message_handler_with_reply(
            content_.get(), handler.c_str(), nullptr);

        view_ = WEBKIT_WEB_VIEW(
            g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                         "user-content-manager", content_.get(), "is-controlled-by-automation",
                         settings_.automation == Automation::On ? TRUE : FALSE, nullptr));
        auto* web_settings = webkit_web_view_get_settings(view_);
        // Developer tools, console output to stdout and the context menu all follow the automation
        // switch; a normal run gets none of them.
        const bool developer = settings_.automation == Automation::On;
        webkit_settings_set_enable_developer_extras(web_settings, developer);
        webkit_settings_set_javascript_can_open_windows_automatically(web_settings, FALSE);
        // Page console lines help read a failed test run; users' runs keep them private.
        webkit_settings_set_enable_write_console_messages_to_stdout(web_settings, developer);
        GdkRGBA background{};
        // A colour string that gdk_rgba_parse rejects leaves WebKit's default background.
        if (gdk_rgba_parse(&background, settings_.background_colour.c_str())) {
            webkit_web_view_set_background_color(view_, &background);
        }
        g_signal_connect(view_, "decide-policy", G_CALLBACK(&MainWindow::on_decide_policy), this);
        g_signal_connect(view_, "close", G_CALLBACK(&MainWindow::on_view_close), this);
        g_signal_connect(view_, "load-changed", G_CALLBACK(&MainWindow::on_load_changed), this);
        g_signal_connect(view_, "web-process-terminated",
                         G_CALLBACK(&MainWindow::on_web_process_terminated), this);
        if (!developer) suppress_context_menu(view_);

        window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
        gtk_widget_set_name(GTK_WIDGET(window_), settings_.label.c_str());
        gtk_window_set_title(window_, settings_.title.c_str());
        gtk_window_set_default_size(window_, settings_.width, settings_.height);
        GdkGeometry geometry{};
        geometry.min_width = settings_.min_width;
        geometry.min_height = settings_.min_height;
        // Only the minimum-size hint is set; the window has no maximum.
        gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
        gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
        gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
        // Closing the main window ends gtk_main, which makes run_main_window return and the
        // program leave main.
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
        // Only the path goes to the delegate; host, query and fragment play no part in the answer.
        auto answer = self->delegate_.serve_asset(webkit_uri_scheme_request_get_path(request));
        // g_bytes_new copies the body, so answer may go out of scope before WebKit reads the
        // stream.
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

    // The message is answered only while the view shows an app address; the address checked is the
    // view's current one when the message is handled.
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
        // The text is freed when this function returns, and handle_message gets it as a
        // string_view, so a command that keeps it beyond the call has to copy it.
        g_autofree char* text = jsc_value_to_string(value);
        // The transport is shared so a command may answer later from any thread; each send_reply
        // posts its value to the main thread.
        self->delegate_.handle_message(text, std::make_shared<GtkReplyTransport>(
                                                 reply, jsc_value_get_context(value), self->view_));
        // TRUE tells WebKit the reply is being handled here, even though the answer may come
        // later.
        return TRUE;
    }

    // Responses are checked with main_frame_response; actions and new-window requests get their
    // verdicts from the navigation policy functions and are carried out here.
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer data) {
        auto* self = static_cast<MainWindow*>(data);
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
            return decide_main_frame_response(decision, main_frame_response);
        }
        auto* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        const std::string_view address{uri ? uri : ""};
        // Only a clicked link counts as a move to the web; any other navigation there comes back
        // as Refuse.
        const auto verdict =
            type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION
                ? new_window_action(address)
                : navigation_action(address,
                                    webkit_navigation_action_get_navigation_type(action) ==
                                        WEBKIT_NAVIGATION_TYPE_LINK_CLICKED,
                                    self->settings_.frame_origins);
        switch (verdict) {
            case Navigation::Allow:
                return FALSE;
            // navigation_action yields this only for clicked links, so navigation actions open the
            // browser directly; a new-window request needs a user gesture, so window.open without
            // one opens nothing.
            case Navigation::OpenInSystemBrowser:
                if (webkit_navigation_action_is_user_gesture(action) ||
                    type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
                    open_in_system_browser(self->window_, uri);
                }
                break;
            // uri is non-null here, since new_window_action answers this only for an app address.
            case Navigation::OpenDocumentWindow:
                // Never a child of this page: no opener, no bridge, one document.
                DocumentWindow::open(self->context_.get(), self->settings_, uri);
                break;
            default:
                g_message("[navigation] refused %s", std::string{text_or_none(uri)}.c_str());
                break;
        }
        // The page stays where it is for every verdict but Allow; the browser launch or document
        // window is the only effect.
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }

    // Connected per download with the MainWindow as data; the finished and failed handlers use no
    // data.
    static void on_download(WebKitWebContext*, WebKitDownload* download, gpointer data) {
        g_signal_connect(download, "decide-destination",
                         G_CALLBACK(&MainWindow::on_decide_destination), data);
        g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload* d, gpointer) {
                             g_message("[downloads] saved %s", webkit_download_get_destination(d));
                         }),
                         nullptr);
        g_signal_connect(download, "failed",
                         G_CALLBACK(+[](WebKitDownload* d, GError* error, gpointer) {
                             g_warning("[downloads] failed: %s", error->message);
                             // The destination may still be the empty reserved file;
                             // remove_reserved_name decides whether to unlink it.
                             remove_reserved_name(webkit_download_get_destination(d));
                         }),
                         nullptr);
    }

    static gboolean on_decide_destination(WebKitDownload* download, const char* suggested,
                                          gpointer data) {
        auto* self = static_cast<MainWindow*>(data);
        // A null suggested name becomes empty; choosing the final name is left to the delegate.
        auto target = self->delegate_.download_destination(suggested ? suggested : "");
        if (!target) {
            g_warning("[downloads] %s", target.error().c_str());
            // Without a reserved name the download is cancelled; returning TRUE marks the
            // destination as decided here.
            webkit_download_cancel(download);
            return TRUE;
        }
        // WebKit takes the destination as a file URI, not a path.
        g_autofree char* uri = g_filename_to_uri(target->c_str(), nullptr, nullptr);
        // The name was reserved by creating the file exclusively; the download replaces that
        // empty file and nothing else.
        webkit_download_set_allow_overwrite(download, TRUE);
        webkit_download_set_destination(download, uri);
        return TRUE;
    }

    // A failed download leaves its reserved name empty; give the name back.
    static void remove_reserved_name(const char* destination_uri) {
        // A download that fails before its destination was decided has no destination and nothing
        // to remove.
        if (destination_uri == nullptr) return;
        g_autofree char* path = g_filename_from_uri(destination_uri, nullptr, nullptr);
        struct stat info {};
        // lstat does not follow a link, so only a plain regular file of size zero is unlinked; a
        // failure after some bytes were written leaves the partial file in place.
        if (path != nullptr && ::lstat(path, &info) == 0 && S_ISREG(info.st_mode) &&
            info.st_size == 0) {
            ::unlink(path);
        }
    }

    // create-web-view returns the existing main view, so an automation session drives the window
    // the program already shows instead of opening a new one.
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

    // A page's window.close() ends the program: destroying the window fires the destroy handler
    // that quits gtk_main.
    static gboolean on_view_close(WebKitWebView*, gpointer data) {
        gtk_widget_destroy(GTK_WIDGET(static_cast<MainWindow*>(data)->window_));
        return TRUE;
    }

    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
        // Documents that never pass the response check (about:blank) are caught here: a main
        // frame that commits to anything but the app goes back to the start document.
        if (event == WEBKIT_LOAD_COMMITTED && !is_app_uri(webkit_web_view_get_uri(view))) {
            // Reloading the start document makes a stray commit fall back to the workspace rather
            // than stay on a foreign page.
            auto* self = static_cast<MainWindow*>(data);
            g_message("[navigation] refused %s in the main frame",
                      std::string{text_or_none(webkit_web_view_get_uri(view))}.c_str());
            const std::string start = std::string{app_origin} + self->settings_.start_path;
            webkit_web_view_load_uri(view, start.c_str());
            return;
        }
        if (event == WEBKIT_LOAD_FINISHED) {
            std::printf("[host] loaded %s\n", webkit_web_view_get_uri(view));
            std::fflush(stdout);
        }
    }

    // Only logged; the view is not reloaded here.
    static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                          gpointer) {
        g_warning("[host] the web process ended (%s)",
                  reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed" : "memory limit or request");
    }

    // Held by reference: the settings object must outlive the window, which holds while main's
    // context lives.
    const WindowSettings& settings_;
    WindowDelegate& delegate_;
    GObjectPtr<WebKitWebContext> context_;
    GObjectPtr<WebKitUserContentManager> content_;
    WebKitWebView* view_ = nullptr;  // owned by window_
    GtkWindow* window_ = nullptr;    // owned by GTK until destroyed
};

// Boxes the std::function so it can travel through GLib's gpointer data.
struct MainThreadWork {
    std::function<void()> work;
};

// One-shot: G_SOURCE_REMOVE keeps both immediate and timed tasks from repeating.
gboolean run_posted(gpointer data) {
    static_cast<MainThreadWork*>(data)->work();
    return G_SOURCE_REMOVE;
}

// GLib calls this destroy notify after the task has run, or when the source is dropped without
// running, so each posted task is deleted once.
void free_posted(gpointer data) {
    delete static_cast<MainThreadWork*>(data);
}

}  // namespace

tl::expected<void, std::string> run_main_window(const WindowSettings& settings,
                                                WindowDelegate& delegate) {
    // Null arguments mean GTK sees no command-line options; a missing display is returned as an
    // error instead of aborting.
    if (!gtk_init_check(nullptr, nullptr)) {
        return tl::make_unexpected(std::string{"no display could be opened"});
    }
    MainWindow window{settings, delegate};
    // If create fails, gtk_main never starts and the error goes back to the caller.
    if (auto created = window.create(); !created) return created;
    // Blocks until the destroy handler calls gtk_main_quit; window stays alive all that time
    // because it is a local of this frame.
    gtk_main();
    return {};
}

// A positive delay schedules a one-shot timeout, the 150 ms restart hop being one such case. Zero
// or a negative delay uses g_main_context_invoke_full, which on the default context runs the task
// at once when called from the thread running the loop and queues it otherwise.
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
