// The loopback SMTP fake of alert_robots.h: one thread accepts and serves one connection at a
// time (the program sends one mail at a time), plain TCP until STARTTLS or TLS from the start.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "fakes/alert_robots.h"
#include "fakes/test_certificates.h"

namespace tessaly::fakes {

// Shared by the accept thread and the test thread: mails, commands and the refusal settings are
// guarded by mutex, stopping is atomic, and the remaining fields are set in the constructor before
// the thread starts.
struct FakeSmtp::Impl {
  Mode mode;
  std::string user, password;
  int listener = -1;
  int port = 0;
  std::atomic<bool> stopping{false};
  std::thread thread;
  mutable std::mutex mutex;
  std::vector<Mail> mails;
  std::vector<std::string> commands;
  // Counts the finished DATA blocks still to be refused. A negative count refuses every one,
  // because it is only decremented while positive.
  int refuse_left = 0, refuse_code = 451;
  SSL_CTX* tls = nullptr;

  // One connection: bytes in and out, through TLS once it is on.
  struct Connection {
    int fd;
    SSL* ssl = nullptr;
    // Holds bytes already read that come after the last complete line.
    std::string buffer;
    std::atomic<bool>* stopping;

    bool send(const std::string& line) {
      const std::string bytes = line + "\r\n";
      if (ssl) return SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size())) > 0;
      // MSG_NOSIGNAL turns a closed peer into an error rather than SIGPIPE, and a partial send
      // counts as a failure.
      return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // A line without its CR LF; false when the client went away or the server stops.
    bool read_line(std::string& line) {
      while (true) {
        const size_t end = buffer.find("\r\n");
        if (end != std::string::npos) {
          line = buffer.substr(0, end);
          buffer.erase(0, end + 2);
          return true;
        }
        // Bytes already decrypted inside the SSL object do not show on the socket, so polling
        // while any are pending could wait for nothing.
        if (!ssl || SSL_pending(ssl) == 0) {
          pollfd p{fd, POLLIN, 0};
          int ready = 0;
          // Polling in 50 ms slices lets a stop be noticed quickly; a client that stays silent for
          // 10 seconds ends the connection.
          for (int waited = 0; ready == 0 && waited < 10'000; waited += 50) {
            if (stopping->load()) return false;
            ready = ::poll(&p, 1, 50);
          }
          if (ready <= 0) return false;
        }
        char chunk[4096];
        const int n =
            ssl ? SSL_read(ssl, chunk, sizeof chunk) : static_cast<int>(::recv(fd, chunk, sizeof chunk, 0));
        if (n <= 0) return false;
        buffer.append(chunk, static_cast<size_t>(n));
      }
    }
    // ssl stays set even when the handshake fails, so close still shuts it down and frees it.
    bool start_tls(SSL_CTX* context) {
      ssl = SSL_new(context);
      SSL_set_fd(ssl, fd);
      return SSL_accept(ssl) == 1;
    }
  };

  void log(const std::string& command) {
    std::lock_guard lock(mutex);
    commands.push_back(command);
  }

  // EVP_DecodeBlock counts padding as zero bytes; for example, the 8 characters encoding the 4
  // bytes "\0a\0b" return 6. The loop runs at most once and drops one trailing zero for each '='
  // in the input.
  static std::string decode_base64(const std::string& text) {
    std::string out(text.size(), '\0');
    const int n =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    // Input that does not decode gives an empty string, and that can never equal the expected
    // form, which holds at least two NULs.
    if (n < 0) return {};
    out.resize(static_cast<size_t>(n));
    while (!text.empty() && !out.empty() && text.back() == '=' && out.back() == '\0') {
      out.pop_back();
      if (text.size() >= 2 && text[text.size() - 2] == '=' && !out.empty() && out.back() == '\0')
        out.pop_back();
      break;
    }
    return out;
  }

  bool plain_auth_ok(const std::string& encoded) const {
    // "\0user\0password"
    const std::string decoded = decode_base64(encoded);
    return decoded == std::string(1, '\0') + user + std::string(1, '\0') + password;
  }

  void serve(int fd) {
    Connection c{fd, nullptr, {}, &stopping};
    // In implicit TLS mode the handshake comes before the greeting; if it fails, the client gets
    // no greeting at all.
    if (mode == Mode::ImplicitTls && !c.start_tls(tls)) return close(c);
    c.send("220 fake.smtp ESMTP ready");
    bool authed = false;
    Mail mail;
    std::string line;
    while (c.read_line(line)) {
      // When the line has no space, find returns npos and the whole line becomes the verb.
      const std::string verb = upper(line.substr(0, line.find(' ')));
      // The AUTH line is masked so that commands() never holds credentials; the base64 line read
      // after a 334 prompt is not logged.
      log(verb == "AUTH" ? "AUTH PLAIN ******" : line);
      const bool tls_on = c.ssl != nullptr;
      if (verb == "EHLO" || verb == "HELO") {
        c.send("250-fake.smtp");
        if (!tls_on) c.send("250-STARTTLS");
        if (tls_on) c.send("250-AUTH PLAIN");
        c.send("250 8BITMIME");
      } else if (verb == "STARTTLS" && !tls_on) {
        c.send("220 go ahead");
        if (!c.start_tls(tls)) return close(c);
        // Drops any plaintext the client sent after STARTTLS so it is not read as if it had
        // arrived over TLS.
        c.buffer.clear();
      } else if (verb == "QUIT") {
        c.send("221 bye");
        break;
      } else if (!tls_on) {
        c.send("530 5.7.0 Must issue a STARTTLS command first");
      } else if (verb == "AUTH") {
        // 11 is the length of "AUTH PLAIN "; a bare "AUTH PLAIN" leaves nothing after it, so the
        // server prompts with 334 and reads the credentials on the next line.
        std::string encoded = line.size() > 11 ? line.substr(11) : "";
        if (encoded.empty()) {
          c.send("334 ");
          if (!c.read_line(encoded)) break;
        }
        // A later failed AUTH withdraws an earlier success.
        authed = plain_auth_ok(encoded);
        c.send(authed ? "235 2.7.0 Authentication successful"
                      : "535 5.7.8 Authentication credentials invalid");
      } else if (verb == "MAIL") {
        if (!authed) {
          c.send("530 5.7.0 Authentication required");
          continue;
        }
        mail = Mail{};
        mail.from = between(line, '<', '>');
        // This branch is only reached with TLS on, so every accepted mail is marked as sent over
        // TLS.
        mail.tls = true;
        c.send("250 2.1.0 Ok");
      } else if (verb == "RCPT") {
        mail.to.push_back(between(line, '<', '>'));
        c.send("250 2.1.5 Ok");
      } else if (verb == "DATA") {
        c.send("354 End data with <CR><LF>.<CR><LF>");
        std::string data;
        // Undoes dot-stuffing by dropping the first dot of a line that starts with "..", and
        // rejoins the lines with CR LF.
        while (c.read_line(line) && line != ".")
          data += (line.starts_with("..") ? line.substr(1) : line) + "\r\n";
        // The lock is held to the end of the branch, so a concurrent refuse_next call takes effect
        // either wholly before or wholly after this mail.
        std::lock_guard lock(mutex);
        // A refused mail is not stored.
        if (refuse_left != 0) {
          if (refuse_left > 0) --refuse_left;
          c.send(std::to_string(refuse_code) + " 4.3.0 try again later");
          continue;
        }
        mail.data = data;
        mails.push_back(mail);
        c.send("250 2.0.0 Ok: queued");
      } else if (verb == "RSET" || verb == "NOOP") {
        c.send("250 Ok");
      } else {
        c.send("502 5.5.2 Error: command not recognized");
      }
    }
    close(c);
  }

  static void close(Connection& c) {
    if (c.ssl) {
      SSL_shutdown(c.ssl);
      SSL_free(c.ssl);
    }
    ::close(c.fd);
  }
  static std::string upper(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
  }
  static std::string between(const std::string& s, char open, char close_char) {
    // For "MAIL FROM:<a@b>" this returns "a@b"; a line without '<' or '>' gives an empty string.
    const size_t a = s.find(open), b = s.find(close_char, a == std::string::npos ? 0 : a);
    if (a == std::string::npos || b == std::string::npos) return {};
    return s.substr(a + 1, b - a - 1);
  }
};

FakeSmtp::FakeSmtp(Mode mode, std::string user, std::string password) : impl_(std::make_unique<Impl>()) {
  impl_->mode = mode;
  impl_->user = std::move(user);
  impl_->password = std::move(password);
  const TestCertificates& certs = TestCertificates::get();
  impl_->tls = SSL_CTX_new(TLS_server_method());
  SSL_CTX_use_certificate(impl_->tls, certs.server_certificate());
  SSL_CTX_use_PrivateKey(impl_->tls, certs.server_key());
  // The port is left at 0, so the kernel chooses a free loopback port; getsockname below reads
  // which one.
  impl_->listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(impl_->listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(impl_->listener, 16) != 0)
    throw std::runtime_error("the fake SMTP server cannot listen");
  socklen_t length = sizeof address;
  ::getsockname(impl_->listener, reinterpret_cast<sockaddr*>(&address), &length);
  impl_->port = ntohs(address.sin_port);
  // The thread keeps a raw Impl pointer, which stays valid because the destructor joins the thread
  // before impl_ is destroyed.
  impl_->thread = std::thread([impl = impl_.get()] {
    while (!impl->stopping) {
      pollfd p{impl->listener, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int fd = ::accept(impl->listener, nullptr, nullptr);
      // serve runs on this same thread, so a second client waits in the backlog until the first
      // connection ends.
      if (fd >= 0) impl->serve(fd);
    }
  });
}

FakeSmtp::~FakeSmtp() {
  // Setting stopping first ends both the accept poll and any read_line within about 50 ms, so the
  // join returns before the listener and the TLS context are freed.
  impl_->stopping = true;
  impl_->thread.join();
  ::close(impl_->listener);
  SSL_CTX_free(impl_->tls);
}

std::string FakeSmtp::url() const {
  return (impl_->mode == Mode::ImplicitTls ? "smtps://127.0.0.1:" : "smtp://127.0.0.1:") +
         std::to_string(impl_->port);
}

// Returns a copy taken under the lock, so the caller can read it while the server thread keeps
// appending.
std::vector<FakeSmtp::Mail> FakeSmtp::received() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->mails;
}

std::vector<std::string> FakeSmtp::commands() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->commands;
}

// A negative count refuses every mail until the next call; zero stops refusing.
void FakeSmtp::refuse_next(int count, int code) {
  std::lock_guard lock(impl_->mutex);
  impl_->refuse_left = count;
  impl_->refuse_code = code;
}

}  // namespace tessaly::fakes
