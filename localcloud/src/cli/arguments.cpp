/*
 * Splits the words after a sub-command in one left-to-right pass. Words not starting with "--"
 * become positional, options named in `valued` store a string, and options named in `flags` join a
 * set. The first unknown or malformed option ends the parse with a message, and the getters only
 * read those three containers.
 */
#include "cli/arguments.hpp"

#include <fmt/format.h>

namespace lc::cli {

tl::expected<Arguments, std::string> Arguments::parse(const std::vector<std::string>& words,
                                                      const std::set<std::string>& valued,
                                                      const std::set<std::string>& flags) {
    Arguments result;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // rfind at position 0 is a prefix test, so "-h" or "demo" stays positional.
        if (word.rfind("--", 0) != 0) {
            result.positional_.push_back(word);
            continue;
        }
        std::string name = word.substr(2);
        std::optional<std::string> inline_value;
        if (auto eq = name.find('='); eq != std::string::npos) {
            inline_value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        if (valued.count(name)) {
            if (inline_value) {
                result.values_[name] = *inline_value;
            } else if (i + 1 < words.size()) {
                // The next word is taken even if it starts with "--": "--data --force" sets data
                // to "--force". A repeated option keeps its last value.
                result.values_[name] = words[++i];
            } else {
                return tl::unexpected(fmt::format("--{} needs a value", name));
            }
        } else if (flags.count(name) && !inline_value) {
            result.flags_.insert(name);
        } else {
            return tl::unexpected(fmt::format("Unknown option --{}", name));
        }
    }
    return result;
}

std::optional<std::string> Arguments::value(const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

}  // namespace lc::cli
