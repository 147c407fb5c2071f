// Verification is cross-checked against the minisign command: keys and signatures are made by
// minisign itself at test time, and both tools must agree on every case.
#include "update/minisign.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sodium.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace tovra::update {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes. A file that cannot be opened yields an empty string.
std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
void write(const fs::path& file, std::string_view text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}
// verify_file_signature takes the signature and key files as standard padded base64 of their whole
// contents, comment lines included, so the tests encode them this way.
std::string base64(std::string_view bytes) {
    // The encoded length includes room for the terminator that sodium_bin2base64 writes.
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.pop_back();  // the terminating NUL
    return out;
}
// The command runs through the shell with its output discarded. Only the exit status matters, and
// zero means success.
int run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

class MinisignTest : public ::testing::Test {
  protected:
    // Each test gets a fresh temporary folder holding two key pairs, a and b, with unencrypted
    // secret keys (-W), plus an unsigned installer script.
    void SetUp() override {
        char pattern[] = "/tmp/tovra-minisign-XXXXXX";
        // mkdtemp creates the folder and rewrites pattern in place with its name.
        dir_ = ::mkdtemp(pattern);
        for (auto name : {"a", "b"}) {
            ASSERT_EQ(run(minisign() + " -G -W -p " + key(name, "pub") + " -s " + key(name, "key")),
                      0);
        }
        write(file(), "#!/bin/sh\necho installing\n");
    }
    void TearDown() override { fs::remove_all(dir_); }

    static std::string minisign() { return TOVRA_MINISIGN; }
    std::string key(const std::string& name, const std::string& kind) const {
        return (dir_ / (name + "." + kind)).string();
    }
    fs::path file() const { return dir_ / "installer.run"; }
    fs::path signature() const { return dir_ / "installer.run.minisig"; }

    // Signs with key `name`; legacy = the non-prehashed "Ed" algorithm.
    void sign(const std::string& name, bool legacy) {
        // -t sets the trusted comment, which is signed as well. The descriptor test expects this
        // text back as the verification result.
        ASSERT_EQ(run(minisign() + " -S " + (legacy ? "-l " : "") + "-s " + key(name, "key") +
                      " -m " + file().string() + " -t 'tovra-company test release'"),
                  0);
    }
    bool minisign_accepts(const std::string& name) {
        return run(minisign() + " -V -p " + key(name, "pub") + " -m " + file().string()) == 0;
    }
    tl::expected<std::string, std::string> verify(const std::string& name) {
        return verify_file_signature(file(), base64(read(signature())),
                                     base64(read(key(name, "pub"))));
    }
    // Requires minisign and the code under test to agree. The error text is compared only when the
    // caller supplies one and verification failed.
    void expect_both(const std::string& name, bool accepted, std::string_view error = {}) {
        EXPECT_EQ(minisign_accepts(name), accepted);
        auto verified = verify(name);
        EXPECT_EQ(verified.has_value(), accepted) << (verified ? "" : verified.error());
        if (!verified && !error.empty()) {
            EXPECT_EQ(verified.error(), error);
        }
    }
    // Splits the file at newlines, replaces one line, and rejoins it with a newline after every
    // line. Only newline-terminated lines are kept.
    void replace_line(int index, const std::string& line) {
        auto text = read(signature());
        std::vector<std::string> lines;
        for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
             start = end + 1) {
            lines.push_back(text.substr(start, end - start));
        }
        lines.at(index) = line;
        std::string joined;
        for (auto& l : lines) joined += l + "\n";
        write(signature(), joined);
    }
    // The second line of a signature file holds the base64 signature; its first two decoded bytes
    // name the algorithm.
    std::string signature_line_bytes() { return *decode_base64(read_line(1)); }
    std::string read_line(int index) {
        auto text = read(signature());
        std::size_t start = 0;
        for (int i = 0; i < index; ++i) start = text.find('\n', start) + 1;
        return text.substr(start, text.find('\n', start) - start);
    }

    fs::path dir_;
};

TEST_F(MinisignTest, AcceptsThePrehashedAlgorithm) {
    sign("a", false);
    // "ED" marks the prehashed signature that minisign makes by default, and "Ed" marks the legacy
    // one made with -l.
    EXPECT_EQ(signature_line_bytes().substr(0, 2), "ED");
    expect_both("a", true);
}

TEST_F(MinisignTest, AcceptsTheLegacyAlgorithm) {
    sign("a", true);
    EXPECT_EQ(signature_line_bytes().substr(0, 2), "Ed");
    expect_both("a", true);
}

TEST_F(MinisignTest, RefusesATamperedFile) {
    for (bool legacy : {false, true}) {
        sign("a", legacy);
        // Changes the signed bytes after signing. The original text is restored at the end of the
        // loop, so the legacy pass starts from a matching file.
        write(file(), "#!/bin/sh\necho installing something else\n");
        expect_both(
            "a", false,
            "The update's signature does not match the downloaded file; it was not installed.");
        write(file(), "#!/bin/sh\necho installing\n");
    }
}

TEST_F(MinisignTest, RefusesAnotherKey) {
    sign("b", false);
    // Key b's signature is checked with key a. The ids differ, so the error begins by naming the
    // key the signature was made with.
    auto verified = verify("a");
    EXPECT_FALSE(minisign_accepts("a"));
    ASSERT_FALSE(verified);
    EXPECT_TRUE(verified.error().starts_with("The update was signed with key "))
        << verified.error();
}

TEST_F(MinisignTest, RefusesASignatureWhoseKeyIdWasRewritten) {
    // Key b's signature relabelled with key a's id: the id matches, the signature cannot.
    sign("b", false);
    auto bytes = signature_line_bytes();
    auto public_a =
        *decode_base64(read(key("a", "pub")).substr(read(key("a", "pub")).find('\n') + 1));
    // After the two algorithm bytes, bytes 2 to 9 of both the decoded signature and the decoded
    // public key hold the eight-byte key id. Copying a's id into the signature lets the id check
    // pass, leaving only the signature check to refuse it.
    bytes.replace(2, 8, public_a.substr(2, 8));
    replace_line(1, base64(bytes));
    expect_both("a", false,
                "The update's signature does not match the downloaded file; it was not installed.");
}

TEST_F(MinisignTest, RefusesAnUnsupportedAlgorithm) {
    sign("a", false);
    auto bytes = signature_line_bytes();
    // Overwrites the two algorithm bytes with an unknown pair, which the error quotes back.
    bytes.replace(0, 2, "Xx");
    replace_line(1, base64(bytes));
    expect_both("a", false, "The update signature uses an unsupported algorithm \"Xx\".");
}

TEST_F(MinisignTest, RefusesATamperedTrustedComment) {
    sign("a", false);
    // The trusted comment is covered by the global signature, so editing it fails even though the
    // file signature itself still matches.
    replace_line(2, "trusted comment: tovra-company 9.9.9 release");
    expect_both("a", false,
                "The update signature's trusted comment has been altered; it was not installed.");
}

TEST_F(MinisignTest, ReadsTheWholeFileFromADescriptorWhateverItsPosition) {
    sign("a", false);
    const int fd = ::open(file().c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // Moves the read offset away from the start. Verification must still hash the file from its
    // first byte.
    ASSERT_GT(::lseek(fd, 5, SEEK_SET), 0);
    auto verified =
        verify_descriptor_signature(fd, base64(read(signature())), base64(read(key("a", "pub"))));
    ::close(fd);
    ASSERT_TRUE(verified) << verified.error();
    // The result is the trusted comment text exactly as given to -t.
    EXPECT_EQ(*verified, "tovra-company test release");
}

TEST(ReleaseComment, NamesTheOfferedFileAndVersion) {
    const std::string_view file = "tovra-company-0.1.13-linux-x86_64.run";
    struct Case {
        std::string_view comment;
        std::string_view error;  // empty: accepted
    };
    // The comment is made of whitespace-separated key:value fields, tab included, and extra fields
    // such as timestamp are allowed. file and version must equal the offered values exactly, so a
    // pre-release suffix or another file is refused. Free text, or a comment lacking either field,
    // gets one generic refusal.
    for (const auto& [comment, error] : std::initializer_list<Case>{
             {"timestamp:1765800000 file:tovra-company-0.1.13-linux-x86_64.run version:0.1.13", ""},
             {"file:tovra-company-0.1.13-linux-x86_64.run\tversion:0.1.13", ""},
             {"timestamp:1765800000 file:tovra-company-0.1.11-linux-x86_64.run version:0.1.11",
              "The update's signature is for version 0.1.11, not for the offered 0.1.13; it was "
              "not installed."},
             {"file:tovra-company-0.1.13-linux-x86_64.run version:0.1.13-rc.1",
              "The update's signature is for version 0.1.13-rc.1, not for the offered 0.1.13; it "
              "was not installed."},
             {"file:other.run version:0.1.13",
              "The update's signature is for the file other.run, not for "
              "tovra-company-0.1.13-linux-x86_64.run; it was not installed."},
             {"tovra-company 0.1.13 linux-x86_64",
              "The update's signature does not name its file and version; it was not installed."},
             {"timestamp:1765800000 file:tovra-company-0.1.13-linux-x86_64.run hashed",
              "The update's signature does not name its file and version; it was not installed."},
             {"",
              "The update's signature does not name its file and version; it was not installed."},
         }) {
        // Arguments are the trusted comment, the offered file name and the offered version.
        auto checked = check_release_comment(comment, file, "0.1.13");
        if (error.empty()) {
            EXPECT_TRUE(checked) << comment << ": " << checked.error();
        } else {
            ASSERT_FALSE(checked) << comment;
            EXPECT_EQ(checked.error(), error);
        }
    }
}

TEST_F(MinisignTest, RefusesGarbageInEitherSetting) {
    sign("a", false);
    // Input that is not base64 in either argument, a signature file with only a comment and a
    // short second line, and a downloaded file that does not exist are all refused.
    EXPECT_FALSE(verify_file_signature(file(), "not base64!", base64(read(key("a", "pub")))));
    EXPECT_FALSE(verify_file_signature(file(), base64(read(signature())), "not base64!"));
    EXPECT_FALSE(verify_file_signature(file(), base64("untrusted comment: x\nRWQ=\n"),
                                       base64(read(key("a", "pub")))));
    EXPECT_FALSE(verify_file_signature(dir_ / "missing.run", base64(read(signature())),
                                       base64(read(key("a", "pub")))));
}

}  // namespace
}  // namespace tovra::update
