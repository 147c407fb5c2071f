/*
 * Builds the value of the content security policy header from host lists compiled into the build.
 * policy_sources_from_build fills a PolicySources from build constants and adds the local cloud
 * address only in the local profile. content_security_policy then turns it into eight directives
 * joined by "; ", each listing its sources in a fixed order. Empty source lists drop out of a
 * directive, so the same code serves both profiles.
 */
#include "security_policy.hpp"

#include <initializer_list>
#include <string_view>

#include "build_settings.hpp"

namespace tovra {
namespace {

// Joins the name and the non-empty sources with single spaces, so an empty source leaves no double
// space. Example: ("frame-src", {"", "", ""}) yields just "frame-src", and ("worker-src",
// {"'self'", "blob:"}) yields "worker-src 'self' blob:".
std::string directive(std::string_view name, std::initializer_list<std::string_view> sources) {
    std::string text{name};
    for (auto source : sources) {
        if (source.empty()) continue;
        text += ' ';
        text += source;
    }
    return text;
}

// "http://127.0.0.1:5001" and "/maps/api/js /v3/" -> "http://127.0.0.1:5001/maps/api/js
// http://127.0.0.1:5001/v3/". Words that are not absolute paths are left out.
std::string sources_with_paths(std::string_view origin, std::string_view paths) {
    std::string sources;
    if (origin.empty()) return sources;
    // Words are split on single spaces. A run of spaces gives empty words, which fail the leading
    // '/' test below and vanish. After the last word, start lands one past the end and the loop
    // stops.
    for (std::size_t start = 0; start < paths.size();) {
        auto end = paths.find(' ', start);
        if (end == std::string_view::npos) end = paths.size();
        const auto path = paths.substr(start, end - start);
        start = end + 1;
        // A word holding a quote, comma or semicolon is dropped as well, because such a word could
        // end the source list or the directive early.
        if (!path.starts_with('/') || path.find_first_of(";,'\"") != std::string_view::npos) {
            continue;
        }
        if (!sources.empty()) sources += ' ';
        sources.append(origin).append(path);
    }
    return sources;
}

}  // namespace

// local_cloud stays empty in the cloud profile whatever address is passed, so every directive that
// lists it, and the local script paths, contribute nothing there.
PolicySources policy_sources_from_build(std::string_view local_cloud_url) {
    return PolicySources{
        .maps_hosts = std::string{build::csp_maps_hosts},
        .stripe_script_host = std::string{build::csp_stripe_script_host},
        .stripe_hooks_host = std::string{build::csp_stripe_hooks_host},
        .stripe_api_hosts = std::string{build::csp_stripe_api_hosts},
        .cloud_storage_host = std::string{build::csp_cloud_storage_host},
        .firebase_storage_host = std::string{build::csp_firebase_storage_host},
        .openfreemap_host = std::string{build::csp_openfreemap_host},
        .google_wildcard_hosts = std::string{build::csp_google_wildcard_hosts},
        .fonts_style_host = std::string{build::csp_fonts_style_host},
        .fonts_file_host = std::string{build::csp_fonts_file_host},
        .firebase_auth_hosts = std::string{build::csp_firebase_auth_hosts},
        .firestore_host = std::string{build::csp_firestore_host},
        .installations_host = std::string{build::csp_installations_host},
        .google_apis_host = std::string{build::csp_google_apis_host},
        .company_api_host = std::string{build::csp_company_api_host},
        .geoapify_host = std::string{build::csp_geoapify_host},
        .nyc_open_data_host = std::string{build::csp_nyc_open_data_host},
        .qr_host = std::string{build::csp_qr_host},
        .local_cloud = build::local_profile ? std::string{local_cloud_url} : std::string{},
        .local_script_paths = std::string{build::csp_local_script_paths},
    };
}

std::string content_security_policy(const PolicySources& s) {
    const std::string_view local = s.local_cloud;
    // Empty unless the local cloud is set, because sources_with_paths returns nothing for an empty
    // origin.
    const std::string local_scripts = sources_with_paths(local, s.local_script_paths);
    // Uploads and deletes of the Storage SDK are XHRs to the Firebase Storage host, so it joins
    // connect-src as well as img-src; in the local profile they go to the local cloud.
    const std::string directives[] = {
        directive("default-src", {"'self'"}),
        directive("script-src", {"'self'", s.maps_hosts, s.stripe_script_host, local_scripts}),
        directive("img-src",
                  {"'self'", "data:", "blob:", s.cloud_storage_host, s.firebase_storage_host,
                   s.openfreemap_host, s.maps_hosts, s.google_wildcard_hosts, s.qr_host, local}),
        directive("style-src", {"'self'", "'unsafe-inline'", s.fonts_style_host, local}),
        directive("font-src", {"'self'", "data:", s.fonts_file_host, local}),
        directive("frame-src", {s.stripe_script_host, s.stripe_hooks_host, local}),
        directive("worker-src", {"'self'", "blob:"}),
        directive("connect-src", {"'self'", local, s.firebase_auth_hosts, s.firestore_host,
                                  s.installations_host, s.google_apis_host, s.firebase_storage_host,
                                  s.company_api_host, s.openfreemap_host, s.geoapify_host,
                                  s.maps_hosts, s.stripe_api_hosts, s.nyc_open_data_host}),
    };
    // Directives are separated by "; ", with no separator before the first or after the last.
    std::string policy;
    for (const auto& text : directives) {
        if (!policy.empty()) policy += "; ";
        policy += text;
    }
    return policy;
}

}  // namespace tovra
