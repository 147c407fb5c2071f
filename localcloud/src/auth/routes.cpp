// The Identity Toolkit and secure-token endpoints the Firebase Auth SDK calls when connected to
// the local cloud as its emulator.
#include "auth/routes.hpp"

#include <memory>

#include <fmt/format.h>

#include "auth/accounts.hpp"
#include "auth/passwords.hpp"
#include "http/parse.hpp"
#include "http/workers.hpp"
#include "services.hpp"

namespace lc::auth {

namespace {

// Route paths are this prefix plus an action name; for example, "signUp" is matched at this prefix
// followed by signUp.
constexpr std::string_view toolkit = "/identitytoolkit.googleapis.com/v1/accounts:";

// The code becomes both the top-level message and the single entry in errors; the status defaults
// to 400.
http::Response auth_error(std::string_view code, int status = 400) {
    std::string message(code);
    return http::Response::json(
        status, {{"error",
                  {{"code", status},
                   {"message", message},
                   {"errors", {{{"message", message}, {"domain", "global"}, {"reason", "invalid"}}}}}}});
}

// Only Internal maps to 500; every other failure, TooManyAttempts included, is a 400 carrying its
// wire code.
http::Response failure_response(AuthFailure failure) {
    return auth_error(wire_code(failure), failure == AuthFailure::Internal ? 500 : 400);
}

// The JSON body, or an error answer in the form the SDK reads.
tl::expected<nlohmann::json, http::Response> json_body(const http::Request& request) {
    auto body = http::parse_json_body(request.body);
    // Any body that parse_json_body does not return as a JSON object is refused here, before any
    // handler sees it.
    if (!body.is_object()) return tl::unexpected(auth_error("INVALID_JSON_PAYLOAD_RECEIVED"));
    return body;
}

std::string string_member(const nlohmann::json& body, const char* name) {
    auto it = body.find(name);
    // A missing member and a member that is not a string both read as an empty string, so a number
    // sent as email is treated like no email.
    return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool is_json_content_type(std::optional<std::string_view> value) {
    if (!value) return false;
    // Parameters after ';' are dropped and case is ignored, so "Application/JSON; charset=utf-8"
    // passes.
    const std::string_view type = value->substr(0, value->find(';'));
    return http::equals_ignoring_case(type, "application/json");
}

// Sign-in, sign-up and password reset change state on an address alone, so a page elsewhere
// must not be able to post them: they take only JSON (which a cross-site form cannot send
// without a preflight) and, when the browser names the page's origin, only the workspace's own.
// Requests without Origin come from local programs (the command line, tests) and stay allowed.
std::optional<http::Response> refuse_cross_site(const http::Origins& origins,
                                                const http::Request& request) {
    // An Origin header that origins does not admit is refused with 403 before the body is parsed;
    // a request with no Origin header skips this check.
    if (auto origin = request.header("Origin"); origin && !origins.admits(*origin)) {
        return auth_error("This page's origin may not call the sign-in service", 403);
    }
    // A missing Content-Type also fails this check, with 415.
    if (!is_json_content_type(request.header("Content-Type"))) {
        return auth_error("The request body must be sent as application/json", 415);
    }
    return std::nullopt;
}

// expiresIn is sent as a decimal string, so 3600 becomes "3600"; registered is a constant true.
nlohmann::json session_json(const SignInResult& session, std::string_view kind) {
    return {{"kind", kind},
            {"localId", session.account.uid},
            {"email", session.account.email},
            {"displayName", session.account.display_name},
            {"idToken", session.id_token},
            {"registered", true},
            {"refreshToken", session.refresh_token},
            {"expiresIn", std::to_string(session.expires_in)}};
}

// customAttributes carries the claims as a JSON-encoded string, not as a nested object. Timestamps
// are strings in milliseconds, except passwordUpdatedAt, which is a number, and validSince, which
// is in seconds (created_at_ms 5000 gives "5").
nlohmann::json user_json(const Account& account) {
    nlohmann::json user = {
        {"localId", account.uid},
        {"email", account.email},
        {"emailVerified", account.email_verified},
        {"displayName", account.display_name},
        {"providerUserInfo",
         {{{"providerId", "password"},
           {"rawId", account.email},
           {"email", account.email},
           {"federatedId", account.email},
           {"displayName", account.display_name}}}},
        // The SDK only checks that this is present (it marks a password account); the hash
        // itself never leaves the server.
        {"passwordHash", "UkVEQUNURUQ="},
        {"passwordUpdatedAt", account.created_at_ms},
        {"validSince", std::to_string(account.created_at_ms / 1000)},
        {"disabled", account.disabled},
        {"createdAt", std::to_string(account.created_at_ms)},
        {"lastLoginAt", std::to_string(account.last_login_at_ms)},
        {"customAttributes", account.custom_claims.dump()},
    };
    return user;
}

// The idToken is verified first, and a disabled account found by the verifier maps to
// USER_DISABLED. The account is then read afresh: a database error gives 500, a missing uid gives
// USER_NOT_FOUND, and a disabled flag gives USER_DISABLED even if the token check passed.
http::Response lookup(Accounts& accounts, const TokenVerifier& tokens, const nlohmann::json& body) {
    auto principal = tokens.verify_id_token(string_member(body, "idToken"));
    if (!principal) {
        return auth_error(principal.error() == TokenError::AccountDisabled ? "USER_DISABLED"
                                                                           : "INVALID_ID_TOKEN");
    }
    auto account = accounts.find_by_uid(principal->uid);
    if (!account) return failure_response(AuthFailure::Internal);
    if (!*account) return auth_error("USER_NOT_FOUND");
    if ((*account)->disabled) return auth_error("USER_DISABLED");
    return http::Response::json(200, {{"kind", "identitytoolkit#GetAccountInfoResponse"},
                                      {"users", {user_json(**account)}}});
}

// Only PASSWORD_RESET is accepted, and any other type is echoed back inside the error. The address
// is validated in its normalised form, and that form is what the answer echoes, so a padded,
// capitalised address comes back trimmed and lower-cased.
http::Response send_oob_code(Accounts& accounts, const nlohmann::json& body) {
    auto type = string_member(body, "requestType");
    if (type != "PASSWORD_RESET") return auth_error("INVALID_REQ_TYPE : " + type);
    auto email = string_member(body, "email");
    if (!looks_like_email(normalise_email(email))) return auth_error("INVALID_EMAIL");
    // Unknown addresses answer alike, so the endpoint does not reveal who has an account.
    if (auto recorded = accounts.request_password_reset(email); !recorded) {
        return failure_response(AuthFailure::Internal);
    }
    return http::Response::json(200, {{"kind", "identitytoolkit#GetOobConfirmationCodeResponse"},
                                      {"email", normalise_email(email)}});
}

}  // namespace

// Opens Accounts (which creates its tables), hands it to services.provide and registers five POST
// endpoints. Every handler holds the shared_ptr, so the Accounts object lives as long as any route
// that uses it.
tl::expected<void, std::string> register_routes(Services& services) {
    auto opened = Accounts::open(services.database, &services.signing_key, services.project_id);
    if (!opened) return tl::unexpected(fmt::format("Accounts could not start: {}", opened.error()));
    auto accounts = std::make_shared<Accounts>(std::move(*opened));
    services.provide(accounts);
    // This is a reference into services, and the lookup handler captures it by reference, so
    // services must outlive every request that handler serves.
    const TokenVerifier& tokens = services.tokens;

    // Kept as a pointer and copied into each handler, so the router's Origins must stay valid for
    // as long as the handlers run.
    const http::Origins* origins = &services.router.origins();
    const bool allow_sign_up = services.settings.allow_sign_up;
    const auto executor = services.router.executor();

    // An Identity Toolkit call: a JSON body of at most a few kilobytes; `handler` answers the
    // exchange itself (now or once work off the server thread is done).
    auto route = [&](std::string_view action, bool same_site_only, auto handler) {
        // route captures by reference, but it is only called while register_routes runs. The
        // handler, same_site_only and origins are copied into the stored lambda, so nothing it
        // needs refers back to this stack frame.
        services.router.add(
            "POST", fmt::format("{}{}", toolkit, action),
            [handler, same_site_only, origins](std::shared_ptr<http::Exchange> exchange) {
                // Sign-in, sign-up and reset pass true; lookup passes false and skips the origin
                // and content-type checks.
                if (same_site_only) {
                    if (auto refused = refuse_cross_site(*origins, exchange->request())) {
                        exchange->respond(std::move(*refused));
                        return;
                    }
                }
                auto body = json_body(exchange->request());
                if (!body) {
                    exchange->respond(body.error());
                    return;
                }
                // From here the handler must call respond itself, either at once or from a
                // run_off_thread completion.
                handler(exchange, *body);
            },
            http::body_limit::small_json);
    };

    route(
        "signInWithPassword", true,
        [accounts, executor](std::shared_ptr<http::Exchange> exchange, const nlohmann::json& body) {
            // The Origin header, or an empty string when there is none, becomes the throttling
            // client, so a page and a local program each build their own failure count.
            auto pending = accounts->prepare_sign_in(
                string_member(body, "email"), exchange->request().header("Origin").value_or(""));
            if (!pending) {
                exchange->respond(failure_response(pending.error()));
                return;
            }
            // The first lambda runs the slow Argon2id check on the executor with its own copies of
            // pending and the password. The second receives its bool and calls complete_sign_in,
            // which uses the database and so belongs on the server thread.
            http::run_off_thread(
                executor,
                [pending = *pending, password = string_member(body, "password")] {
                    return Accounts::check_password(pending, password);
                },
                [accounts, exchange, pending = *pending](bool matches) {
                    auto session = accounts->complete_sign_in(pending, matches);
                    exchange->respond(
                        session ? http::Response::json(
                                      200, session_json(*session,
                                                        "identitytoolkit#VerifyPasswordResponse"))
                                : failure_response(session.error()));
                });
        });

    route("signUp", true,
          [accounts, executor, allow_sign_up](std::shared_ptr<http::Exchange> exchange,
                                              const nlohmann::json& body) {
              // What Auth answers when a project owner has switched sign-up off.
              if (!allow_sign_up) {
                  exchange->respond(auth_error("ADMIN_ONLY_OPERATION"));
                  return;
              }
              // An absent or non-string email gets MISSING_EMAIL here; an address that is present
              // but malformed is left for check_sign_up to refuse.
              auto email = string_member(body, "email");
              if (email.empty()) {
                  exchange->respond(auth_error("MISSING_EMAIL"));
                  return;
              }
              // On success, check_sign_up returns the address to store, and that value (not the
              // raw input) is captured for complete_sign_up.
              auto checked = accounts->check_sign_up(email, string_member(body, "password"));
              if (!checked) {
                  exchange->respond(failure_response(checked.error()));
                  return;
              }
              http::run_off_thread(
                  executor,
                  [password = string_member(body, "password")] { return hash_password(password); },
                  [accounts, exchange,
                   email = *checked](tl::expected<std::string, std::string> hash) {
                      if (!hash) {
                          exchange->respond(failure_response(AuthFailure::Internal));
                          return;
                      }
                      // If complete_sign_up fails at this stage, its AuthFailure is sent with that
                      // failure's wire code.
                      auto session = accounts->complete_sign_up(email, *hash);
                      exchange->respond(
                          session ? http::Response::json(
                                        200, session_json(*session,
                                                          "identitytoolkit#SignupNewUserResponse"))
                                  : failure_response(session.error()));
                  });
          });

    // lookup acts on a valid ID token rather than on an address alone, so it takes no cross-site
    // check.
    route(
        "lookup", false,
        [accounts, &tokens](std::shared_ptr<http::Exchange> exchange, const nlohmann::json& body) {
            exchange->respond(lookup(*accounts, tokens, body));
        });

    route("sendOobCode", true,
          [accounts](std::shared_ptr<http::Exchange> exchange, const nlohmann::json& body) {
              exchange->respond(send_oob_code(*accounts, body));
          });

    // Added without route because this endpoint accepts a JSON or a form-encoded body, with no
    // origin or content-type check.
    services.router.add(
        "POST", "/securetoken.googleapis.com/v1/token",
        [accounts, project = services.project_id](std::shared_ptr<http::Exchange> exchange) {
            const auto& request = exchange->request();
            std::string grant_type;
            std::string refresh_token;
            auto content_type = request.header("Content-Type").value_or("");
            // Any Content-Type containing "json" is read as JSON; anything else, including a
            // missing header, is parsed as a form such as
            // grant_type=refresh_token&refresh_token=....
            if (content_type.find("json") != std::string_view::npos) {
                auto body = http::parse_json_body(request.body);
                if (body.is_object()) {
                    grant_type = string_member(body, "grant_type");
                    refresh_token = string_member(body, "refresh_token");
                }
            } else if (auto form = http::parse_query(request.body)) {
                if (auto it = form->find("grant_type"); it != form->end()) grant_type = it->second;
                if (auto it = form->find("refresh_token"); it != form->end())
                    refresh_token = it->second;
            }
            // The grant type is checked first, so a body with neither field answers
            // INVALID_GRANT_TYPE rather than MISSING_REFRESH_TOKEN.
            if (grant_type != "refresh_token") {
                exchange->respond(auth_error("INVALID_GRANT_TYPE"));
                return;
            }
            if (refresh_token.empty()) {
                exchange->respond(auth_error("MISSING_REFRESH_TOKEN"));
                return;
            }
            // Failures from refresh keep their own codes: a never-issued token maps to
            // InvalidRefreshToken, and a revoked one or one for a missing account maps to
            // TokenExpired.
            auto session = accounts->refresh(refresh_token);
            if (!session) {
                exchange->respond(failure_response(session.error()));
                return;
            }
            // The same ID token is sent as both access_token and id_token, and expires_in is a
            // string, as in the toolkit answers.
            exchange->respond(http::Response::json(
                200, {{"access_token", session->id_token},
                      {"expires_in", std::to_string(session->expires_in)},
                      {"token_type", "Bearer"},
                      {"refresh_token", session->refresh_token},
                      {"id_token", session->id_token},
                      {"user_id", session->account.uid},
                      {"project_id", project}}));
        },
        http::body_limit::small_json);
    return {};
}

}  // namespace lc::auth
