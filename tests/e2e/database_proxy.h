#pragma once

// A forwarder between the program and the test server that loses one connection at its COMMIT,
// so that a test can cut a run's commit at a chosen moment and nowhere else.
//
// It listens on a Unix socket of its own, folder/.s.PGSQL.<port>, which a connection string
// reaches with host=<folder> port=<port>, and forwards each connection to the test server's
// socket, message by message. The first connection whose messages carry the marker (a key the
// change writes) is cut at its next COMMIT, in one of two ways:
//   beforeCommit  the COMMIT is not passed on: the server sees the client go and rolls the
//                 transaction back.
//   afterReply    the COMMIT is passed on and the server's whole reply read (up to its
//                 ReadyForQuery), so the commit is made, and the reply is dropped.
//   duringCommit  the COMMIT is passed on and the client's side closed at once, while the
//                 server is still at it; its reply is read and dropped.
// Both sides of that connection are then closed. Every other connection, and every
// connection after the cut, is forwarded as it is.

#include <atomic>
#include <string>
#include <thread>

class CommitCutter {
  public:
    enum class Cut { beforeCommit, afterReply, duringCommit };

    CommitCutter(const std::string& folder, const std::string& marker, Cut cut);
    ~CommitCutter();
    CommitCutter(const CommitCutter&) = delete;
    CommitCutter& operator=(const CommitCutter&) = delete;

    // The keywords that send a libpq connection through the forwarder.
    std::string hostAndPort() const;
    // Whether a connection was cut.
    bool cutMade() const { return cutMade_; }
    bool listening() const { return listener_ >= 0; }

  private:
    void serve();

    std::string folder_;
    std::string marker_;
    Cut cut_;
    int listener_ = -1;
    int stop_[2] = {-1, -1};
    std::atomic<bool> cutMade_{false};
    std::thread thread_;
};
