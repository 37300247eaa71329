#include "lint_bridge.h"

#include <exception>

#include "document/reader.h"
#include "lint.h"
#include "report.h"

namespace family_web {

std::string lintJson(const std::string& document) {
    return family::lint::json_report(family::lint::lint_document(document, "document"));
}

bool readable(const std::string& document) {
    try {
        family::document::parse(document);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace family_web
