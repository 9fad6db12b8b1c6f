// Barrel files: TOML in inch units, read into the analysis library's barrel,
// with "--set PATH=VALUE" overrides applied to the file's values first.
#pragma once

#include "analysis/barrel.h"
#include "analysis/shot.h"
#include "analysis/discrete_model.h"
#include "formats/units.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace formats {

// A file that cannot be read or understood: unreadable, not TOML, an unknown
// key, a value of the wrong type, an override whose path is not in the file.
// The message names the file, the line and column where there is one, and
// the field.
class file_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An attachment the file gives by its shape, in the program's units: its
// inertia follows its mass and shape.
struct attachment_shape {
    double length = 0, diameter = 0, bore = 0;
    bool overhang_given = false;  // else half the length
};

struct barrel_file {
    analysis::barrel barrel;                      // in the program's units, whatever the file's
    std::optional<analysis::beam_theory> theory;  // as the file asks, if it does
    unit_system units = unit_system::inch;        // the file's, for the results
    std::vector<std::optional<attachment_shape>> shapes;  // one for each attachment
    bool custom_material = false;                 // a [barrel.material] rather than a named steel
    std::optional<analysis::rifle_body> rifle;    // [rifle], for a shot
    std::optional<analysis::cartridge_load> load; // [load], for a shot
};

// Throws file_error, naming the table, when the file lacks the [rifle] or
// the [load] a shot needs; name is the file's, for the message.
void require_shot_tables(const barrel_file &file, const std::string &name);

// Sets the number at path (in the file's units) in a barrel read already,
// as reading the file with that value would: the cheap way for the designs
// of a sweep. False for a path this does not know, or a value reading would
// refuse: file is then to be read again with the value.
bool set_number(barrel_file &file, const std::string &path, double value);

// One override: the path as typed ("attachment[0].mass", or "length" to cut
// the barrel at the muzzle end) and the value, either a number or the text
// of a TOML value ("0.3", "\"pinned\"") or else a plain word.
struct override_value {
    std::string path;
    std::string text;
    std::optional<double> number;  // set: the value is this number, and text is ignored
    bool word = false;             // the value is the text as a string, whatever it looks like
};

// Whether the value at path is a word (a steel, a support, a name), so that
// "--set barrel.steel=4140" means the steel 4140.
bool holds_word(const std::string &path);

// text cut to a length a message can show, never inside a character, with
// control characters shown as '?'.
std::string excerpt(const std::string &text);

// Splits "PATH=VALUE"; throws file_error when there is no '='.
override_value parse_override(const std::string &text);

// What the value at path is, in words for an axis, with its unit:
// "suppressor mass (lb)", "barrel length (in)".
std::string describe_path(const std::string &path, const barrel_file &file);

// Warnings, one a line, for a barrel that is implausible for a rifle or
// pistol in the units its file is read in: most often a file of millimetres
// read as inches, or the other way round.
std::vector<std::string> unit_warnings(const barrel_file &file);

// A barrel file read and parsed once, from which any number of designs are
// made by overriding its values: the parse is the costly part.
class barrel_template {
public:
    // Throws file_error when the file cannot be read or is not TOML.
    static barrel_template read(const std::string &path);
    static barrel_template parse(const std::string &text, const std::string &name);
    // A barrel file in its JSON form, as the web page holds it: the same
    // tables, keys and values. Throws file_error when it is not.
    static barrel_template from_json(const std::string &json, const std::string &name);
    // The file as TOML text, and as JSON, whichever way it came.
    std::string toml_text() const;
    std::string json_text() const;

    // The barrel with the overrides applied in order. Throws file_error for
    // what is wrong with the file or an override, analysis::invalid_barrel
    // for an unknown steel or support, or a length the barrel cannot be cut to.
    barrel_file with(const std::vector<override_value> &overrides = {}) const;

    const std::string &name() const { return name_; }

    // Where a message about the value at field points: "file:line:column"
    // when the file holds that value, else the file's name.
    std::string where(const std::string &field) const;

private:
    struct document;
    barrel_template(std::shared_ptr<const document> root, std::string name);
    std::shared_ptr<const document> root_;
    std::string name_;
};

}  // namespace formats
