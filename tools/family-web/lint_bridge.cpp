/*
 * Puts the linter and the document reader behind three independent calls that take text and keep
 * no state between them.
 */
#include "lint_bridge.h"

#include <exception>
#include <sstream>

#include <boost/property_tree/json_parser.hpp>

#include "document/json_string.h"
#include "document/reader.h"
#include "lint.h"
#include "report.h"

namespace family_web {

std::string lintJson(const std::string& document, const std::string& texts) {
    std::vector<family::lint::Finding> findings;
    // Problems in the texts box's own lines are collected in findings before the document's are
    // appended, so one report covers both.
    const family::lint::Texts changes = family::lint::read_texts(texts, kTextsName, findings);
    family::lint::LintOptions options;
    // Only a pointer is stored, so changes has to stay alive until lint_document returns.
    options.texts = &changes;
    for (family::lint::Finding& f : family::lint::lint_document(document, "the document", options))
        findings.push_back(std::move(f));
    return family::lint::json_report(findings);
}

bool readable(const std::string& document) {
    try {
        family::document::parse(document);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::string formattedJson(const std::string& document) {
    try {
        const boost::property_tree::ptree tree = family::document::parse(document);
        std::ostringstream out;
        // Written to a string first, because the pretty-printed document travels as one escaped
        // string value inside the reply.
        boost::property_tree::write_json(out, tree, true);
        return "{\"text\":" + family::document::json_string(out.str()) + "}";
    } catch (const boost::property_tree::json_parser_error& e) {
        return "{\"error\":" +
               family::document::json_string("line " + std::to_string(e.line()) + ": " + e.message()) + "}";
    }
}

}  // namespace family_web
