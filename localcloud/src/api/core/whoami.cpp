#include "api/core/whoami.hpp"

#include "api/account_document.hpp"

namespace lc::api::core {

namespace {

nlohmann::json claim(const nlohmann::json& claims, const char* name) {
    auto it = claims.find(name);
    return it != claims.end() && it->is_string() ? *it : nlohmann::json(nullptr);
}

// The account document's `code` is authoritative; the token's claim stands in when the account
// has no document yet.
Reply whoami(Context& context) {
    const auto& claims = context.principal.claims;
    nlohmann::json code = claim(claims, "code");
    if (auto document = read_account_document(context.services, context.principal.uid)) {
        if (auto stored = document->find("code"); stored != document->end() && stored->is_string()) {
            code = *stored;
        }
    }
    return ok({{"uid", context.principal.uid},
               {"email", context.principal.email},
               {"role", claim(claims, "role")},
               {"activeRole", claim(claims, "activeRole")},
               {"code", code}});
}

}  // namespace

std::vector<Endpoint> endpoints() { return {{"GET", "whoami", whoami, Tenant::none()}}; }

}  // namespace lc::api::core
