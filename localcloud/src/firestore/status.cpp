/*
 * Maps each Code to its gRPC canonical name and an HTTP status, and builds the JSON error body
 * from both together with the message. The switches name every enumerator; the returns after them
 * handle integers cast to Code that lie outside the enum.
 */
#include "firestore/status.hpp"

namespace lc::firestore {

std::string_view status_name(Code code) {
    switch (code) {
        case Code::Ok: return "OK";
        case Code::Cancelled: return "CANCELLED";
        case Code::Unknown: return "UNKNOWN";
        case Code::InvalidArgument: return "INVALID_ARGUMENT";
        case Code::DeadlineExceeded: return "DEADLINE_EXCEEDED";
        case Code::NotFound: return "NOT_FOUND";
        case Code::AlreadyExists: return "ALREADY_EXISTS";
        case Code::PermissionDenied: return "PERMISSION_DENIED";
        case Code::ResourceExhausted: return "RESOURCE_EXHAUSTED";
        case Code::FailedPrecondition: return "FAILED_PRECONDITION";
        case Code::Aborted: return "ABORTED";
        case Code::OutOfRange: return "OUT_OF_RANGE";
        case Code::Unimplemented: return "UNIMPLEMENTED";
        case Code::Internal: return "INTERNAL";
        case Code::Unavailable: return "UNAVAILABLE";
        case Code::DataLoss: return "DATA_LOSS";
        case Code::Unauthenticated: return "UNAUTHENTICATED";
    }
    return "UNKNOWN";
}

int http_status(Code code) {
    switch (code) {
        case Code::Ok: return 200;
        // 499 is the client-closed-request status, used here for cancellations.
        case Code::Cancelled: return 499;
        // Argument, precondition and range failures are all reported as 400 Bad Request.
        case Code::InvalidArgument:
        case Code::FailedPrecondition:
        case Code::OutOfRange: return 400;
        case Code::Unauthenticated: return 401;
        case Code::PermissionDenied: return 403;
        case Code::NotFound: return 404;
        // Documents that already exist and aborted transactions both report a conflict.
        case Code::AlreadyExists:
        case Code::Aborted: return 409;
        case Code::ResourceExhausted: return 429;
        case Code::Unimplemented: return 501;
        case Code::Unavailable: return 503;
        case Code::DeadlineExceeded: return 504;
        case Code::Unknown:
        case Code::Internal:
        case Code::DataLoss: return 500;
    }
    return 500;
}

nlohmann::json status_json(const Error& error) {
    // The numeric code is the enum value itself, so the enumerators must keep their gRPC numbers.
    return {{"code", static_cast<int>(error.code)},
            {"message", error.message},
            {"status", std::string(status_name(error.code))}};
}

}  // namespace lc::firestore
