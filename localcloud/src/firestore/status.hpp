#pragma once
// Errors as the Firestore protocols carry them: a gRPC status code, its name and a message.
// REST answers turn them into {"error":{code,message,status}} with the matching HTTP status;
// the streaming channels send the same object inside an error frame.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace lc::firestore {

enum class Code {
    Ok = 0,
    Cancelled = 1,
    Unknown = 2,
    InvalidArgument = 3,
    DeadlineExceeded = 4,
    NotFound = 5,
    AlreadyExists = 6,
    PermissionDenied = 7,
    ResourceExhausted = 8,
    FailedPrecondition = 9,
    Aborted = 10,
    OutOfRange = 11,
    Unimplemented = 12,
    Internal = 13,
    Unavailable = 14,
    DataLoss = 15,
    Unauthenticated = 16,
};

struct Error {
    Code code = Code::Unknown;
    std::string message;
};

inline constexpr std::string_view permission_denied_message = "Missing or insufficient permissions.";

std::string_view status_name(Code code);
int http_status(Code code);
// {"code": 7, "message": "...", "status": "PERMISSION_DENIED"}
nlohmann::json status_json(const Error& error);

inline Error invalid_argument(std::string message) {
    return {Code::InvalidArgument, std::move(message)};
}
inline Error permission_denied() {
    return {Code::PermissionDenied, std::string(permission_denied_message)};
}

}  // namespace lc::firestore
