/*
 * Turns addresses into Navigation verdicts without any toolkit state; the gtk callbacks only carry
 * out what these functions return. The main frame admits the app origin alone, and frames also
 * admit configured origins and a few local schemes. Document windows admit their own document
 * under any fragment. Origin tests need an exact match or a following slash.
 */
#include "navigation_policy.hpp"

namespace tovra {
namespace {

// No '#' gives npos, and substr(0, npos) returns the whole address unchanged.
std::string_view without_fragment(std::string_view uri) {
    return uri.substr(0, uri.find('#'));
}

bool is_same_document(std::string_view document_uri, std::string_view uri) {
    return is_app_address(uri) && without_fragment(uri) == without_fragment(document_uri);
}

bool is_frame_address(std::string_view uri, const std::vector<std::string>& frame_origins) {
    if (uri.starts_with("about:blank") || uri.starts_with("about:srcdoc") ||
        uri.starts_with("data:") || uri.starts_with("blob:app://localhost/")) {
        return true;
    }
    for (const auto& origin : frame_origins) {
        if (uri == origin ||
            (uri.starts_with(origin) && uri.size() > origin.size() && uri[origin.size()] == '/')) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool is_app_address(std::string_view uri) {
    return uri == app_origin || (uri.starts_with(app_origin) && uri.size() > app_origin.size() &&
                                 uri[app_origin.size()] == '/');
}

bool is_web_address(std::string_view uri) {
    return uri.starts_with("https://") || uri.starts_with("http://");
}

Navigation navigation_action(std::string_view uri, bool link_clicked,
                             const std::vector<std::string>& frame_origins) {
    if (is_app_address(uri) || is_frame_address(uri, frame_origins)) return Navigation::Allow;
    // Web addresses reach the browser only from a clicked link; a script or redirect to them is
    // refused.
    if (link_clicked && is_web_address(uri)) return Navigation::OpenInSystemBrowser;
    return Navigation::Refuse;
}

Navigation main_frame_response(std::string_view uri, bool mime_type_supported) {
    // Unsupported types are downloaded whatever their address.
    if (!mime_type_supported) return Navigation::Download;
    return is_app_address(uri) ? Navigation::Allow : Navigation::Refuse;
}

Navigation new_window_action(std::string_view uri) {
    if (is_app_address(uri)) return Navigation::OpenDocumentWindow;
    if (is_web_address(uri)) return Navigation::OpenInSystemBrowser;
    return Navigation::Refuse;
}

Navigation document_window_action(std::string_view document_uri, std::string_view uri) {
    // WebKit's built-in PDF viewer runs in frames of its own scheme.
    if (is_same_document(document_uri, uri) || uri.starts_with("webkit-pdfjs-viewer://") ||
        uri.starts_with("about:blank")) {
        return Navigation::Allow;
    }
    if (is_web_address(uri)) return Navigation::OpenInSystemBrowser;
    return Navigation::Refuse;
}

Navigation document_window_response(std::string_view document_uri, std::string_view uri,
                                    bool mime_type_supported) {
    if (!mime_type_supported) return Navigation::Download;
    return is_same_document(document_uri, uri) ? Navigation::Allow : Navigation::Refuse;
}

}  // namespace tovra
