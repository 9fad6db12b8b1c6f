// What "boreflex shot" prints: the load, the three exits and what they mean
// for the point of impact, as text for people or JSON for scripts.
#pragma once

#include "analysis/shot.h"
#include "formats/units.h"

#include <string>

namespace formats {

// Angles in minutes of angle (1 MOA = pi/10800 rad).
double moa(double radians);

// The text in the barrel file's units; the JSON in those its names carry.
std::string shot_text_report(const analysis::shot_result &result, unit_system units);
std::string shot_json_report(const analysis::shot_result &result);

}  // namespace formats
