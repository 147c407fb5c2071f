#pragma once

#include <string>

namespace tovra {

// Sources of the content security policy by kind; each is a space-separated list of CSP
// sources, empty when the kind is not used.
struct PolicySources {
    std::string maps_hosts;  // maps API host, static maps content host
    std::string stripe_script_host;
    std::string stripe_hooks_host;
    std::string stripe_api_hosts;  // API and two telemetry hosts
    std::string cloud_storage_host;
    std::string firebase_storage_host;
    std::string openfreemap_host;
    std::string google_wildcard_hosts;  // any subdomain of the Google APIs / static domains
    std::string fonts_style_host;
    std::string fonts_file_host;
    std::string firebase_auth_hosts;  // identity toolkit, secure token
    std::string firestore_host;
    std::string installations_host;
    std::string google_apis_host;
    std::string company_api_host;
    std::string geoapify_host;
    std::string nyc_open_data_host;
    std::string qr_host;  // the passenger link's QR image (img-src)
    // The local cloud (local profile only): admitted wherever the front end reaches it...
    std::string local_cloud;
    // ...except for scripts: it also serves user uploads, so script-src names only the paths of
    // its stand-in scripts (space-separated, each beginning with "/"; one ending in "/" admits
    // what lies below it, as CSP path matching goes).
    std::string local_script_paths;
};

// The sources compiled in by the build; local_cloud is the given address in the local profile
// and empty in the cloud profile.
PolicySources policy_sources_from_build(std::string_view local_cloud_url);

// The policy header value; one directive per kind of resource, sources in a fixed order.
std::string content_security_policy(const PolicySources& sources);

}  // namespace tovra
