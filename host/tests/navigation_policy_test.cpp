/*
 * Checks the pure decision functions that tell the web view what to do with a navigation: allow
 * it, refuse it, download it, open it in the system browser, or open a one-document window. The
 * main frame may show only the app origin. Subframes may also load a fixed list of origins, and
 * clicked web links leave the app. A document window stays on its one document. Each function
 * takes a URI and a few flags and returns a Navigation value, so the tests need no web view.
 */
#include "navigation_policy.hpp"

#include <gtest/gtest.h>

namespace tovra {
namespace {

// Origins that a subframe may load besides the app's own. Matching is by exact origin, so a longer
// host or another port is refused.
const std::vector<std::string> frame_origins{"https://js.stripe.com", "http://127.0.0.1:5001"};

TEST(NavigationPolicy, TheMainFrameShowsOnlyTheAppOrigin) {
    struct Case {
        std::string_view uri;
        bool supported;
        Navigation expected;
    };
    // supported says whether the view can display the resource. When it cannot, the main frame
    // downloads it instead, even a blob that it would refuse to show.
    for (const auto& [uri, supported, expected] : std::initializer_list<Case>{
             {"app://localhost/index.html", true, Navigation::Allow},
             {"app://localhost/reservations/abc#x", true, Navigation::Allow},
             {"app://localhost.example/index.html", true, Navigation::Refuse},
             {"app://localhostx", true, Navigation::Refuse},
             {"data:text/html,<h1>Sign in</h1>", true, Navigation::Refuse},
             {"blob:app://localhost/5a1c", true, Navigation::Refuse},
             {"about:blank", true, Navigation::Refuse},
             {"about:srcdoc", true, Navigation::Refuse},
             {"https://js.stripe.com/v3/", true, Navigation::Refuse},
             {"http://127.0.0.1:5001/v0/b/bucket/o/page.html", true, Navigation::Refuse},
             // Not shown at all: saved into Downloads (a blob the page made, a CSV link).
             {"blob:app://localhost/5a1c", false, Navigation::Download},
             {"app://localhost/report.xlsx", false, Navigation::Download},
         }) {
        EXPECT_EQ(main_frame_response(uri, supported), expected) << uri;
    }
}

TEST(NavigationPolicy, FramesMayLoadTheirOriginsAndWebLinksGoToTheSystemBrowser) {
    struct Case {
        std::string_view uri;
        bool link_clicked;
        Navigation expected;
    };
    // link marks a user click. Only then does an https address outside the allowed origins go to
    // the system browser, and file or javascript addresses are refused either way.
    for (const auto& [uri, link, expected] : std::initializer_list<Case>{
             {"app://localhost/index.html", false, Navigation::Allow},
             {"https://js.stripe.com/v3/elements-inner.html", false, Navigation::Allow},
             {"https://js.stripe.com", false, Navigation::Allow},
             {"https://js.stripe.com.evil.example/x", false, Navigation::Refuse},
             {"http://127.0.0.1:50010/x", false, Navigation::Refuse},
             {"about:blank", false, Navigation::Allow},
             {"blob:app://localhost/1", false, Navigation::Allow},
             {"blob:http://127.0.0.1:5001/1", false, Navigation::Refuse},
             {"https://example.com/help", true, Navigation::OpenInSystemBrowser},
             {"https://example.com/help", false, Navigation::Refuse},
             {"file:///etc/passwd", true, Navigation::Refuse},
             {"javascript:alert(1)", true, Navigation::Refuse},
         }) {
        EXPECT_EQ(navigation_action(uri, link, frame_origins), expected) << uri;
    }
}

TEST(NavigationPolicy, NewWindowsOnAppAddressesShowOneDocument) {
    const std::string_view agreement =
        "app://localhost/docs/legal/commercial-partners/agreement.pdf";
    // A new window on an app address becomes a document window. Web addresses go to the system
    // browser, and data and blob addresses are refused.
    EXPECT_EQ(new_window_action(agreement), Navigation::OpenDocumentWindow);
    EXPECT_EQ(new_window_action("https://stelvo.example/terms"), Navigation::OpenInSystemBrowser);
    EXPECT_EQ(new_window_action("data:text/html,x"), Navigation::Refuse);
    EXPECT_EQ(new_window_action("blob:app://localhost/1"), Navigation::Refuse);

    struct Case {
        std::string_view uri;
        Navigation expected;
    };
    for (const auto& [uri, expected] : std::initializer_list<Case>{
             {agreement, Navigation::Allow},
             {"app://localhost/docs/legal/commercial-partners/agreement.pdf#page=2",
              Navigation::Allow},
             {"webkit-pdfjs-viewer://pdfjs/web/viewer.html", Navigation::Allow},
             {"about:blank", Navigation::Allow},
             {"app://localhost/index.html", Navigation::Refuse},
             {"data:text/html,x", Navigation::Refuse},
             {"https://example.com/", Navigation::OpenInSystemBrowser},
         }) {
        // Inside a document window, its own document (with or without a fragment), the built-in
        // PDF viewer and about:blank are allowed. Other app pages are refused, and web addresses
        // leave for the system browser.
        EXPECT_EQ(document_window_action(agreement, uri), expected) << uri;
    }
    // For the main resource response, only the window's own document is shown, and it is
    // downloaded when the view cannot display it.
    EXPECT_EQ(document_window_response(agreement, agreement, true), Navigation::Allow);
    EXPECT_EQ(document_window_response(agreement, "about:blank", true), Navigation::Refuse);
    EXPECT_EQ(document_window_response(agreement, "app://localhost/index.html", true),
              Navigation::Refuse);
    EXPECT_EQ(document_window_response(agreement, agreement, false), Navigation::Download);
}

}  // namespace
}  // namespace tovra
