#pragma once
// Where each window of the host may go. Pure functions of addresses, so the rules are tested
// without a display; platform/gtk/ applies them in its policy callbacks.
//
// The main frame of the main window shows only the app's own origin: anything else there could
// pass for the workspace. Frames inside it may show the admitted frame origins and the blank,
// data and app-made blob documents that card entry and previews use. A new window on an app
// address opens a document window that shows that one document and nothing else; web addresses
// go to the system browser.

#include <string>
#include <string_view>
#include <vector>

namespace tovra {

inline constexpr std::string_view app_origin = "app://localhost";

// Exactly the app origin: "app://localhost" or "app://localhost/..." (not "app://localhostx").
bool is_app_address(std::string_view uri);
bool is_web_address(std::string_view uri);  // http:// or https://

enum class Navigation {
    Allow,
    Refuse,
    OpenInSystemBrowser,  // refused here, handed to the desktop's browser
    OpenDocumentWindow,   // refused here, shown in a window of its own
    Download,             // the response is saved into Downloads, never shown
};

// A navigation action; the toolkit does not say whether it targets the main frame or a frame,
// so frame addresses pass here and main_frame_response() holds the main frame to the app.
Navigation navigation_action(std::string_view uri, bool link_clicked,
                             const std::vector<std::string>& frame_origins);

// The response of the main frame's document, before it is shown.
Navigation main_frame_response(std::string_view uri, bool mime_type_supported);

// window.open and links with a target.
Navigation new_window_action(std::string_view uri);

// A document window: the document itself (any fragment) and the frames a PDF viewer uses...
Navigation document_window_action(std::string_view document_uri, std::string_view uri);
// ...while its main frame shows that document only.
Navigation document_window_response(std::string_view document_uri, std::string_view uri,
                                    bool mime_type_supported);

}  // namespace tovra
