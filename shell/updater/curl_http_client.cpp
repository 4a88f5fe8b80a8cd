// libcurl transfer with the updater's transport rules (see curl_http_client.h), through the library
// opened on first use (libcurl.h). Exceptions never cross libcurl's C frames: the write callback
// stores what the sink threw, aborts the transfer and `get` rethrows it once libcurl has returned.
#include "shell/updater/curl_http_client.h"

#include <exception>
#include <memory>

#include "shell/updater/libcurl.h"
#include "shell/updater/update_error.h"

namespace shell::updater {
namespace {

struct Transfer {
  CURL* handle;
  const HttpClient::ChunkSink* sink;
  std::exception_ptr failure;
};

long response_status(CURL* handle) {
  long status = 0;
  libcurl().easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

UpdateError status_error(const std::string& url, long status) {
  return UpdateError("the server answered " + url + " with status " + std::to_string(status));
}

std::size_t receive(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  try {
    // Redirect bodies are not delivered here, so the status is the final answer's: an error
    // page must not reach the sink as if it were the file.
    if (long status = response_status(transfer->handle); status < 200 || status > 299) {
      char* url = nullptr;
      libcurl().easy_getinfo(transfer->handle, CURLINFO_EFFECTIVE_URL, &url);
      throw status_error(url ? url : "", status);
    }
    curl_off_t length = -1;
    libcurl().easy_getinfo(transfer->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    std::optional<std::uint64_t> total;
    if (length >= 0) total = static_cast<std::uint64_t>(length);
    (*transfer->sink)(std::string_view(data, size * count), total);
    return size * count;
  } catch (...) {
    transfer->failure = std::current_exception();
    return CURL_WRITEFUNC_ERROR;
  }
}

int stop_requested(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::stop_token*>(stop)->stop_requested() ? 1 : 0;
}

void set(CURL* handle, CURLoption option, auto value) {
  if (libcurl().easy_setopt(handle, option, value) != CURLE_OK)
    throw UpdateError("libcurl refused a transfer option");
}

}  // namespace

CurlHttpClient::CurlHttpClient(Options options) : options_(std::move(options)) {}

void CurlHttpClient::get(const std::string& url, const ChunkSink& sink) {
  if (options_.stop.stop_requested()) throw UpdateError("fetching " + url + " was stopped");
  const Libcurl& curl = libcurl();
  std::unique_ptr<CURL, decltype(curl.easy_cleanup)> handle(curl.easy_init(), curl.easy_cleanup);
  if (!handle) throw UpdateError("libcurl cannot start a transfer");
  CURL* h = handle.get();
  Transfer transfer{h, &sink, nullptr};
  char error[CURL_ERROR_SIZE] = "";

  set(h, CURLOPT_URL, url.c_str());
  // A redirect is a new address from the network: it gets the same https-only rule.
  set(h, CURLOPT_PROTOCOLS_STR, "https");
  set(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  set(h, CURLOPT_FOLLOWLOCATION, 1L);
  set(h, CURLOPT_MAXREDIRS, 10L);
  // libcurl's defaults, stated because the package's authenticity rests on them along with the
  // signature. No CURLOPT_PROXY: libcurl then takes the proxy from the environment.
  set(h, CURLOPT_SSL_VERIFYPEER, 1L);
  set(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (options_.ca_file) set(h, CURLOPT_CAINFO, options_.ca_file->c_str());
  // The transfer runs on a thread of its own: no signals, and time-outs without alarm().
  set(h, CURLOPT_NOSIGNAL, 1L);
  set(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(options_.connect_timeout.count()));
  set(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  set(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options_.stall_timeout.count()));
  set(h, CURLOPT_USERAGENT, "quvo3d-updater");
  set(h, CURLOPT_ERRORBUFFER, error);
  set(h, CURLOPT_WRITEFUNCTION, &receive);
  set(h, CURLOPT_WRITEDATA, &transfer);
  set(h, CURLOPT_NOPROGRESS, 0L);
  set(h, CURLOPT_XFERINFOFUNCTION, &stop_requested);
  set(h, CURLOPT_XFERINFODATA, &options_.stop);

  CURLcode result = curl.easy_perform(h);
  if (transfer.failure) std::rethrow_exception(transfer.failure);
  if (result != CURLE_OK)
    throw UpdateError("fetching " + url + " failed: " + (error[0] ? error : curl.easy_strerror(result)));
  // An empty body never reaches the write callback, so its status is checked here.
  if (long status = response_status(h); status < 200 || status > 299) throw status_error(url, status);
}

}  // namespace shell::updater
