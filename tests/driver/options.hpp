// SPDX-License-Identifier: BSD-2-Clause
//
// The drivers' own options, after GoogleTest's: --name=value each.
#pragma once

#include <map>
#include <string>

class Options
{
public:
	// Throws std::invalid_argument on anything but --name=value.
	Options(int argc, char **argv);
	// The value of --name=, which must be given.
	[[nodiscard]] std::string operator()(const std::string &name) const;

private:
	std::map<std::string, std::string> values_;
};
