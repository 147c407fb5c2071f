#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <tl/expected.hpp>

namespace tovra::update {

// A minisign public key (algorithm "Ed").
struct MinisignPublicKey {
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 32> key{};
};

enum class SignatureAlgorithm { Ed25519, Ed25519Prehashed };  // "Ed", "ED" (BLAKE2b-512)

struct MinisignSignature {
    SignatureAlgorithm algorithm = SignatureAlgorithm::Ed25519;
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;
    std::array<std::uint8_t, 64> global_signature{};
};

// Parses the text of a public-key file (untrusted comment line + Base64 line).
tl::expected<MinisignPublicKey, std::string> parse_public_key_file(std::string_view text);
// Parses the text of a .minisig file.
tl::expected<MinisignSignature, std::string> parse_signature_file(std::string_view text);

// Base64 (standard alphabet, padding, surrounding whitespace ignored) to bytes.
tl::expected<std::string, std::string> decode_base64(std::string_view text);

// Verifies the bytes behind a file descriptor (read from offset 0, so the caller can go on to
// run exactly what was verified) against Base64-of-.minisig with Base64-of-public-key-file (the
// formats of the release manifest and of the build setting): algorithm, key id, signature over
// the file (or its BLAKE2b-512 digest) and the trusted comment's global signature. Returns the
// verified trusted comment. Any thread.
tl::expected<std::string, std::string> verify_descriptor_signature(
    int fd, std::string_view signature_base64, std::string_view public_key_base64);

// The same for a file by name.
tl::expected<std::string, std::string> verify_file_signature(const std::filesystem::path& file,
                                                             std::string_view signature_base64,
                                                             std::string_view public_key_base64);

// A release signature's trusted comment names what was signed, as words "file:NAME" and
// "version:VERSION" (besides minisign's own "timestamp:..."). Both must name the offered file and
// version, so a genuine installer cannot be replayed under another version or name.
tl::expected<void, std::string> check_release_comment(std::string_view trusted_comment,
                                                      std::string_view file_name,
                                                      std::string_view version);

}  // namespace tovra::update
