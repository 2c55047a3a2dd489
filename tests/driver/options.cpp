// SPDX-License-Identifier: BSD-2-Clause
#include "options.hpp"

#include <cstddef>
#include <stdexcept>
#include <string_view>

Options::Options(int argc, char **argv)
{
	for (int i = 1; i < argc; ++i) {
		const std::string_view arg = argv[i];
		const std::size_t equals = arg.find('=');
		if (arg.substr(0, 2) != "--" ||
		    equals == std::string_view::npos)
			throw std::invalid_argument(
			    "unknown argument " + std::string(arg));
		values_[std::string(arg.substr(2, equals - 2))] =
		    arg.substr(equals + 1);
	}
}

std::string
Options::operator()(const std::string &name) const
{
	const auto found = values_.find(name);
	if (found == values_.end())
		throw std::invalid_argument("--" + name + "= is missing");
	return found->second;
}
