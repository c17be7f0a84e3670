#pragma once

// Readers of outputs that are no regular file, for tests that write a table into one (POSIX): a named
// pipe and a pseudo-terminal, each read by a thread of its own while the writer runs.
#ifndef _WIN32
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace varnolt::testing {

// A named pipe made at `path` that a thread reads from the start, so that a writer finds a reader at once
// (one that opens it without waiting succeeds), until every writer has closed it.
class PipeReader {
  public:
    explicit PipeReader(std::filesystem::path path) : path_(std::move(path)) {
        if (::mkfifo(path_.c_str(), 0600) != 0) {
            ADD_FAILURE() << "cannot make the pipe " << path_;
            return;
        }
        read_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // A writer of the test's own keeps the reader from seeing an end before the writer under test
        // has opened the pipe.
        hold_ = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (read_ < 0 || hold_ < 0 || ::fcntl(read_, F_SETFL, 0) != 0) {
            ADD_FAILURE() << "cannot open the pipe " << path_;
            return;
        }
        reader_ = std::thread([this] {
            char buffer[65536];
            ssize_t got = 0;
            while ((got = ::read(read_, buffer, sizeof buffer)) > 0) {
                bytes_.append(buffer, static_cast<std::size_t>(got));
            }
        });
    }
    ~PipeReader() {
        Bytes();
        if (read_ >= 0) {
            ::close(read_);
        }
    }
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;

    // All that came through, once the writers under test have closed the pipe.
    const std::string& Bytes() {
        if (hold_ >= 0) {
            ::close(hold_);
            hold_ = -1;
        }
        if (reader_.joinable()) {
            reader_.join();
        }
        return bytes_;
    }

  private:
    std::filesystem::path path_;
    int read_ = -1;
    int hold_ = -1;
    std::string bytes_;
    std::thread reader_;
};

// A pseudo-terminal in raw mode, so that bytes pass unchanged, whose screen a thread collects.
class PseudoTerminal {
  public:
    PseudoTerminal() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
            ADD_FAILURE() << "no pseudo-terminal here";
            return;
        }
        path_ = ::ptsname(master_);
        // Held open for the life of this object: the terminal keeps its mode, and its screen is read
        // whether or not a program has it open.
        slave_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios mode{};
        if (slave_ < 0 || ::tcgetattr(slave_, &mode) != 0) {
            ADD_FAILURE() << "cannot open the terminal " << path_;
            return;
        }
        ::cfmakeraw(&mode);
        ::tcsetattr(slave_, TCSANOW, &mode);
        reader_ = std::thread([this] {
            char buffer[65536];
            for (;;) {
                pollfd ready{master_, POLLIN, 0};
                if (::poll(&ready, 1, 20) > 0) {
                    const ssize_t got = ::read(master_, buffer, sizeof buffer);
                    if (got > 0) {
                        screen_.append(buffer, static_cast<std::size_t>(got));
                        continue;
                    }
                }
                if (done_.load()) {
                    return;
                }
            }
        });
    }
    ~PseudoTerminal() {
        Screen();
        if (slave_ >= 0) {
            ::close(slave_);
        }
        if (master_ >= 0) {
            ::close(master_);
        }
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // The terminal's name, /dev/pts/N.
    const std::string& Path() const { return path_; }
    // All that reached the screen, once the programs writing to it are done.
    const std::string& Screen() {
        done_.store(true);
        if (reader_.joinable()) {
            reader_.join();
        }
        return screen_;
    }

  private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    std::string screen_;
    std::atomic<bool> done_{false};
    std::thread reader_;
};

}  // namespace varnolt::testing
#endif
