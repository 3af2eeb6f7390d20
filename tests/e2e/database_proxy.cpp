/*
 * Forwards connections between a database client and the test server over Unix sockets, and drops
 * one of them around the first COMMIT that follows the marker on the same connection. Construction
 * binds the socket and starts one thread, which polls the stop pipe, the listener and both ends of
 * its links until the destructor writes to the pipe. Client bytes are split into protocol messages
 * so that the marker and the COMMIT can be recognised; server bytes pass through unparsed until
 * the cut. Once the cut is made, later connections, such as a client's reconnect, are forwarded
 * untouched.
 */
#include "database_proxy.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <exception>
#include <list>
#include <vector>

#include "database_store.h"

namespace {

// The forwarder's own port number: only a part of its socket's name, in a folder of its own.
constexpr int kPort = 5499;

// A startup packet's codes that ask for encryption first; the answer is one byte and another
// startup packet follows.
constexpr uint32_t kSslRequest = 80877103;
constexpr uint32_t kGssRequest = 80877104;

std::string socketPath(const std::string& folder, int port) {
    return folder + "/.s.PGSQL." + std::to_string(port);
}

// Needs four bytes from at onwards. The cast keeps bytes above 127 from being sign-extended: 00 00
// 01 02 gives 258.
uint32_t bigEndian32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

bool sendAll(int fd, const std::string& bytes) {
    for (size_t at = 0; at < bytes.size();) {
        // send may take only part of the bytes, hence the loop; MSG_NOSIGNAL turns a closed peer
        // into a false result instead of a SIGPIPE that would end the test process.
        const ssize_t n = send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n <= 0) return false;
        at += static_cast<size_t>(n);
    }
    return true;
}

// The next whole message at the front of a stream, or empty while it is incomplete. A
// startup packet has no type byte; every later message has one.
std::string takeMessage(std::string& stream, bool typed) {
    const size_t head = typed ? 1 : 0;
    if (stream.size() < head + 4) return "";
    // The length counts its own four bytes but not the type byte: a simple query COMMIT carries 4
    // + 7 = 11, so the whole message is 12 bytes.
    const size_t size = head + bigEndian32(stream, head);
    if (stream.size() < size) return "";
    std::string message = stream.substr(0, size);
    stream.erase(0, size);
    return message;
}

// A simple query or a statement parsed for the extended protocol, whose text is COMMIT.
bool isCommit(const std::string& message) {
    const char type = message[0];
    std::string text;
    if (type == 'Q') {
        text = message.c_str() + 5;
    } else if (type == 'P') {
        // A parse message holds the statement's name, zero-terminated and possibly empty, before
        // the query text.
        const char* name = message.c_str() + 5;
        text = name + std::strlen(name) + 1;
    }
    return text == "COMMIT";
}

int connectTo(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A descriptor of -1 means that end is closed; a link with both at -1 is dropped from the list.
// The buffers keep incomplete messages between reads.
struct Link {
    int client = -1;
    int server = -1;
    std::string fromClient;
    std::string fromServer;
    bool started = false;   // the startup packet is through
    bool marked = false;    // the marker went by
    bool draining = false;  // its COMMIT went on: the reply is read and dropped
};

}  // namespace

CommitCutter::CommitCutter(const std::string& folder, const std::string& marker, Cut cut)
    : folder_(folder), marker_(marker), cut_(cut) {
    const std::string path = socketPath(folder_, kPort);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path || pipe(stop_) != 0) return;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
    // Listening starts before the thread does, so a client may connect as soon as the constructor
    // returns and waits in the backlog.
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 16) != 0) {
        close(listener_);
        listener_ = -1;
        return;
    }
    thread_ = std::thread([this] { serve(); });
}

CommitCutter::~CommitCutter() {
    if (thread_.joinable()) {
        const char stop = 1;
        // The thread sleeps in poll without a timeout, so join would never return if this byte
        // were not written. The descriptors are closed only after the join because the thread uses
        // them.
        if (write(stop_[1], &stop, 1) != 1) std::terminate();
        thread_.join();
    }
    for (const int fd : {listener_, stop_[0], stop_[1]}) {
        if (fd >= 0) close(fd);
    }
    unlink(socketPath(folder_, kPort).c_str());
}

std::string CommitCutter::hostAndPort() const {
    return "host=" + folder_ + " port=" + std::to_string(kPort);
}

void CommitCutter::serve() {
    std::list<Link> links;
    const auto closeLink = [](Link& link) {
        for (const int fd : {link.client, link.server}) {
            if (fd >= 0) close(fd);
        }
        // With -1 stored, a second call closes nothing.
        link.client = link.server = -1;
    };
    for (;;) {
        // Rebuilt on each pass: slots 0 and 1 are fixed, and the link at index i has its client at
        // 2 + 2i and its server at 3 + 2i.
        std::vector<pollfd> watched = {{stop_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        for (const Link& link : links) {
            watched.push_back({link.client, POLLIN, 0});
            watched.push_back({link.server, POLLIN, 0});
        }
        if (poll(watched.data(), watched.size(), -1) < 0) continue;
        if (watched[0].revents != 0) break;
        if (watched[1].revents != 0) {
            Link link;
            link.client = accept(listener_, nullptr, nullptr);
            link.server = connectTo(socketPath(testServer(), testServerPort()));
            if (link.server < 0) {
                close(link.client);
            } else {
                links.push_back(link);
            }
        }
        size_t at = 2;
        for (Link& link : links) {
            // A link accepted in this pass has no slots yet: with one older link watched holds 4
            // entries, so the new link, at 4, counts as having no events until the next poll.
            const short fromClient = watched.size() > at ? watched[at].revents : 0;
            const short fromServer = watched.size() > at + 1 ? watched[at + 1].revents : 0;
            at += 2;
            char buffer[65536];
            if (fromClient != 0 && link.client >= 0) {
                const ssize_t n = read(link.client, buffer, sizeof buffer);
                if (n <= 0) {
                    closeLink(link);
                    continue;
                }
                link.fromClient.append(buffer, static_cast<size_t>(n));
                for (std::string message;
                     link.client >= 0 &&
                     !(message = takeMessage(link.fromClient, link.started)).empty();) {
                    if (!link.started) {
                        const uint32_t code = bigEndian32(message, 4);
                        link.started = code != kSslRequest && code != kGssRequest;
                    } else if (!cutMade_ && message.find(marker_) != std::string::npos) {
                        // The mark stays on the link, and the marked message itself is still
                        // forwarded.
                        link.marked = true;
                    } else if (!cutMade_ && link.marked && isCommit(message)) {
                        cutMade_ = true;
                        // The COMMIT is not passed on, so the server sees the connection end with
                        // the transaction still open and rolls it back.
                        if (cut_ == Cut::beforeCommit) {
                            closeLink(link);
                            break;
                        }
                        link.draining = true;
                    }
                    if (!sendAll(link.server, message)) closeLink(link);
                    // The statement runs once its message set is complete.
                    const bool sent = message[0] == 'S' || message[0] == 'Q';
                    // Only the client's end closes here; the server's stays open and is read until
                    // the commit's reply is complete. Closing at an earlier message of the set
                    // would leave the COMMIT parsed but never executed.
                    if (link.draining && cut_ == Cut::duringCommit && sent && link.client >= 0) {
                        close(link.client);
                        link.client = -1;
                    }
                }
            }
            if (fromServer != 0 && link.server >= 0) {
                const ssize_t n = read(link.server, buffer, sizeof buffer);
                if (n <= 0) {
                    closeLink(link);
                    continue;
                }
                // Passing raw bytes on also carries the one-byte answer to an encryption request,
                // which takeMessage could not frame.
                if (!link.draining) {
                    if (!sendAll(link.client, std::string(buffer, static_cast<size_t>(n))))
                        closeLink(link);
                    continue;
                }
                // The commit is made once the server is ready for the next query.
                link.fromServer.append(buffer, static_cast<size_t>(n));
                for (std::string message;
                     !(message = takeMessage(link.fromServer, true)).empty();) {
                    // Type Z says the server is ready for the next query. In the afterReply case
                    // the client is still connected and waiting until now, and loses the
                    // connection without seeing the reply.
                    if (message[0] == 'Z') {
                        closeLink(link);
                        break;
                    }
                }
            }
        }
        // Closed links are removed only after the loop, since erasing one earlier would shift the
        // later links off their slots in watched.
        links.remove_if([](const Link& link) { return link.client < 0 && link.server < 0; });
    }
    for (Link& link : links) closeLink(link);
}
