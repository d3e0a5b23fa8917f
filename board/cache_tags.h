// What a proxy or a browser may keep of the board's answers, and for how
// long: every answer worth keeping carries an ETag (a hash of its bytes, so
// every server on one database gives one answer one tag) and a
// Cache-Control, and a read that sends the tag it has back in If-None-Match
// is answered 304 with no body.
#pragma once

#include <string>

#include "board/api.h"

// How long an answer stays true.
enum class cache_kind {
  kChanging,  // tables, the list of tracks, a lap: kept, but asked again each time
  kForGood,   // a lap's keys: they never change
  kPicture,   // a track's picture: a day, then asked again
};

// The ETag of these bytes: a quoted 64-bit FNV-1a hash in hex.
std::string etag_of(const std::string& body);

// Sets the answer's ETag (unless it has one) and Cache-Control for its kind.
void mark_cacheable(api_response* answer, cache_kind kind);

// Whether If-None-Match (the header as sent) names this ETag: a list of
// tags, weak or strong, or *.
bool tag_matches(const std::string& if_none_match, const std::string& etag);

// A 200 to a GET or HEAD whose ETag the request already has becomes 304
// with no body, its ETag and Cache-Control kept.
void answer_if_changed(const api_request& request, api_response* answer);
