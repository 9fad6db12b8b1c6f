// The library as the web page sees it: barrels in their JSON form in, the
// JSON of "boreflex analyze" and "boreflex shot" out, the same bytes.
// Errors come back as {"error": message, "field": path}, never as a throw,
// so that the page shows the message by its field and goes on.
#include "analysis/modal_analysis.h"
#include "analysis/shot.h"
#include "formats/analysis_report.h"
#include "formats/barrel_file.h"
#include "formats/shot_report.h"

#include <emscripten/bind.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using namespace formats;

std::string error_json(const std::string &message, const std::string &field)
{
    return nlohmann::ordered_json{{"error", message}, {"field", field}}.dump();
}

// Runs work on the barrel, turning each kind of failure into the page's
// error: a file_error's text carries "name:line:column: field: message".
template <typename Work> std::string guarded(const std::string &barrel_json, Work work, double cut = 0)
{
    try {
        const barrel_template base = barrel_template::from_json(barrel_json, "barrel");
        std::vector<override_value> overrides;
        if (cut > 0) overrides.push_back({"length", "", cut});
        return work(base.with(overrides));
    } catch (const analysis::invalid_barrel &e) {
        return error_json(e.what(), e.field());
    } catch (const file_error &e) {
        std::string message = e.what();
        if (message.rfind("barrel: ", 0) == 0) message.erase(0, 8);
        if (message.rfind("barrel:", 0) == 0) message.erase(0, message.find(": ") + 2);  // past the line and column
        const std::size_t colon = message.find(": ");
        return error_json(message, colon == std::string::npos ? "" : message.substr(0, colon));
    } catch (const std::exception &e) {
        return error_json(e.what(), "");
    }
}

analysis::beam_theory theory_of(const barrel_file &file)
{
    return file.theory.value_or(analysis::beam_theory::timoshenko);
}

// cut, when positive, is the length (in the file's units) the barrel is cut
// to at the muzzle, as "--set length=" does.
std::string analyze(const std::string &barrel_json, int modes, double cut)
{
    return guarded(
        barrel_json,
        [&](const barrel_file &file) {
            analysis::analysis_options options;
            options.modes = modes;
            options.theory = theory_of(file);
            return json_report(analysis::analyze(file.barrel, options), file.units);
        },
        cut);
}

std::string shot(const std::string &barrel_json)
{
    return guarded(barrel_json, [&](const barrel_file &file) {
        require_shot_tables(file, "barrel");
        analysis::shot_options options;
        options.theory = theory_of(file);
        return shot_json_report(analysis::simulate_shot(file.barrel, *file.rifle, *file.load, options));
    });
}

// The frequencies of the barrel with one number changed over count values
// from..to (in the file's units): a slider's curves. NaN where a design
// cannot exist.
std::string sweep(const std::string &barrel_json, const std::string &path, double from, double to, int count, int modes)
{
    return guarded(barrel_json, [&](const barrel_file &file) {
        nlohmann::ordered_json values = nlohmann::ordered_json::array(), frequencies = nlohmann::ordered_json::array();
        analysis::analysis_options options;
        options.modes = modes;
        options.shapes = false;
        options.theory = theory_of(file);
        for (int k = 0; k < count; ++k) {
            const double value = count > 1 ? from + (to - from) * k / (count - 1) : from;
            barrel_file design = file;
            nlohmann::ordered_json row = nlohmann::ordered_json::array();
            try {
                if (path == "length")
                    design.barrel = analysis::cut_to_length(design.barrel, to_program_units(value, quantity::length, file.units));
                else if (!set_number(design, path, value))
                    throw file_error(path + ": cannot be varied");
                for (const analysis::mode &m : analysis::analyze(design.barrel, options).modes) row.push_back(m.frequency);
            } catch (const analysis::invalid_barrel &) {
                row = nullptr;
            }
            values.push_back(value);
            frequencies.push_back(row);
        }
        return nlohmann::ordered_json{{"values", values}, {"frequencies", frequencies}}.dump();
    });
}

// The shot's compensation with one number changed over count values: the
// tuner chart (an attachment's place or mass), the load chart (the load's
// velocity). NaN where a design cannot exist.
std::string shot_sweep(const std::string &barrel_json, const std::string &path, double from, double to, int count)
{
    return guarded(barrel_json, [&](const barrel_file &file) {
        require_shot_tables(file, "barrel");
        nlohmann::ordered_json values = nlohmann::ordered_json::array(), compensation = nlohmann::ordered_json::array();
        analysis::shot_options options;
        options.theory = theory_of(file);
        options.history = false;
        for (int k = 0; k < count; ++k) {
            const double value = count > 1 ? from + (to - from) * k / (count - 1) : from;
            barrel_file design = file;
            nlohmann::ordered_json result = nullptr;
            try {
                if (path == "length")
                    design.barrel = analysis::cut_to_length(design.barrel, to_program_units(value, quantity::length, file.units));
                else if (!set_number(design, path, value))
                    throw file_error(path + ": cannot be varied");
                result = analysis::simulate_shot(design.barrel, *design.rifle, *design.load, options).compensation;
            } catch (const analysis::invalid_barrel &) {
            }
            values.push_back(value);
            compensation.push_back(result);
        }
        return nlohmann::ordered_json{{"values", values}, {"compensation", compensation}}.dump();
    });
}

// A barrel file's TOML text as its JSON form, for opening a file; and the
// JSON form as TOML, for saving one.
std::string toml_to_json(const std::string &text)
{
    try {
        return barrel_template::parse(text, "file").json_text();
    } catch (const file_error &e) {
        return error_json(e.what(), "");
    }
}

std::string json_to_toml(const std::string &json)
{
    try {
        return barrel_template::from_json(json, "barrel").toml_text();
    } catch (const file_error &e) {
        return error_json(e.what(), "");
    }
}

}  // namespace

EMSCRIPTEN_BINDINGS(boreflex)
{
    emscripten::function("analyze", &analyze);
    emscripten::function("shot", &shot);
    emscripten::function("sweep", &sweep);
    emscripten::function("shotSweep", &shot_sweep);
    emscripten::function("tomlToJson", &toml_to_json);
    emscripten::function("jsonToToml", &json_to_toml);
}
