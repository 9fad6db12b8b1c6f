// printf-style text for the reports and plots: a line at most 511 bytes.
#pragma once

#include <cstdio>
#include <string>

namespace formats {

std::string format(const char *pattern, auto... values)
{
    char text[512];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

}  // namespace formats
