#include "update/http_fetch.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <cstdio>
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
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

bool is_loopback_host(std::string_view host) {
    if (host == "localhost" || host == "[::1]" || host == "::1") return true;
    return host.starts_with("127.") &&
           host.find_first_not_of("0123456789.") == std::string_view::npos;
}

bool curl_ready() {
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

tl::expected<HeaderList, std::string> header_list(const RequestHeaders& headers) {
    curl_slist* list = nullptr;
    for (const auto& [name, value] : headers) {
        const bool bad_name = name.empty() || name.find_first_of(":\r\n \t") != std::string::npos;
        if (bad_name || value.find_first_of("\r\n") != std::string::npos) {
            curl_slist_free_all(list);
            return tl::make_unexpected(
                fmt::format("The request header \"{}\" is not valid.", name));
        }
        list = curl_slist_append(list, fmt::format("{}: {}", name, value).c_str());
    }
    return HeaderList{list};
}

// Shared set-up: address policy (also for redirects), timeouts, headers.
tl::expected<CurlHandle, std::string> open_request(const std::string& url, curl_slist* headers) {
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
    curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, "TovraCompany-updater");
    if (headers != nullptr) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    return handle;
}

std::string transfer_error(CURL* handle, CURLcode code, const char* detail) {
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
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
    if (scheme_view == "https" && !host_view.empty()) return {};
    if (scheme_view == "http" && is_loopback_host(host_view)) return {};
    return tl::make_unexpected(
        fmt::format("The update address {} is refused: updates are fetched over https only.", url));
}

tl::expected<std::string, std::string> fetch_text(const std::string& url,
                                                  const RequestHeaders& headers,
                                                  std::size_t max_bytes) {
    auto list = header_list(headers);
    if (!list) return tl::make_unexpected(list.error());
    auto handle = open_request(url, list->get());
    if (!handle) return tl::make_unexpected(handle.error());

    struct Sink {
        std::string body;
        std::size_t max_bytes;
    } sink{{}, max_bytes};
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
                                              const std::filesystem::path& target,
                                              const DownloadObserver& observer) {
    auto list = header_list(headers);
    if (!list) return tl::make_unexpected(list.error());
    auto handle = open_request(url, list->get());
    if (!handle) return tl::make_unexpected(handle.error());
    std::unique_ptr<std::FILE, FileCloser> file{std::fopen(target.c_str(), "wb")};
    if (!file) {
        return tl::make_unexpected(
            fmt::format("Unable to store the update in {}.", target.parent_path().string()));
    }

    struct Sink {
        CURL* handle;
        std::FILE* file;
        const DownloadObserver* observer;
        bool started = false;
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
    } sink{handle->get(), file.get(), &observer};
    auto write = +[](char* data, std::size_t size, std::size_t count, void* user) -> std::size_t {
        auto* s = static_cast<Sink*>(user);
        s->start();
        const std::size_t length = size * count;
        if (std::fwrite(data, 1, length, s->file) != length) return 0;
        if (s->observer->progress) s->observer->progress(length);
        return length;
    };
    char detail[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(handle->get(), CURLOPT_ERRORBUFFER, detail);
    curl_easy_setopt(handle->get(), CURLOPT_WRITEFUNCTION, write);
    curl_easy_setopt(handle->get(), CURLOPT_WRITEDATA, &sink);
    CURLcode code = curl_easy_perform(handle->get());
    if (code != CURLE_OK) {
        return tl::make_unexpected(fmt::format("Unable to download the update: {}",
                                               transfer_error(handle->get(), code, detail)));
    }
    sink.start();  // an empty installer still announces its start
    if (std::fflush(file.get()) != 0) {
        return tl::make_unexpected(std::string{"Unable to store the update: the disk refused it."});
    }
    return {};
}

}  // namespace tovra::update
