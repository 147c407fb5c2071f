#pragma once
// Work that takes more than a few milliseconds (password hashing, writing a large upload to
// disk) runs on a small pool of worker threads and hands its result back to the server's
// thread, so one slow request never stalls the other clients.
// Threading: the work must touch nothing the server thread uses (no database handle, no
// engine); `done` runs on `home`.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <utility>

namespace lc::http {

// Two threads: the machine's cores are shared with the workspace itself.
boost::asio::thread_pool& worker_pool();

template <typename Work, typename Done>
void run_off_thread(boost::asio::any_io_executor home, Work work, Done done) {
    boost::asio::post(worker_pool(), [home = std::move(home), work = std::move(work),
                                      done = std::move(done)]() mutable {
        auto result = work();
        boost::asio::post(home, [done = std::move(done), result = std::move(result)]() mutable {
            done(std::move(result));
        });
    });
}

}  // namespace lc::http
