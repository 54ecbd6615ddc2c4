// A canonical one-line form of a parsed statement, so parser tests compare whole trees as
// text: DELETE Items WHERE (OR (NULL RECID) (= RECID 'x')).
#pragma once

#include <string>

#include "dbengine/sql/ast.h"

namespace inxbld::dbengine::sql::testing {

std::string Print(const Statement& s);

}  // namespace inxbld::dbengine::sql::testing
