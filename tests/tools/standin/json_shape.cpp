/*
 * Compares a JSON value with a shape description by recursing over the shape. A string names the
 * allowed types, an array gives the element shape, and an object gives member shapes. Each level
 * appends its step to a path such as $.data[0].id. Every mismatch is collected rather than
 * stopping at the first, so a test can report all differences at once.
 */
#include "json_shape.h"

#include <sstream>

namespace zorvek::test {

namespace {

// Splits nlohmann's single "number" into "integer" (signed or unsigned) and "real" for floating
// values. Other types keep their library names, such as "string", "boolean" or "null".
std::string typeOf(const nlohmann::ordered_json& value) {
    if (value.is_number_integer())
        return "integer";
    if (value.is_number())
        return "real";
    return value.type_name();
}

bool hasType(const nlohmann::ordered_json& value, const std::string& type) {
    if (type == "any")
        return true;
    if (type == "integer")
        return value.is_number_integer();
    return typeOf(value) == type;
}

} // namespace

std::vector<std::string> shapeMismatches(const nlohmann::ordered_json& value,
                                         const nlohmann::ordered_json& shape,
                                         const std::string& path) {
    std::vector<std::string> problems;
    if (shape.is_string()) {
        std::stringstream alternatives(shape.get<std::string>());
        std::string type;
        bool matched = false;
        // Alternatives split on '|' are ORed, and checking stops once one matches. An empty shape
        // string yields no alternative, and an unknown type name equals no typeOf result, so both
        // always mismatch.
        while (std::getline(alternatives, type, '|'))
            matched = matched || hasType(value, type);
        if (!matched)
            problems.push_back(path + ": expected " + shape.get<std::string>() + ", got " +
                               typeOf(value));
        return problems;
    }
    if (shape.is_array()) {
        if (!value.is_array()) {
            problems.push_back(path + ": expected array, got " + typeOf(value));
            return problems;
        }
        // Every element is checked against the shape array's first entry, with its index added to
        // the path. An empty value array has nothing to check and passes.
        for (std::size_t i = 0; i < value.size(); ++i) {
            auto inner =
                shapeMismatches(value[i], shape.front(), path + "[" + std::to_string(i) + "]");
            problems.insert(problems.end(), inner.begin(), inner.end());
        }
        return problems;
    }
    // Any shape that is neither a string nor an array is read as an object of member shapes.
    if (!value.is_object()) {
        problems.push_back(path + ": expected object, got " + typeOf(value));
        return problems;
    }
    for (const auto& [name, memberShape] : shape.items()) {
        // A trailing '?' only forgives absence: "note?" looks up "note", and a present note must
        // still match its shape.
        const bool optional = !name.empty() && name.back() == '?';
        const std::string member = optional ? name.substr(0, name.size() - 1) : name;
        // Members of the value that the shape does not name are never visited, so extra members
        // pass.
        const auto it = value.find(member);
        if (it == value.end()) {
            if (!optional)
                problems.push_back(path + "." + member + ": missing");
            continue;
        }
        auto inner = shapeMismatches(*it, memberShape, path + "." + member);
        problems.insert(problems.end(), inner.begin(), inner.end());
    }
    return problems;
}

} // namespace zorvek::test
