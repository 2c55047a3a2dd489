// SPDX-License-Identifier: BSD-2-Clause
#include "machines.hpp"

#include <elf.h>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace {

// Both lookups by name and by number scan this one table from the front and return references into
// it, good for the whole run since it has static storage. The array's length is deduced from the
// included rows, so there must be at least one.
constexpr std::array machine_table {
#include "machine_table.inc"
};

// The first matching row wins if two match; `what` serves only the error message.
template <class Matches>
const Machine &
machine_where(Matches matches, const std::string &what)
{
	const auto *const found =
	    std::find_if(machine_table.begin(), machine_table.end(), matches);
	if (found == machine_table.end())
		throw std::invalid_argument("ELF machine " + what +
		    " is not in the machine table: add its row to "
		    "cmake/flavours.cmake");
	return *found;
}

} // namespace

const Machine &
machine_named(const std::string &name)
{
	return machine_where(
	    [&name](const Machine &m) { return name == m.name; }, name);
}

const Machine &
machine_numbered(unsigned number)
{
	return machine_where(
	    [number](const Machine &m) { return number == m.number; },
	    std::to_string(number));
}

// The views point into the row's own string, which must not be null. "a,b" gives "a" and "b"; an
// empty string gives no prefixes, and a trailing comma adds none.
std::vector<std::string_view>
toolchain_prefixes(const Machine &machine)
{
	std::vector<std::string_view> prefixes;
	std::string_view rest = machine.toolchain;
	while (!rest.empty()) {
		const auto comma = rest.find(',');
		prefixes.push_back(rest.substr(0, comma));
		// Without this stop, npos + 1 would wrap to 0, remove nothing and loop forever on the last
		// prefix.
		if (comma == std::string_view::npos)
			break;
		rest.remove_prefix(comma + 1);
	}
	return prefixes;
}
