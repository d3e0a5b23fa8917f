// The page's built site, served beside the API so that the page and its
// board share one origin: plain files under one folder, nothing above it.
#pragma once

#include <string>

#include "board/api.h"

api_response site_file(const std::string& folder, const std::string& path);
