/*
 * Checks a downloaded update against a minisign signature using libsodium. The public key and the
 * signature each arrive as Base64 of a whole minisign file. Each is decoded and its lines are
 * parsed into a key id, an algorithm and raw Ed25519 bytes. verify_descriptor_signature then
 * checks the file, or its BLAKE2b-512 hash for the prehashed form, and after that the trusted
 * comment. The trusted comment it returns is the text check_release_comment reads for the signed
 * file name and version.
 */
#include "update/minisign.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

namespace tovra::update {
namespace {

constexpr std::string_view trusted_prefix = "trusted comment: ";

// Strips spaces, CR and LF at both ends; tabs are kept.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    while (!text.empty() && (text.front() == ' ' || text.front() == '\n' || text.front() == '\r')) {
        text.remove_prefix(1);
    }
    return text;
}

std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // Using <= lets a text without a final newline yield its last line. Trailing empty lines are
    // then dropped, so "a\nb\n" gives two lines and an empty text gives none. Empty lines inside
    // the text stay and change the count.
    while (start <= text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        auto line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

bool sodium_ready() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::string key_id_text(const std::array<std::uint8_t, 8>& id) {
    // minisign prints key ids as the little-endian 64-bit number in upper-case hex.
    std::string text;
    // Bytes are printed last to first, so 01 02 03 04 05 06 07 08 becomes "0807060504030201".
    for (auto it = id.rbegin(); it != id.rend(); ++it) text += fmt::format("{:02X}", *it);
    return text;
}

}  // namespace

tl::expected<std::string, std::string> decode_base64(std::string_view text) {
    if (!sodium_ready()) return tl::make_unexpected(std::string{"libsodium could not start."});
    text = trim(text);
    // Room for the decoded bytes. Example: a 56-character key line gets 45 bytes of room for its
    // 42 decoded bytes.
    std::string bytes(text.size() / 4 * 3 + 3, '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    // Spaces, CR and LF inside the text are skipped. end must reach the end of the text, so any
    // trailing characters that are not Base64 reject it.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                          text.size(), " \r\n", &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size()) {
        return tl::make_unexpected(std::string{"it is not valid Base64"});
    }
    bytes.resize(length);
    return bytes;
}

tl::expected<MinisignPublicKey, std::string> parse_public_key_file(std::string_view text) {
    auto lines = lines_of(text);
    // Exactly two lines must remain once trailing empty lines are dropped: the untrusted comment
    // and the key.
    if (lines.size() != 2 || !lines[0].starts_with("untrusted comment:")) {
        return tl::make_unexpected(std::string{
            "The update public key is not a minisign public-key file (two lines expected)."});
    }
    auto bytes = decode_base64(lines[1]);
    // 42 bytes: two algorithm bytes, an 8-byte key id and a 32-byte Ed25519 key. Only "Ed" is
    // accepted for keys.
    if (!bytes || bytes->size() != 42) {
        return tl::make_unexpected(std::string{"The update public key has the wrong length."});
    }
    if (bytes->compare(0, 2, "Ed") != 0) {
        return tl::make_unexpected(
            std::string{"The update public key uses an unsupported algorithm."});
    }
    MinisignPublicKey key;
    std::copy_n(bytes->begin() + 2, 8, key.key_id.begin());
    std::copy_n(bytes->begin() + 10, 32, key.key.begin());
    return key;
}

tl::expected<MinisignSignature, std::string> parse_signature_file(std::string_view text) {
    auto lines = lines_of(text);
    if (lines.size() != 4 || !lines[0].starts_with("untrusted comment:") ||
        !lines[2].starts_with(trusted_prefix)) {
        return tl::make_unexpected(
            std::string{"The update signature is not a minisign signature file."});
    }
    auto bytes = decode_base64(lines[1]);
    // 74 bytes: two algorithm bytes, the 8-byte key id and a 64-byte signature. "Ed" signs the
    // file itself, and "ED" signs a BLAKE2b-512 hash of it.
    if (!bytes || bytes->size() != 74) {
        return tl::make_unexpected(std::string{"The update signature has the wrong length."});
    }
    MinisignSignature signature;
    if (bytes->compare(0, 2, "Ed") == 0) {
        signature.algorithm = SignatureAlgorithm::Ed25519;
    } else if (bytes->compare(0, 2, "ED") == 0) {
        signature.algorithm = SignatureAlgorithm::Ed25519Prehashed;
    } else {
        return tl::make_unexpected(
            fmt::format("The update signature uses an unsupported algorithm \"{}\".",
                        std::string_view{*bytes}.substr(0, 2)));
    }
    std::copy_n(bytes->begin() + 2, 8, signature.key_id.begin());
    std::copy_n(bytes->begin() + 10, 64, signature.signature.begin());
    signature.trusted_comment = std::string{lines[2].substr(trusted_prefix.size())};
    // The fourth line is the 64-byte signature over the file signature followed by the trusted
    // comment text.
    auto global = decode_base64(lines[3]);
    if (!global || global->size() != 64) {
        return tl::make_unexpected(
            std::string{"The update signature's trusted-comment signature is malformed."});
    }
    std::copy_n(global->begin(), 64, signature.global_signature.begin());
    return signature;
}

tl::expected<std::string, std::string> verify_descriptor_signature(
    int fd, std::string_view signature_base64, std::string_view public_key_base64) {
    if (!sodium_ready()) return tl::make_unexpected(std::string{"libsodium could not start."});
    // Each argument is Base64 of a whole minisign file, whose key or signature line is Base64
    // again, so decoding happens twice.
    auto key_text = decode_base64(public_key_base64);
    if (!key_text) {
        return tl::make_unexpected("The update public key setting is unusable: " +
                                   key_text.error());
    }
    auto key = parse_public_key_file(*key_text);
    if (!key) return tl::make_unexpected(key.error());
    auto signature_text = decode_base64(signature_base64);
    if (!signature_text) {
        return tl::make_unexpected("The update signature is unusable: " + signature_text.error());
    }
    auto signature = parse_signature_file(*signature_text);
    if (!signature) return tl::make_unexpected(signature.error());

    // Key ids must match before the file is read, so a file signed with another key is refused
    // without reading it.
    if (signature->key_id != key->key_id) {
        return tl::make_unexpected(
            fmt::format("The update was signed with key {}, not with the trusted key {}.",
                        key_id_text(signature->key_id), key_id_text(key->key_id)));
    }

    // Read with pread from offset 0: whatever the descriptor's position, the whole file counts.
    const auto unreadable = [] {
        return tl::make_unexpected(
            fmt::format("Unable to read the downloaded update: {}", std::strerror(errno)));
    };
    // The plain form keeps the whole file in memory as the message. The prehashed form feeds 64
    // KiB chunks into a BLAKE2b state and checks its 64-byte digest instead.
    std::string message;
    std::vector<unsigned char> buffer(1 << 16);
    crypto_generichash_state state;
    // prehashed is set by the signature's algorithm bytes, not by the key.
    const bool prehashed = signature->algorithm == SignatureAlgorithm::Ed25519Prehashed;
    if (prehashed) crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    for (off_t offset = 0;;) {
        const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), offset);
        // An interrupted read retries at the same offset; any other read error ends the check.
        if (n < 0) {
            if (errno == EINTR) continue;
            return unreadable();
        }
        if (n == 0) break;
        offset += n;
        if (prehashed) {
            crypto_generichash_update(&state, buffer.data(), static_cast<unsigned long long>(n));
        } else {
            message.append(reinterpret_cast<const char*>(buffer.data()),
                           static_cast<std::size_t>(n));
        }
    }
    if (prehashed) {
        message.resize(crypto_generichash_BYTES_MAX);
        crypto_generichash_final(&state, reinterpret_cast<unsigned char*>(message.data()),
                                 message.size());
    }

    if (crypto_sign_verify_detached(signature->signature.data(),
                                    reinterpret_cast<const unsigned char*>(message.data()),
                                    message.size(), key->key.data()) != 0) {
        return tl::make_unexpected(std::string{
            "The update's signature does not match the downloaded file; it was not installed."});
    }
    // The trusted comment is believed only after this second check, which binds it to this
    // signature. Both checks must pass before it is returned.
    std::string global_message(signature->signature.begin(), signature->signature.end());
    global_message += signature->trusted_comment;
    if (crypto_sign_verify_detached(signature->global_signature.data(),
                                    reinterpret_cast<const unsigned char*>(global_message.data()),
                                    global_message.size(), key->key.data()) != 0) {
        return tl::make_unexpected(std::string{
            "The update signature's trusted comment has been altered; it was not installed."});
    }
    return signature->trusted_comment;
}

tl::expected<std::string, std::string> verify_file_signature(const std::filesystem::path& file,
                                                             std::string_view signature_base64,
                                                             std::string_view public_key_base64) {
    // The descriptor is closed whether or not verification succeeds, and the result is passed
    // through unchanged.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return tl::make_unexpected(fmt::format("Unable to read the download {}.", file.string()));
    }
    auto verified = verify_descriptor_signature(fd, signature_base64, public_key_base64);
    ::close(fd);
    return verified;
}

tl::expected<void, std::string> check_release_comment(std::string_view trusted_comment,
                                                      std::string_view file_name,
                                                      std::string_view version) {
    std::optional<std::string_view> signed_file, signed_version;
    std::size_t start = 0;
    // Words are split on spaces and tabs, and a later word with the same prefix overrides an
    // earlier one. Example: "build:7 file:setup.run version:2.0" gives file "setup.run" and
    // version "2.0". Both must be present; the version is compared first, then the file name, each
    // exactly.
    while (start < trusted_comment.size()) {
        auto end = trusted_comment.find_first_of(" \t", start);
        if (end == std::string_view::npos) end = trusted_comment.size();
        const auto word = trusted_comment.substr(start, end - start);
        if (word.starts_with("file:")) signed_file = word.substr(5);
        if (word.starts_with("version:")) signed_version = word.substr(8);
        start = end + 1;
    }
    if (!signed_file || !signed_version) {
        return tl::make_unexpected(std::string{
            "The update's signature does not name its file and version; it was not installed."});
    }
    if (*signed_version != version) {
        return tl::make_unexpected(
            fmt::format("The update's signature is for version {}, not for the offered {}; it "
                        "was not installed.",
                        *signed_version, version));
    }
    if (*signed_file != file_name) {
        return tl::make_unexpected(fmt::format(
            "The update's signature is for the file {}, not for {}; it was not installed.",
            *signed_file, file_name));
    }
    return {};
}

}  // namespace tovra::update
