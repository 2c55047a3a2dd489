// SPDX-License-Identifier: BSD-2-Clause
//
// What the drivers' tables of cases share: GoogleTest, and the rule that
// every row names itself.  That name is GoogleTest's name for the case, and
// what a failure shows of the row, rather than its bytes.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <type_traits>

// The GoogleTest library the drivers link was built without libstdc++'s
// debug mode, whose containers are laid out otherwise: objects of both
// kinds in one program crash it (tests/CMakeLists.txt undefines the macro
// for the drivers).
#if defined(__GLIBCXX__) && defined(_GLIBCXX_DEBUG)
#error "_GLIBCXX_DEBUG: GoogleTest's library here was built without it"
#endif

template <class Row>
concept NamedRow = std::is_same_v<decltype(Row::name), const char *>;

// A table's rows are of its file's own types: a using-declaration of this
// in that file's namespace lets GoogleTest find it.
template <NamedRow Row>
void
PrintTo(const Row &row, std::ostream *os)
{
	*os << row.name;
}

inline constexpr auto case_name = [](const auto &info) {
	return std::string(info.param.name);
};
