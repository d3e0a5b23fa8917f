/*
 * Makes one blocking HTTP request per call, each on a curl handle of its own, and turns the
 * outcome into an http_answer. While the transfer runs, libcurl calls back into two helpers: one
 * gathers the body up to its limit, the other ends the transfer once the caller's flag is set.
 * Either way of cutting it short ends as a failed call, with status 0 and no body.
 */
#include "client/board_http.h"

#include <curl/curl.h>

#include <cctype>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace {

constexpr long kConnectSeconds = 5;

size_t take_bytes(char* data, size_t size, size_t count, void* context) {
  std::string& body = *static_cast<std::string*>(context);
  const size_t n = size * count;
  // Any count other than n tells libcurl the write failed.
  if (body.size() + n > kMaxAnswerBytes) return 0;  // too long: the transfer fails
  body.append(data, n);
  return n;
}

int keep_going(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* stop = static_cast<const std::atomic<bool>*>(context);
  return stop && stop->load() ? 1 : 0;
}

}  // namespace

std::string query_escaped(const std::string& text) {
  std::string out;
  // Unsigned, so that a byte above 127 is valid for isalnum and prints as two digits: a space
  // becomes %20, a byte of 0xC3 %C3.
  for (unsigned char c : text) {
    char escaped[4];
    std::snprintf(escaped, sizeof escaped, "%%%02X", c);
    out += std::isalnum(c) ? std::string(1, static_cast<char>(c)) : std::string(escaped);
  }
  return out;
}

void http_client_start() { curl_global_init(CURL_GLOBAL_DEFAULT); }

http_answer http_call(const std::string& board, const char* method, const std::string& path,
                      const std::string& body, const std::string& token, long seconds,
                      const std::atomic<bool>* stop, const char* type) {
  http_answer answer;
  CURL* curl = curl_easy_init();
  if (!curl) {
    answer.error = "cannot start an HTTP request";
    return answer;
  }
  std::string url = board;
  while (!url.empty() && url.back() == '/') url.pop_back();
  url += path;
  curl_slist* headers = nullptr;
  const std::string bearer = "Authorization: Bearer " + token;
  if (!token.empty()) headers = curl_slist_append(headers, bearer.c_str());
  if (!body.empty()) {
    const std::string content = std::string("Content-Type: ") + type;
    headers = curl_slist_append(headers, content.c_str());
    // libcurl keeps this pointer without copying, so body must live until the transfer is over;
    // the size set next lets it hold zero bytes.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  }
  char error[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // Set for each method, since POSTFIELDS alone would make the request a POST; this replaces only
  // the method's word.
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // threads: no alarm for the name lookup
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, seconds);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, take_bytes);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
  // Without this libcurl leaves the progress callback uncalled, and *stop would go unseen.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, keep_going);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, stop);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  const CURLcode done = curl_easy_perform(curl);
  // An HTTP error such as 404 is CURLE_OK too: its status and body are kept for answer_error.
  if (done == CURLE_OK) {
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  } else {
    answer.error = error[0] ? error : curl_easy_strerror(done);
    // Part of a body may have come before the failure.
    answer.body.clear();
  }
  // The handle uses the list during the transfer, so it is freed only now.
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return answer;
}

std::string answer_error(const http_answer& answer) {
  if (answer.status == 0) return "no answer from the board: " + answer.error;
  // With false, text that is not JSON gives a discarded value instead of an exception; it is no
  // object, so the status line below answers.
  const nlohmann::json value = nlohmann::json::parse(answer.body, nullptr, false);
  if (value.is_object() && value.contains("error") && value["error"].is_string()) {
    std::string line = value["error"].get<std::string>();
    if (value.contains("problems") && value["problems"].is_array())
      for (const nlohmann::json& p : value["problems"])
        if (p.is_string()) line += "\n  " + p.get<std::string>();
    return line;
  }
  return "the board answered " + std::to_string(answer.status);
}
