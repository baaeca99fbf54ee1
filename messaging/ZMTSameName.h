#pragma once
// Names compared as SameText compares them, with the cheap answers first: a name of another
// length never matches, and most names that match are spelled alike.

#include "ZMTUtil.h"

#include <string>

namespace zmt {

inline bool SameName(const std::string& A, const std::string& B)
{
    return A.size() == B.size() && (A == B || SameText(A, B));
}

} // namespace zmt
