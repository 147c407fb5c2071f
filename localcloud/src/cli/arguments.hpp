#pragma once
// A small parser for "--name value" options and "--flag" switches after the sub-command words.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <tl/expected.hpp>

namespace lc::cli {

class Arguments {
public:
    // `valued` options take the next word; `flags` stand alone. Anything else is an error.
    static tl::expected<Arguments, std::string> parse(const std::vector<std::string>& words,
                                                      const std::set<std::string>& valued,
                                                      const std::set<std::string>& flags);
    std::optional<std::string> value(const std::string& name) const;
    bool flag(const std::string& name) const { return flags_.count(name) > 0; }
    const std::vector<std::string>& positional() const { return positional_; }

private:
    std::map<std::string, std::string> values_;
    std::set<std::string> flags_;
    std::vector<std::string> positional_;
};

}  // namespace lc::cli
