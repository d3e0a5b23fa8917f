/*
 * Gives answers their tags and lifetimes, and turns a full answer into a 304 when the asker
 * already holds it. mark_cacheable has to run before answer_if_changed, which leaves an answer
 * without an ETag as it is.
 */
#include "board/cache_tags.h"

#include <cstdint>
#include <cstdio>

std::string etag_of(const std::string& body) {
  uint64_t h = 14695981039346656037ull;
  for (const char c : body) {
    // The cast keeps bytes from 0x80 up from being sign-extended into the high bits where char is
    // signed.
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  // Two quotes, 16 digits and the ending zero take 19 bytes.
  char text[24];
  std::snprintf(text, sizeof text, "\"%016llx\"", static_cast<unsigned long long>(h));
  return text;
}

void mark_cacheable(api_response* answer, cache_kind kind) {
  if (answer->etag.empty()) answer->etag = etag_of(answer->body);
  switch (kind) {
    case cache_kind::kChanging:
      answer->cache = "no-cache";
      break;
    case cache_kind::kForGood:
      answer->cache = "public, max-age=31536000, immutable";
      break;
    case cache_kind::kPicture:
      answer->cache = "public, max-age=86400";
      break;
  }
}

bool tag_matches(const std::string& if_none_match, const std::string& etag) {
  // For `"a", W/"b"` the pieces are `"a"` and, once trimmed and stripped of W/, `"b"`. Blank
  // pieces match nothing.
  size_t at = 0;
  while (at < if_none_match.size()) {
    size_t end = if_none_match.find(',', at);
    if (end == std::string::npos) end = if_none_match.size();
    std::string tag = if_none_match.substr(at, end - at);
    const size_t first = tag.find_first_not_of(" \t");
    tag = first == std::string::npos ? ""
                                     : tag.substr(first, tag.find_last_not_of(" \t") - first + 1);
    if (tag == "*") return true;
    // If-None-Match compares weakly: W/"x" is "x".
    if (tag.compare(0, 2, "W/") == 0) tag = tag.substr(2);
    if (!tag.empty() && tag == etag) return true;
    at = end + 1;
  }
  return false;
}

void answer_if_changed(const api_request& request, api_response* answer) {
  if (answer->status != 200 || answer->etag.empty() || request.if_none_match.empty()) return;
  if (request.method != "GET" && request.method != "HEAD") return;
  if (!tag_matches(request.if_none_match, answer->etag)) return;
  answer->status = 304;
  answer->body.clear();
}
