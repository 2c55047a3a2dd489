// SPDX-License-Identifier: BSD-2-Clause
//
// The drivers' own options, after GoogleTest's: --name=value each.
#pragma once

#include <functional>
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

// A driver's main: GoogleTest's options, then the driver's own, which TAKE
// reads (a bad one ends the run with status 2, naming DRIVER), then the
// cases.  Listing the cases, as CTest does to find them, needs none.
int run_cases(int argc, char **argv, const char *driver,
    const std::function<void(const Options &)> &take);
