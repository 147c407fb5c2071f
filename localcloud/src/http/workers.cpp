/*
 * Holds the process-wide pool that run_off_thread posts work to.
 */
#include "http/workers.hpp"

namespace lc::http {

boost::asio::thread_pool& worker_pool() {
    static boost::asio::thread_pool pool(2);
    return pool;
}

}  // namespace lc::http
