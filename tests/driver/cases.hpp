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
