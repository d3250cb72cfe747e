#pragma once
// Writes the generated templates and meshes as stable, readable JSON: numbers
// rounded to a fixed number of decimals (so the files do not change with the
// last bits of a float), short arrays and objects on one line.

#include <nlohmann/json.hpp>

#include <string>

namespace art3d {

using Json = nlohmann::ordered_json;

// x rounded to 4 decimals, as a JSON number ("0.1", "-2.5", "3").
Json Num(double x);
// [x, y, z] of rounded numbers.
Json Vec(double x, double y, double z);
Json Vec(double x, double y);
Json Rgba(double r, double g, double b, double a = 1);

// Pretty text: a value whose compact form fits in `width` characters stays on
// one line; larger ones break one member per line. Ends with a newline.
std::string ToText(const Json& value, std::size_t width = 150);

} // namespace art3d
