/*
 * Fetches update documents and installers over HTTP with libcurl under one address rule: https
 * anywhere, plain http only to loopback hosts. fetch_text and download_file both turn the caller's
 * headers into a curl list and then go through open_request, which checks the address and sets
 * protocols, redirects and stall limits. They differ only in where the body goes, an in-memory
 * string or a file descriptor, and each caps it by size. check_update_address and
 * file_name_of_address parse addresses with curl's own URL parser, so they read an address the way
 * the transfer will.
 */
#include "update/http_fetch.hpp"

#include <curl/curl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace tovra::update {
namespace {

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlUrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct CurlTextDeleter {
    void operator()(char* text) const { curl_free(text); }
};

using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

bool is_loopback_host(std::string_view host) {
    if (host == "localhost" || host == "[::1]" || host == "::1") return true;
    return host.starts_with("127.") &&
           host.find_first_not_of("0123456789.") == std::string_view::npos;
}

bool curl_ready() {
    // A function-local static runs the global init once, even when several threads call first at
    // the same time. A failure is remembered, and every later call returns false.
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

tl::expected<HeaderList, std::string> header_list(const RequestHeaders& headers) {
    curl_slist* list = nullptr;
    for (const auto& [name, value] : headers) {
        // An empty name, a name holding a colon, CR, LF, space or tab, or a value holding CR or LF
        // rejects the whole set. The list built so far is freed, so no header can add a line of
        // its own.
        const bool bad_name = name.empty() || name.find_first_of(":\r\n \t") != std::string::npos;
        if (bad_name || value.find_first_of("\r\n") != std::string::npos) {
            curl_slist_free_all(list);
            return tl::make_unexpected(
                fmt::format("The request header \"{}\" is not valid.", name));
        }
        list = curl_slist_append(list, fmt::format("{}: {}", name, value).c_str());
    }
    // With no headers the list is null, and open_request then leaves the header option unset.
    return HeaderList{list};
}

// Shared set-up: address policy (also for redirects), timeouts, headers.
tl::expected<CurlHandle, std::string> open_request(const std::string& url, curl_slist* headers) {
    // The address is checked before libcurl is touched, so a refused address never starts a
    // transfer.
    if (auto allowed = check_update_address(url); !allowed)
        return tl::make_unexpected(allowed.error());
    if (!curl_ready()) return tl::make_unexpected(std::string{"libcurl could not start."});
    CurlHandle handle{curl_easy_init()};
    if (!handle) return tl::make_unexpected(std::string{"libcurl could not start."});
    CURL* h = handle.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https,http");
    // Redirects may only lead to https; a loopback http feed is not redirected in tests.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    // HTTP statuses of 400 and above become CURLE_HTTP_RETURNED_ERROR, which transfer_error
    // reports as the status number.
    curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 30L);
    // Together with the next option, this aborts a transfer that averages under 1 byte per second
    // for 60 seconds.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 60L);
    // Keeps libcurl from raising signals for its timeouts, which matters when it runs off the main
    // thread.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, "TovraCompany-updater");
    if (headers != nullptr) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    return handle;
}

std::string transfer_error(CURL* handle, CURLcode code, const char* detail) {
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    // A status error is reported by its number. Otherwise the error buffer's text is used, or
    // curl's generic text for the code when the buffer is empty.
    if (code == CURLE_HTTP_RETURNED_ERROR && status != 0) {
        return fmt::format("the update server answered HTTP {}", status);
    }
    return detail[0] != '\0' ? std::string{detail} : std::string{curl_easy_strerror(code)};
}

}  // namespace

tl::expected<void, std::string> check_update_address(std::string_view url) {
    std::unique_ptr<CURLU, CurlUrlDeleter> parsed{curl_url()};
    const std::string text{url};
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
        return tl::make_unexpected(fmt::format("\"{}\" is not a valid update address.", url));
    }
    char* scheme_text = nullptr;
    char* host_text = nullptr;
    curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme_text, 0);
    curl_url_get(parsed.get(), CURLUPART_HOST, &host_text, 0);
    std::unique_ptr<char, CurlTextDeleter> scheme{scheme_text}, host{host_text};
    const std::string_view scheme_view = scheme ? scheme.get() : "";
    const std::string_view host_view = host ? host.get() : "";
    // https needs a non-empty host, and http is allowed only to a host is_loopback_host accepts.
    // Every other scheme is refused.
    if (scheme_view == "https" && !host_view.empty()) return {};
    if (scheme_view == "http" && is_loopback_host(host_view)) return {};
    return tl::make_unexpected(
        fmt::format("The update address {} is refused: updates are fetched over https only.", url));
}

tl::expected<std::string, std::string> fetch_text(const std::string& url,
                                                  const RequestHeaders& headers,
                                                  std::size_t max_bytes) {
    // The header list is declared before the handle, so the handle is cleaned up first, while the
    // list it points to is still alive.
    auto list = header_list(headers);
    if (!list) return tl::make_unexpected(list.error());
    auto handle = open_request(url, list->get());
    if (!handle) return tl::make_unexpected(handle.error());

    struct Sink {
        std::string body;
        std::size_t max_bytes;
    } sink{{}, max_bytes};
    // A captureless lambda converted with + to the plain function pointer the C callback needs.
    // Returning 0 for a chunk that would pass the cap makes curl stop with CURLE_WRITE_ERROR. With
    // max_bytes 1048576 and 1048000 bytes held, a 1000-byte chunk is refused.
    auto write = +[](char* data, std::size_t size, std::size_t count, void* user) -> std::size_t {
        auto* s = static_cast<Sink*>(user);
        if (s->body.size() + size * count > s->max_bytes) return 0;
        s->body.append(data, size * count);
        return size * count;
    };
    char detail[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(handle->get(), CURLOPT_ERRORBUFFER, detail);
    curl_easy_setopt(handle->get(), CURLOPT_WRITEFUNCTION, write);
    curl_easy_setopt(handle->get(), CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(handle->get(), CURLOPT_TIMEOUT, 60L);
    CURLcode code = curl_easy_perform(handle->get());
    if (code == CURLE_WRITE_ERROR) {
        return tl::make_unexpected(fmt::format("{} is larger than {} bytes.", url, max_bytes));
    }
    if (code != CURLE_OK) {
        return tl::make_unexpected(fmt::format("Unable to fetch {}: {}", url,
                                               transfer_error(handle->get(), code, detail)));
    }
    return std::move(sink.body);
}

tl::expected<void, std::string> download_file(const std::string& url, const RequestHeaders& headers,
                                              int fd, const DownloadLimits& limits,
                                              const DownloadObserver& observer) {
    auto list = header_list(headers);
    if (!list) return tl::make_unexpected(list.error());
    auto handle = open_request(url, list->get());
    if (!handle) return tl::make_unexpected(handle.error());

    struct Sink {
        CURL* handle;
        int fd;
        std::uint64_t max_bytes;
        const DownloadObserver* observer;
        std::uint64_t received = 0;
        bool too_large = false;
        bool unwritable = false;
        bool started = false;
        // Runs once, at the first chunk or after a finished transfer. curl reports -1 when the
        // length is unknown, and this is passed on as nullopt.
        void start() {
            if (started) return;
            started = true;
            curl_off_t length = -1;
            curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            if (observer->started) {
                observer->started(length >= 0 ? std::optional<std::uint64_t>(length)
                                              : std::nullopt);
            }
        }
        bool write_all(const char* data, std::size_t length) {
            // Loops over short writes and retries on EINTR. A zero-byte write counts as a failure,
            // so the loop cannot spin.
            while (length > 0) {
                const ssize_t n = ::write(fd, data, length);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) return false;
                data += n;
                length -= static_cast<std::size_t>(n);
            }
            return true;
        }
    } sink{handle->get(), fd, limits.max_bytes, &observer};
    auto write = +[](char* data, std::size_t size, std::size_t count, void* user) -> std::size_t {
        auto* s = static_cast<Sink*>(user);
        s->start();
        const std::size_t length = size * count;
        // A server that names no length (or the wrong one) is held to the limit as it sends.
        if (s->received + length > s->max_bytes) {
            s->too_large = true;
            return 0;
        }
        // The cap was checked before this write, so the file never holds more than max_bytes. A
        // failed write sets its own flag, so the two causes are reported separately.
        if (!s->write_all(data, length)) {
            s->unwritable = true;
            return 0;
        }
        s->received += length;
        if (s->observer->progress) s->observer->progress(length);
        return length;
    };
    char detail[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(handle->get(), CURLOPT_ERRORBUFFER, detail);
    curl_easy_setopt(handle->get(), CURLOPT_WRITEFUNCTION, write);
    curl_easy_setopt(handle->get(), CURLOPT_WRITEDATA, &sink);
    // Lets curl refuse a transfer whose announced length is above the limit, ending with
    // CURLE_FILESIZE_EXCEEDED.
    curl_easy_setopt(handle->get(), CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(limits.max_bytes));
    curl_easy_setopt(handle->get(), CURLOPT_TIMEOUT_MS, static_cast<long>(limits.max_time.count()));
    CURLcode code = curl_easy_perform(handle->get());
    // Size is checked first, then the time limit, then a failed write, then anything else. The
    // time is shown in seconds, so a max_time of 90000 ms reads "90 seconds".
    if (sink.too_large || code == CURLE_FILESIZE_EXCEEDED) {
        return tl::make_unexpected(fmt::format(
            "The update is larger than {} bytes; it was not downloaded.", limits.max_bytes));
    }
    if (code == CURLE_OPERATION_TIMEDOUT) {
        return tl::make_unexpected(
            fmt::format("The update download did not finish within {:g} seconds; it was stopped.",
                        static_cast<double>(limits.max_time.count()) / 1000.0));
    }
    if (sink.unwritable) {
        return tl::make_unexpected(
            fmt::format("Unable to store the update: {}", std::strerror(errno)));
    }
    if (code != CURLE_OK) {
        return tl::make_unexpected(fmt::format("Unable to download the update: {}",
                                               transfer_error(handle->get(), code, detail)));
    }
    sink.start();  // an empty installer still announces its start
    return {};
}

tl::expected<std::string, std::string> file_name_of_address(std::string_view url) {
    std::unique_ptr<CURLU, CurlUrlDeleter> parsed{curl_url()};
    const std::string text{url};
    char* path_text = nullptr;
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK ||
        curl_url_get(parsed.get(), CURLUPART_PATH, &path_text, CURLU_URLDECODE) != CURLUE_OK) {
        return tl::make_unexpected(fmt::format("\"{}\" is not a valid update address.", url));
    }
    std::unique_ptr<char, CurlTextDeleter> path{path_text};
    const std::string_view whole{path.get()};
    // rfind returns npos when there is no '/', and npos + 1 wraps to 0, which keeps the whole
    // path. A path of "/", or one ending in "/", leaves an empty name and is refused.
    auto name = whole.substr(whole.rfind('/') + 1);
    if (name.empty()) {
        return tl::make_unexpected(fmt::format("The update address {} names no file.", url));
    }
    return std::string{name};
}

}  // namespace tovra::update
