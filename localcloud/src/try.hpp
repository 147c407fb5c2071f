#pragma once
// TRY(expression): the value of a tl::expected, or return from the enclosing function with its
// error, unchanged.
//
// Most steps here can fail, and a failure is far more often passed up as it is than handled.
// Written out, each pass-up is two lines that name the result three times,
//     auto row = statement->step();
//     if (!row) return tl::unexpected(row.error());
// and a copy that names the wrong variable still compiles. TRY says it once:
//     auto row = TRY(statement->step());  // `row` is the value itself
//     TRY(transaction->commit());         // expected<void>: only the check
// The enclosing function must return a tl::expected whose error type the error converts to.
// Where a failure is reworded, wrapped or mapped to another error, write that out instead: TRY
// only ever passes the same error on.
//
// A statement expression (GCC and Clang), so that it can both return and yield a value.

#include <type_traits>
#include <utility>

#include <tl/expected.hpp>

namespace lc::detail {

// The value held by a successful result: moved out of a temporary, copied out of a variable.
template <typename Result>
auto try_value(Result&& result) {
    using Value = typename std::remove_cvref_t<Result>::value_type;
    if constexpr (std::is_void_v<Value>) {
        return;
    } else {
        return Value(*std::forward<Result>(result));
    }
}

}  // namespace lc::detail

#define TRY(...)                                                                          \
    ({                                                                                    \
        auto&& lc_try_result = (__VA_ARGS__);                                             \
        if (!lc_try_result)                                                               \
            return tl::unexpected(std::forward<decltype(lc_try_result)>(lc_try_result).error()); \
        ::lc::detail::try_value(std::forward<decltype(lc_try_result)>(lc_try_result));    \
    })
