#include "formats/barrel_file.h"

#include "analysis/modal_analysis.h"

#include <nlohmann/json.hpp>
#include <toml++/toml.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>

namespace formats {

namespace {

// Reads one file's values, knowing where each came from.
class reader {
public:
    explicit reader(std::string name) : name_(std::move(name)) {}

    unit_system units = unit_system::inch;  // of the numbers in the file

    [[noreturn]] void fail(const toml::node *where, const std::string &field, const std::string &message) const
    {
        fail_at(where ? where->source() : toml::source_region{}, field, message);
    }

    [[noreturn]] void fail_at(const toml::source_region &where, const std::string &field,
                              const std::string &message) const
    {
        std::ostringstream text;
        text << name_;
        if (where.begin.line > 0) text << ':' << where.begin.line << ':' << where.begin.column;
        text << ": " << field << ": " << message;
        throw file_error(text.str());
    }

    // Every key of table must be one of known: a misspelt key is an error,
    // never ignored.
    void only_keys(const toml::table &table, const std::string &prefix, std::initializer_list<const char *> known) const
    {
        for (const auto &[key, value] : table) {
            bool found = false;
            for (const char *k : known) found = found || key.str() == k;
            if (!found) fail_at(key.source(), prefix + std::string(key.str()), "unknown key");
        }
    }

    // A number of the file, measuring kind, in the program's units.
    double number(const toml::node &node, const std::string &field, quantity kind) const
    {
        constexpr std::int64_t EXACT = std::int64_t(1) << 53;  // a double holds every whole number up to here
        if (const auto *whole = node.as_integer(); whole && (whole->get() > EXACT || whole->get() < -EXACT))
            fail(&node, field, "is a whole number beyond 2^53, more digits than a double holds exactly");
        if (const auto *real = node.as_floating_point(); real && !std::isfinite(real->get()))
            fail(&node, field, "is too large for a double, or not a number");
        if (auto value = node.value<double>(); value && (node.is_floating_point() || node.is_integer()))
            return to_program_units(*value, kind, units);
        if (node.is_string())
            fail(&node, field, "must be a number, not a string (\"" + excerpt(*node.value<std::string>()) + "\")");
        fail(&node, field, std::string("must be a number, not ") + type_name(node));
    }

    int whole_number(const toml::node &node, const std::string &field) const
    {
        const auto *whole = node.as_integer();
        if (!whole) fail(&node, field, std::string("must be a whole number, not ") + type_name(node));
        if (whole->get() < 0 || whole->get() > 1000) fail(&node, field, "must be a whole number from 0 to 1000");
        return static_cast<int>(whole->get());
    }

    std::optional<double> optional_number(const toml::table &table, const char *key, const std::string &prefix,
                                          quantity kind) const
    {
        const toml::node *node = table.get(key);
        if (!node) return std::nullopt;
        return number(*node, prefix + key, kind);
    }

    double required_number(const toml::table &table, const char *key, const std::string &prefix, quantity kind) const
    {
        const toml::node *node = table.get(key);
        if (!node) fail(&table, prefix + key, "is missing");
        return number(*node, prefix + key, kind);
    }

    const toml::table &table(const toml::node &node, const std::string &field) const
    {
        if (!node.is_table()) fail(&node, field, std::string("must be a table, not ") + type_name(node));
        return *node.as_table();
    }

    // Each table of the array of tables key ([[key]]) of root, if any, with
    // the prefix of its fields ("attachment[0].").
    template <typename Read> void each_table(const toml::table &root, const std::string &key, Read read) const
    {
        const toml::node *list = root.get(key);
        if (!list) return;
        const toml::array *array = list->as_array();
        if (!array) fail(list, key, "must be an array of tables ([[" + key + "]])");
        for (std::size_t i = 0; i < array->size(); ++i) {
            const std::string name = key + "[" + std::to_string(i) + "]";
            read(table((*array)[i], name), name + ".");
        }
    }

    std::string string(const toml::node &node, const std::string &field) const
    {
        if (!node.is_string()) fail(&node, field, std::string("must be a word in quotes, not ") + type_name(node));
        return *node.value<std::string>();
    }

    static const char *type_name(const toml::node &node)
    {
        switch (node.type()) {
        case toml::node_type::table: return "a table";
        case toml::node_type::array: return "an array";
        case toml::node_type::string: return "a string";
        case toml::node_type::integer: return "an integer";
        case toml::node_type::floating_point: return "a number";
        case toml::node_type::boolean: return "a boolean";
        default: return "a date or time";
        }
    }

    const std::string &name() const { return name_; }

private:
    std::string name_;
};

analysis::support read_support(const reader &r, const toml::node &node, const std::string &field)
{
    analysis::support s;
    if (node.is_table()) {
        const toml::table &t = *node.as_table();
        r.only_keys(t, field + ".", {"translational", "rotational"});
        s.kind = analysis::support_kind::springs;
        s.translational = r.optional_number(t, "translational", field + ".", quantity::stiffness).value_or(0);
        s.rotational = r.optional_number(t, "rotational", field + ".", quantity::turning_stiffness).value_or(0);
        return s;
    }
    const std::string kind = r.string(node, field);
    if (kind == "free") s.kind = analysis::support_kind::free;
    else if (kind == "clamped") s.kind = analysis::support_kind::clamped;
    else if (kind == "pinned") s.kind = analysis::support_kind::pinned;
    else
        throw analysis::invalid_barrel(field, "unknown support \"" + excerpt(kind) +
                                                  "\" (free, clamped, pinned, or a table of springs)");
    return s;
}

std::vector<analysis::contour_point> read_contour(const reader &r, const toml::node &node)
{
    if (!node.is_array()) r.fail(&node, "barrel.contour", "must be an array of [x, diameter] pairs");
    std::vector<analysis::contour_point> points;
    const toml::array &list = *node.as_array();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string field = "barrel.contour[" + std::to_string(i) + "]";
        const toml::array *pair = list[i].as_array();
        if (!pair || pair->size() != 2) r.fail(&list[i], field, "must be a pair [x, diameter]");
        points.push_back({r.number((*pair)[0], field + "[0]", quantity::length),
                          r.number((*pair)[1], field + "[1]", quantity::length)});
    }
    return points;
}

std::vector<analysis::contour_point> read_profile(const reader &r, const toml::table &profile)
{
    const std::string p = "barrel.profile.";
    r.only_keys(profile, p, {"a", "b", "c", "d", "ab", "bc", "cd"});
    const double a = r.required_number(profile, "a", p, quantity::length), b = r.required_number(profile, "b", p, quantity::length);
    const double c = r.required_number(profile, "c", p, quantity::length);
    const double ab = r.required_number(profile, "ab", p, quantity::length), bc = r.required_number(profile, "bc", p, quantity::length);
    std::vector<analysis::contour_point> points = {{0, a}, {ab, b}, {ab + bc, c}};
    const bool three_taper = profile.contains("d") || profile.contains("cd");
    if (three_taper) {
        const double d = r.required_number(profile, "d", p, quantity::length), cd = r.required_number(profile, "cd", p, quantity::length);
        points.push_back({ab + bc + cd, d});
    }
    return points;
}

analysis::barrel read_barrel(const reader &r, const toml::table &root)
{
    analysis::barrel b;
    const toml::node *node = root.get("barrel");
    if (!node) r.fail(nullptr, "barrel", "is missing");
    const toml::table &t = r.table(*node, "barrel");
    r.only_keys(t, "barrel.", {"bore", "contour", "profile", "steel", "material"});
    b.bore = r.required_number(t, "bore", "barrel.", quantity::length);

    const toml::node *contour = t.get("contour"), *profile = t.get("profile");
    if (contour && profile) r.fail(profile, "barrel.profile", "give either a contour or a profile, not both");
    if (contour) b.contour = read_contour(r, *contour);
    else if (profile) b.contour = read_profile(r, r.table(*profile, "barrel.profile"));
    else r.fail(&t, "barrel.contour", "is missing (or give a profile)");

    const toml::node *steel = t.get("steel"), *material = t.get("material");
    if (steel && material) r.fail(material, "barrel.material", "give either a steel or a material, not both");
    if (steel) {
        const std::string name = r.string(*steel, "barrel.steel");
        auto found = analysis::named_steel(name);
        if (!found) throw analysis::invalid_barrel("barrel.steel", "unknown steel \"" + excerpt(name) + "\" (416R or 4140)");
        b.steel = *found;
    } else if (material) {
        const toml::table &m = r.table(*material, "barrel.material");
        const std::string p = "barrel.material.";
        r.only_keys(m, p, {"modulus", "density", "poisson"});
        b.steel.modulus = r.required_number(m, "modulus", p, quantity::modulus);
        b.steel.density = r.required_number(m, "density", p, quantity::weight_density) / analysis::STANDARD_GRAVITY;
        b.steel.poisson = r.required_number(m, "poisson", p, quantity::pure);
    } else {
        r.fail(&t, "barrel.steel", "is missing (or give a material)");
    }
    return b;
}

// Follows an override's path through the document and replaces the value
// there. Paths name tables by key and arrays by [index].
void apply_override(const reader &r, toml::table &root, const override_value &o)
{
    toml::node *node = &root;
    toml::table *parent_table = nullptr;
    toml::array *parent_array = nullptr;
    std::size_t index = 0;
    std::string key;
    std::size_t at = 0;
    const std::string &path = o.path;
    auto fail = [&](const std::string &why) { throw file_error(r.name() + ": --set " + excerpt(path) + ": " + why); };
    while (at < path.size()) {
        if (path[at] == '[') {
            const std::size_t close = path.find(']', at);
            if (close == std::string::npos) fail("a '[' without its ']'");
            const std::string digits = path.substr(at + 1, close - at - 1);
            if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
                fail("an index must be a whole number, as in [0], not [" + excerpt(digits) + "]");
            index = std::stoul(digits);
            toml::array *array = node ? node->as_array() : nullptr;
            if (!array || index >= array->size()) fail("no element [" + std::to_string(index) + "] there");
            node = array->get(index);
            parent_table = nullptr;
            parent_array = array;
            at = close + 1;
            if (at < path.size() && path[at] == '.') ++at;
        } else {
            const std::size_t end = path.find_first_of(".[", at);
            key = path.substr(at, end == std::string::npos ? std::string::npos : end - at);
            toml::table *table = node ? node->as_table() : nullptr;
            if (!table || key.empty()) fail("no table to hold \"" + key + "\"");
            parent_table = table;
            parent_array = nullptr;
            node = table->get(key);
            at = end == std::string::npos ? path.size() : end;
            if (at < path.size() && path[at] == '.') ++at;
            if (!node && at < path.size()) node = table->insert_or_assign(key, toml::table{}).first->second.as_table();
        }
    }
    toml::table parsed;
    if (o.number) {
        parsed.insert_or_assign("value", *o.number);
    } else {
        std::optional<toml::table> as_toml;
        try {
            as_toml = toml::parse("value = " + o.text);
        } catch (const toml::parse_error &) {
        }
        const toml::node *typed = as_toml ? as_toml->get("value") : nullptr;
        if (o.word || (holds_word(path) && !(typed && (typed->is_string() || typed->is_table())))) {
            parsed.insert_or_assign("value", o.text);  // "4140" is the steel, not a number
        } else if (typed) {
            parsed = std::move(*as_toml);
        } else {
            char *end = nullptr;
            const double number = std::strtod(o.text.c_str(), &end);
            if (!o.text.empty() && *end == '\0' && !std::isfinite(number))
                fail(excerpt(o.text) + " is too large for a double");
            parsed.insert_or_assign("value", o.text);  // a bare word: a string
        }
    }
    const toml::node &value = *parsed.get("value");
    if (parent_table) value.visit([&](auto &&v) { parent_table->insert_or_assign(key, v); });
    else if (parent_array) value.visit([&](auto &&v) { parent_array->replace(parent_array->cbegin() + index, v); });
    else fail("that path names no value of the file");
}

}  // namespace

override_value parse_override(const std::string &text)
{
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0)
        throw file_error("--set " + text + ": expected PATH=VALUE, for example barrel.bore=0.3");
    return {text.substr(0, equals), text.substr(equals + 1), std::nullopt};
}

// The file's text and its parse. Overrides are applied to a parse of their
// own: a copied table forgets where its values stood in the file, which the
// messages need.
struct barrel_template::document {
    std::string text;
    toml::table root;
};

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// ".308": a point with a digit after it and none before it.
bool has_leading_point(const std::string &line)
{
    auto part_of_a_word = [](char c) { return digit(c) || std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '.'; };
    for (std::size_t i = 0; i + 1 < line.size(); ++i)
        if (line[i] == '.' && digit(line[i + 1]) && (i == 0 || !part_of_a_word(line[i - 1]))) return true;
    return false;
}

// "1e999": an exponent of three digits or more.
bool has_huge_exponent(const std::string &line)
{
    for (std::size_t i = 1; i < line.size(); ++i) {
        if ((line[i] != 'e' && line[i] != 'E') || !(digit(line[i - 1]) || line[i - 1] == '.')) continue;
        std::size_t k = i + 1;
        if (k < line.size() && line[k] == '+') ++k;
        std::size_t digits = 0;
        while (k + digits < line.size() && digit(line[k + digits])) ++digits;
        if (digits >= 3) return true;
    }
    return false;
}

// "bore = 0,308": a value of digits, one comma and digits.
bool has_decimal_comma(const std::string &line)
{
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) return false;
    std::string value = line.substr(equals + 1, line.find('#', equals) - equals - 1);
    const std::size_t first = value.find_first_not_of(" \t"), last = value.find_last_not_of(" \t");
    if (first == std::string::npos) return false;
    value = value.substr(first, last - first + 1);
    if (value[0] == '+' || value[0] == '-') value.erase(0, 1);
    const std::size_t comma = value.find(',');
    return comma != std::string::npos && comma > 0 && comma + 1 < value.size() &&
           std::all_of(value.begin(), value.begin() + comma, digit) &&
           std::all_of(value.begin() + comma + 1, value.end(), digit);
}

toml::table parse_toml(const std::string &text, const std::string &name)
{
    try {
        return toml::parse(text, name);
    } catch (const toml::parse_error &error) {
        std::ostringstream message;
        message << name << ':' << error.source().begin.line << ':' << error.source().begin.column << ": "
                << error.description();
        // The slips a shooter makes most: ".308" and "0,308".
        std::string line;
        std::istringstream lines(text);
        for (auto n = error.source().begin.line; n > 0 && std::getline(lines, line); --n) {
        }
        if (has_leading_point(line)) message << " (write 0.308: a number needs a digit before the point)";
        else if (has_huge_exponent(line)) message << " (a number too large for a double)";
        else if (has_decimal_comma(line)) message << " (use a decimal point, not a comma)";
        throw file_error(message.str());
    }
}

}  // namespace

barrel_template::barrel_template(std::shared_ptr<const document> root, std::string name)
    : root_(std::move(root)), name_(std::move(name))
{
}

barrel_template barrel_template::parse(const std::string &text, const std::string &name)
{
    auto parsed = std::make_shared<document>();
    parsed->text = text;
    parsed->root = parse_toml(text, name);
    return barrel_template(std::move(parsed), name);
}

namespace {

// JSON values as TOML nodes: objects are tables, arrays arrays (of tables,
// for [[attachment]]), whole numbers integers.
toml::table table_of(const nlohmann::json &object, const std::string &name);
toml::array array_of(const nlohmann::json &array, const std::string &name);

template <typename Add> void add_value(const nlohmann::json &value, const std::string &name, Add add)
{
    switch (value.type()) {
    case nlohmann::json::value_t::object: add(table_of(value, name)); break;
    case nlohmann::json::value_t::array: add(array_of(value, name)); break;
    case nlohmann::json::value_t::string: add(value.get<std::string>()); break;
    case nlohmann::json::value_t::boolean: add(value.get<bool>()); break;
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: add(value.get<std::int64_t>()); break;
    case nlohmann::json::value_t::number_float: add(value.get<double>()); break;
    default: throw file_error(name + ": a null has no place in a barrel file");
    }
}

toml::table table_of(const nlohmann::json &object, const std::string &name)
{
    toml::table table;
    for (const auto &item : object.items()) {
        const std::string key = item.key();
        add_value(item.value(), name, [&](auto &&node) { table.insert_or_assign(key, std::forward<decltype(node)>(node)); });
    }
    return table;
}

toml::array array_of(const nlohmann::json &array, const std::string &name)
{
    toml::array result;
    for (const nlohmann::json &value : array)
        add_value(value, name, [&](auto &&node) { result.push_back(std::forward<decltype(node)>(node)); });
    return result;
}

}  // namespace

barrel_template barrel_template::from_json(const std::string &json, const std::string &name)
{
    nlohmann::json parsed;
    try {
        parsed = nlohmann::json::parse(json);
    } catch (const nlohmann::json::exception &e) {
        throw file_error(name + ": not JSON: " + e.what());
    }
    if (!parsed.is_object()) throw file_error(name + ": a barrel file is an object of tables");
    auto document = std::make_shared<barrel_template::document>();
    document->root = table_of(parsed, name);
    std::ostringstream text;
    text << document->root;
    document->text = text.str();
    return barrel_template(std::move(document), name);
}

std::string barrel_template::toml_text() const { return root_->text; }

std::string barrel_template::json_text() const
{
    std::ostringstream text;
    text << toml::json_formatter{root_->root};
    return text.str();
}

barrel_template barrel_template::read(const std::string &path)
{
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        throw file_error(path + ": is a folder; give the barrel file (.toml) in it");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw file_error(path + ": cannot be read: " + std::strerror(errno));
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw file_error(path + ": cannot be read");
    return parse(text.str(), path);
}

barrel_file barrel_template::with(const std::vector<override_value> &overrides) const
{
    reader r(name_);
    toml::table edited;
    std::optional<double> length;
    if (!overrides.empty()) edited = parse_toml(root_->text, name_);
    for (const override_value &o : overrides) {
        if (o.path != "length") {
            apply_override(r, edited, o);
            continue;
        }
        if (!o.number) {
            char *end = nullptr;
            const double value = std::strtod(o.text.c_str(), &end);
            if (o.text.empty() || *end != '\0') throw file_error(name_ + ": length: must be a number");
            length = value;
        } else {
            length = *o.number;
        }
    }
    const toml::table &root = overrides.empty() ? root_->root : edited;

    r.only_keys(root, "", {"units", "theory", "barrel", "supports", "attachment", "flute", "rifle", "load"});
    barrel_file file;
    if (const toml::node *units = root.get("units")) {
        const std::string name = r.string(*units, "units");
        if (name == "mm") file.units = unit_system::mm;
        else if (name != "inch") r.fail(units, "units", "must be \"inch\" or \"mm\"");
    }
    r.units = file.units;
    if (const toml::node *theory = root.get("theory")) {
        const std::string kind = r.string(*theory, "theory");
        if (kind == "euler-bernoulli") file.theory = analysis::beam_theory::euler_bernoulli;
        else if (kind == "timoshenko") file.theory = analysis::beam_theory::timoshenko;
        else r.fail(theory, "theory", "must be \"euler-bernoulli\" or \"timoshenko\"");
    }
    file.barrel = read_barrel(r, root);
    if (const toml::node *b = root.get("barrel"); b && b->is_table()) file.custom_material = b->as_table()->contains("material");
    if (const toml::node *supports = root.get("supports")) {
        const toml::table &t = r.table(*supports, "supports");
        r.only_keys(t, "supports.", {"breech", "muzzle"});
        if (const toml::node *n = t.get("breech")) file.barrel.breech = read_support(r, *n, "supports.breech");
        if (const toml::node *n = t.get("muzzle")) file.barrel.muzzle = read_support(r, *n, "supports.muzzle");
    }
    r.each_table(root, "attachment", [&](const toml::table &t, const std::string &p) {
        r.only_keys(t, p, {"name", "at", "mass", "inertia", "overhang", "length", "diameter", "bore"});
        analysis::attachment a;
        std::optional<attachment_shape> shape;
        if (const toml::node *n = t.get("name")) a.name = r.string(*n, p + "name");
        a.at = r.optional_number(t, "at", p, quantity::length);
        a.mass = r.required_number(t, "mass", p, quantity::mass);
        a.inertia = r.optional_number(t, "inertia", p, quantity::inertia).value_or(0);
        a.overhang = r.optional_number(t, "overhang", p, quantity::length).value_or(0);
        if (t.contains("length") || t.contains("diameter") || t.contains("bore")) {
            // A body described by its shape: a uniform cylinder, hollow
            // with a bore, its centre of gravity half its length out
            // unless the file says otherwise.
            if (const toml::node *n = t.get("inertia"))
                r.fail(n, p + "inertia", "give either an inertia or a length and diameter, not both");
            const double length = r.required_number(t, "length", p, quantity::length);
            const double diameter = r.required_number(t, "diameter", p, quantity::length);
            const double bore = r.optional_number(t, "bore", p, quantity::length).value_or(0);
            if (!(length > 0)) r.fail(t.get("length"), p + "length", "must be positive");
            if (!(bore >= 0 && diameter > bore))
                r.fail(t.get("diameter"), p + "diameter", "must be larger than the attachment's bore");
            a.inertia = analysis::cylinder_inertia(a.mass, length, diameter, bore);
            if (!t.contains("overhang")) a.overhang = length / 2;
            shape = attachment_shape{length, diameter, bore, t.contains("overhang")};
        }
        file.barrel.attachments.push_back(a);
        file.shapes.push_back(shape);
    });
    r.each_table(root, "flute", [&](const toml::table &t, const std::string &p) {
        r.only_keys(t, p, {"from", "to", "count", "width", "depth"});
        analysis::flute_cut f;
        f.from = r.required_number(t, "from", p, quantity::length);
        f.to = r.required_number(t, "to", p, quantity::length);
        const toml::node *count = t.get("count");
        if (!count) r.fail(&t, p + "count", "is missing");
        f.count = r.whole_number(*count, p + "count");
        f.width = r.required_number(t, "width", p, quantity::length);
        f.depth = r.required_number(t, "depth", p, quantity::length);
        file.barrel.flutes.push_back(f);
    });
    if (const toml::node *node = root.get("rifle")) {
        const toml::table &t = r.table(*node, "rifle");
        r.only_keys(t, "rifle.", {"mass", "cg_behind", "cg_below", "inertia", "damping"});
        analysis::rifle_body rifle;
        rifle.mass = r.required_number(t, "mass", "rifle.", quantity::mass);
        rifle.cg_behind = r.required_number(t, "cg_behind", "rifle.", quantity::length);
        rifle.cg_below = r.required_number(t, "cg_below", "rifle.", quantity::length);
        rifle.inertia = r.required_number(t, "inertia", "rifle.", quantity::inertia);
        rifle.damping = r.optional_number(t, "damping", "rifle.", quantity::pure).value_or(rifle.damping);
        file.rifle = rifle;
    }
    if (const toml::node *node = root.get("load")) {
        const toml::table &t = r.table(*node, "load");
        r.only_keys(t, "load.", {"bullet", "charge", "velocity", "pressure", "start", "barrel_time", "spread", "range"});
        analysis::cartridge_load load;
        load.bullet = r.required_number(t, "bullet", "load.", quantity::small_mass);
        load.charge = r.required_number(t, "charge", "load.", quantity::small_mass);
        load.velocity = r.required_number(t, "velocity", "load.", quantity::speed);
        load.pressure = r.required_number(t, "pressure", "load.", quantity::pressure);
        load.start = r.required_number(t, "start", "load.", quantity::length);
        load.barrel_time = r.optional_number(t, "barrel_time", "load.", quantity::pure);
        load.spread = r.optional_number(t, "spread", "load.", quantity::speed).value_or(load.spread);
        load.range = r.optional_number(t, "range", "load.", quantity::range).value_or(load.range);
        file.load = load;
    }
    if (length) {
        try {
            file.barrel = analysis::cut_to_length(file.barrel, to_program_units(*length, quantity::length, file.units));
        } catch (const analysis::invalid_barrel &) {
            // The same cut in the file's units, for a message in them.
            analysis::cut_to_length(to_file_units(file.barrel, file.units), *length);
            throw;
        }
    }
    // Whether the barrel can exist is the analysis's to say; asked here in
    // the file's units, its messages give positions as the file does.
    if (file.units != unit_system::inch) analysis::check_barrel(to_file_units(file.barrel, file.units));
    return file;
}

bool holds_word(const std::string &path)
{
    const std::size_t dot = path.rfind('.');
    const std::string key = dot == std::string::npos ? path : path.substr(dot + 1);
    for (const char *word : {"steel", "breech", "muzzle", "name", "theory", "units"})
        if (key == word) return true;
    return false;
}

std::string excerpt(const std::string &text)
{
    constexpr std::size_t LONGEST = 60;
    std::size_t end = std::min(text.size(), LONGEST);
    while (end < text.size() && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    std::string shown = text.substr(0, end);
    for (char &c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return end < text.size() ? shown + "..." : shown;
}

std::string barrel_template::where(const std::string &field) const
{
    // The field's node, following keys and [index]es.
    const toml::node *node = &root_->root;
    for (std::size_t at = 0; node && at < field.size();) {
        if (field[at] == '[') {
            const std::size_t close = field.find(']', at);
            if (close == std::string::npos) break;
            const toml::array *array = node->as_array();
            const std::size_t index = std::strtoul(field.c_str() + at + 1, nullptr, 10);
            node = array && index < array->size() ? array->get(index) : nullptr;
            at = close + 1;
        } else {
            const std::size_t end = field.find_first_of(".[", at);
            const toml::table *table = node->as_table();
            node = table ? table->get(field.substr(at, end == std::string::npos ? std::string::npos : end - at)) : nullptr;
            at = end == std::string::npos ? field.size() : end;
        }
        if (at < field.size() && field[at] == '.') ++at;
    }
    if (!node || node == &root_->root || node->source().begin.line == 0) return name_;
    return name_ + ":" + std::to_string(node->source().begin.line) + ":" + std::to_string(node->source().begin.column);
}

std::vector<std::string> unit_warnings(const barrel_file &file)
{
    // What rifle and pistol barrels measure, in inches and pounds.
    constexpr double SHORTEST = 2, LONGEST = 60, WIDEST = 3, SMALLEST_BORE = 0.1, LARGEST_BORE = 1, HEAVIEST = 40;
    const analysis::barrel &b = file.barrel;
    const unit_system units = file.units;
    auto length = [&](double inches) {
        char text[64];
        std::snprintf(text, sizeof text, "%.4g %s", to_file_length(inches, units), length_unit(units));
        return std::string(text);
    };
    auto range = [&](double lo, double hi) {
        char text[64];
        std::snprintf(text, sizeof text, "%.4g to %.4g %s", to_file_length(lo, units), to_file_length(hi, units),
                      length_unit(units));
        return std::string(text);
    };
    std::vector<std::string> odd;
    const double barrel_length = analysis::barrel_length(b);
    if (barrel_length < SHORTEST || barrel_length > LONGEST)
        odd.push_back(length(barrel_length) + " long (" + range(SHORTEST, LONGEST) + " is usual)");
    double widest = 0;
    for (const analysis::contour_point &p : b.contour) widest = std::max(widest, p.diameter);
    if (widest > WIDEST) odd.push_back(length(widest) + " across (" + length(WIDEST) + " at most)");
    if (b.bore > 0 && (b.bore < SMALLEST_BORE || b.bore > LARGEST_BORE))
        odd.push_back("a bore of " + length(b.bore) + " (" + range(SMALLEST_BORE, LARGEST_BORE) + ")");
    if (odd.empty()) {
        // The steel's mass only when the sizes could be a barrel's: a mass
        // from the wrong units repeats what the sizes say.
        try {
            analysis::check_barrel(b);
            const double mass = analysis::properties_of(b).mass;
            if (mass > HEAVIEST) {
                char text[96];
                std::snprintf(text, sizeof text, "%.4g %s of steel (%.4g %s at most)", to_file_mass(mass, units),
                              mass_unit(units), to_file_mass(HEAVIEST, units), mass_unit(units));
                odd.push_back(text);
            }
        } catch (const std::exception &) {
        }
    }
    if (odd.empty()) return {};
    std::string listed;
    for (std::size_t i = 0; i < odd.size(); ++i)
        listed += (i == 0 ? "" : i + 1 == odd.size() ? " and " : ", ") + odd[i];
    return {"implausible for a rifle or pistol barrel: " + listed + "; " +
            (units == unit_system::mm ? "the file is read in millimetres and kilograms (units = \"mm\"): if its "
                                        "numbers are inches and pounds, remove units = \"mm\""
                                      : "the file is read in inches and pounds: if its numbers are millimetres and "
                                        "kilograms, write units = \"mm\" at its top")};
}

std::string describe_path(const std::string &path, const barrel_file &file)
{
    // "prefix[N]rest": N and rest, when path has that form.
    auto indexed = [&](const std::string &prefix, std::size_t &index, std::string &rest) {
        if (path.rfind(prefix + "[", 0) != 0) return false;
        const std::size_t close = path.find(']', prefix.size());
        const std::string digits = path.substr(prefix.size() + 1, close - prefix.size() - 1);
        if (close == std::string::npos || digits.empty() || digits.size() > 9 ||
            !std::all_of(digits.begin(), digits.end(), digit))
            return false;
        index = std::stoul(digits);
        rest = path.substr(close + 1);
        return true;
    };
    std::size_t index = 0;
    std::string rest, words = path;
    if (path == "length") {
        words = "barrel length";
    } else if (path == "barrel.bore") {
        words = "bore";
    } else if (indexed("attachment", index, rest) && rest.size() > 1 && rest[0] == '.') {
        const std::string key = rest.substr(1);
        const std::string name = index < file.barrel.attachments.size() && !file.barrel.attachments[index].name.empty()
                                     ? excerpt(file.barrel.attachments[index].name)
                                     : "attachment " + std::to_string(index);
        words = name + " " + (key == "at" ? "position" : key == "inertia" ? "rotary inertia" : key);
    } else if (indexed("barrel.contour", index, rest) && (rest == "[0]" || rest == "[1]")) {
        words = (rest == "[0]" ? "x of contour point " : "diameter at contour point ") + std::to_string(index);
    } else if (indexed("flute", index, rest) && rest.size() > 1 && rest[0] == '.') {
        words = "flute " + std::to_string(index) + " " + rest.substr(1);
    } else if (path.rfind("supports.", 0) == 0) {
        words = path.substr(9);
        std::replace(words.begin(), words.end(), '.', ' ');
        words += " spring";
    }
    const std::string unit = path == "length" ? length_unit(file.units) : unit_of(path, file.units);
    return words + (unit.empty() ? "" : " (" + unit + ")");
}

void require_shot_tables(const barrel_file &file, const std::string &name)
{
    for (const auto &[present, table] : {std::pair{file.rifle.has_value(), "rifle"}, std::pair{file.load.has_value(), "load"}})
        if (!present)
            throw file_error(name + ": " + table + ": is missing: a shot needs the [" + table +
                             "] table (see docs/shot-model.md)");
}

bool set_number(barrel_file &file, const std::string &path, double value)
{
    // "name[i]" at the start of path: i, and the rest after it.
    auto indexed = [&](const std::string &name, std::size_t &index, std::string &rest) {
        if (path.compare(0, name.size() + 1, name + "[") != 0) return false;
        const std::size_t close = path.find(']', name.size());
        if (close == std::string::npos) return false;
        const std::string digits = path.substr(name.size() + 1, close - name.size() - 1);
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        index = std::stoul(digits);
        rest = path.substr(close + 1);
        return true;
    };
    auto in = [&](quantity kind) { return to_program_units(value, kind, file.units); };
    analysis::barrel &b = file.barrel;
    std::size_t index = 0;
    std::string rest;
    if (path == "barrel.bore") {
        b.bore = in(quantity::length);
    } else if (indexed("barrel.contour", index, rest) && index < b.contour.size() && (rest == "[0]" || rest == "[1]")) {
        (rest == "[0]" ? b.contour[index].x : b.contour[index].diameter) = in(quantity::length);
    } else if (indexed("attachment", index, rest) && index < b.attachments.size()) {
        analysis::attachment &a = b.attachments[index];
        std::optional<attachment_shape> &shape = file.shapes[index];
        if (rest == ".mass") a.mass = in(quantity::mass);
        else if (rest == ".at") a.at = in(quantity::length);
        else if (rest == ".overhang") a.overhang = in(quantity::length);
        else if (rest == ".inertia" && !shape) a.inertia = in(quantity::inertia);
        else if (shape && rest == ".length") shape->length = in(quantity::length);
        else if (shape && rest == ".diameter") shape->diameter = in(quantity::length);
        else if (shape && rest == ".bore") shape->bore = in(quantity::length);
        else return false;
        if (shape) {
            // As reading would refuse it, so does this; the file's reading
            // gives the message.
            if (!(shape->length > 0 && shape->bore >= 0 && shape->diameter > shape->bore)) return false;
            a.inertia = analysis::cylinder_inertia(a.mass, shape->length, shape->diameter, shape->bore);
            if (!shape->overhang_given && rest != ".overhang") a.overhang = shape->length / 2;
            if (rest == ".overhang") shape->overhang_given = true;
        }
    } else if (path == "supports.breech.translational" && b.breech.kind == analysis::support_kind::springs) {
        b.breech.translational = in(quantity::stiffness);
    } else if (path == "supports.breech.rotational" && b.breech.kind == analysis::support_kind::springs) {
        b.breech.rotational = in(quantity::turning_stiffness);
    } else if (path == "supports.muzzle.translational" && b.muzzle.kind == analysis::support_kind::springs) {
        b.muzzle.translational = in(quantity::stiffness);
    } else if (path == "supports.muzzle.rotational" && b.muzzle.kind == analysis::support_kind::springs) {
        b.muzzle.rotational = in(quantity::turning_stiffness);
    } else if (path == "barrel.material.modulus" && file.custom_material) {
        b.steel.modulus = in(quantity::modulus);
    } else if (path == "barrel.material.density" && file.custom_material) {
        b.steel.density = in(quantity::weight_density) / analysis::STANDARD_GRAVITY;
    } else if (path == "barrel.material.poisson" && file.custom_material) {
        b.steel.poisson = value;
    } else if (path == "load.velocity" && file.load) {
        file.load->velocity = in(quantity::speed);
    } else if (path == "load.barrel_time" && file.load) {
        file.load->barrel_time = value;
    } else if (indexed("flute", index, rest) && index < b.flutes.size()) {
        analysis::flute_cut &f = b.flutes[index];
        if (rest == ".from") f.from = in(quantity::length);
        else if (rest == ".to") f.to = in(quantity::length);
        else if (rest == ".width") f.width = in(quantity::length);
        else if (rest == ".depth") f.depth = in(quantity::length);
        else return false;
    } else {
        return false;
    }
    return true;
}

}  // namespace formats
