// The updater's transfer limits against a loopback server of the test's own, and running the
// installer from the descriptor it was verified through.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "update/http_fetch.hpp"
#include "update/installer.hpp"

namespace tovra::update {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Answers one connection on 127.0.0.1: reads the request head, then hands the socket to respond.
class OneShotServer {
  public:
    // Binds with port zero so the kernel picks a free loopback port, which getsockname then reads
    // back for url(). Only one client is ever accepted, so a backlog of 1 is enough.
    explicit OneShotServer(std::function<void(int)> respond) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 1);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // respond is moved into the thread, which owns it until the single connection has been
        // answered.
        thread_ = std::thread([this, respond = std::move(respond)] {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) return;
            std::string head;
            char c;
            // Reading one byte at a time stops exactly at the blank line that ends the head, so
            // nothing after it is consumed before respond runs.
            while (head.find("\r\n\r\n") == std::string::npos && ::read(client, &c, 1) == 1) {
                head += c;
            }
            respond(client);
            ::close(client);
        });
    }
    // Shutting the listener down first makes a thread still blocked in accept return with an
    // error. Without it, join would wait forever when no request ever came.
    ~OneShotServer() {
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    std::string url(std::string_view path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + std::string{path};
    }

  private:
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// MSG_NOSIGNAL turns a write to a client that already hung up into a failed send instead of a
// SIGPIPE that ends the test process. Returns true only when the whole text went out in the one
// call.
bool send_text(int socket, std::string_view text) {
    return ::send(socket, text.data(), text.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(text.size());
}

class TemporaryFile {
  public:
    // mkdtemp replaces the XXXXXX with a unique suffix and creates the directory; the destructor
    // removes it with everything in it.
    TemporaryFile() {
        char pattern[] = "/tmp/tovra-update-XXXXXX";
        dir_ = ::mkdtemp(pattern);
    }
    ~TemporaryFile() { fs::remove_all(dir_); }
    fs::path path(std::string_view name) const { return dir_ / name; }
    // O_EXCL fails if the name already exists, and mode 0700 leaves the file executable by its
    // owner. Returns the descriptor, or -1.
    int create(std::string_view name) const {
        return ::open(path(name).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0700);
    }

  private:
    fs::path dir_;
};

std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Both ways of ending a body are tried. With Content-Length 5000 the size is known from the head;
// with Connection: close it is known only by counting bytes. Either way the 5000-byte body must be
// refused against max_bytes 1000, and max_time is far enough off not to decide it.
TEST(UpdateDownload, RefusesAnInstallerLargerThanTheLimitWhetherOrNotItsLengthIsNamed) {
    const std::string body(5000, 'x');
    for (bool named : {true, false}) {
        OneShotServer server([&](int socket) {
            send_text(socket, named ? "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n"
                                    : "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
            send_text(socket, body);
        });
        TemporaryFile folder;
        const int fd = folder.create("installer.run");
        auto downloaded = download_file(server.url("/installer.run"), {}, fd,
                                        {.max_bytes = 1000, .max_time = 10s}, {});
        ::close(fd);
        ASSERT_FALSE(downloaded) << named;
        EXPECT_EQ(downloaded.error(),
                  "The update is larger than 1000 bytes; it was not downloaded.");
        // At most 1000 bytes may have reached the file before the download stopped.
        EXPECT_LE(fs::file_size(folder.path("installer.run")), 1000u);
    }
}

TEST(UpdateDownload, StopsADownloadThatTakesLongerThanTheLimit) {
    // A server that trickles one byte at a time never trips a low-speed guard.
    OneShotServer server([](int socket) {
        if (!send_text(socket, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n")) return;
        // 100 bytes at one per 50 ms would take about 5 seconds against a 500 ms limit. The loop
        // ends early once a send fails because the client has gone.
        for (int i = 0; i < 100 && send_text(socket, "x"); ++i) std::this_thread::sleep_for(50ms);
    });
    TemporaryFile folder;
    const int fd = folder.create("installer.run");
    auto downloaded = download_file(server.url("/installer.run"), {}, fd,
                                    {.max_bytes = 1000, .max_time = 500ms}, {});
    ::close(fd);
    ASSERT_FALSE(downloaded);
    // The limit is reported in seconds: 500ms appears as 0.5.
    EXPECT_EQ(downloaded.error(),
              "The update download did not finish within 0.5 seconds; it was stopped.");
}

TEST(UpdateDownload, NamesTheFileOfAnAddress) {
    // The name is the last path segment, with query and fragment dropped and %20 decoded. A path
    // ending in '/' or text that is no address gives no name.
    EXPECT_EQ(file_name_of_address("https://updates.example/tovra/tovra-company-0.1.13.run?x=1#y"),
              "tovra-company-0.1.13.run");
    EXPECT_EQ(file_name_of_address("https://updates.example/a%20b.run"), "a b.run");
    EXPECT_FALSE(file_name_of_address("https://updates.example/"));
    EXPECT_FALSE(file_name_of_address("not an address"));
}

TEST(UpdateInstaller, RunsTheFileBehindTheDescriptorEvenWhenItsNameWasSwapped) {
    TemporaryFile folder;
    const auto marker = folder.path("ran");
    // An executable file with the given text, open read-only as the updater holds it.
    const auto installer = [&](std::string_view name, std::string_view text, fs::perms mode) {
        std::ofstream(folder.path(name), std::ios::binary) << text;
        fs::permissions(folder.path(name), mode);
        return ::open(folder.path(name).c_str(), O_RDONLY | O_CLOEXEC);
    };
    // Each script writes its label and its arguments into the marker file, so the marker shows
    // which file ran and with what.
    const auto script = [&](std::string_view who) {
        return "#!/bin/sh\nprintf '%s %s\\n' " + std::string{who} + " \"$*\" > '" +
               marker.string() + "'\n";
    };
    const int fd = installer("installer.run", script("verified"), fs::perms::owner_all);
    // Another file takes the name after verification.
    const int swapped = installer("swapped.run", script("swapped"), fs::perms::owner_all);
    // rename replaces only the directory entry; fd still refers to the first file, so the marker
    // must name the verified script.
    fs::rename(folder.path("swapped.run"), folder.path("installer.run"));

    auto ran = run_installer(fd, "tovra-company-0.1.13-linux-x86_64.run", {"--passive"});
    ASSERT_TRUE(ran) << ran.error();
    EXPECT_EQ(read(marker), "verified --passive\n");

    // A non-zero exit is reported with its status, here 3.
    const int failing = installer("failing.run", "#!/bin/sh\nexit 3\n", fs::perms::owner_all);
    auto failed = run_installer(failing, "failing.run", {});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "The update installer failed with exit status 3.");

    // With read and write only, starting the file fails, and the error carries the system's text
    // for the refusal.
    const int plain =
        installer("plain.run", "#!/bin/sh\n", fs::perms::owner_read | fs::perms::owner_write);
    auto refused = run_installer(plain, "plain.run", {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Unable to start the update installer: Permission denied");
    for (int open_fd : {fd, swapped, failing, plain}) ::close(open_fd);
}

}  // namespace
}  // namespace tovra::update
