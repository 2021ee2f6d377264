#pragma once

// An HTTPS page server for tests, on 127.0.0.1 at a port the system picks,
// gone with the object. Its certificate (for the name "clip.test") and key
// are made with openssl into a temporary folder; a client trusts it, and
// nothing else, through caConfiguration().
// It records every request and answers what the test scripted: any status,
// headers and body, a redirect, a gzip stream, part of a body and then
// nothing (a drip), or nothing at all (a stall).

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <deque>
#include <memory>
#include <optional>

#include <zlib.h>

namespace tellwick::testing {

struct WebPageRequest {
  QByteArray method;
  QByteArray path;
  QMap<QByteArray, QByteArray> headers;  // names in lower case
};

struct WebPageAnswer {
  int status = 200;
  QList<std::pair<QByteArray, QByteArray>> headers = {{"Content-Type", "text/html; charset=utf-8"}};
  QByteArray body;
  bool stall = false;       // no answer at all
  qsizetype sendOnly = -1;  // at most this many body bytes, then nothing more
  bool gzip = false;        // the body is sent gzip-compressed, with no Content-Length
};

// A gzip stream of `bytes`.
inline QByteArray gzipped(const QByteArray& bytes) {
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
  QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(bytes.size()))), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.truncate(static_cast<qsizetype>(stream.total_out));
  deflateEnd(&stream);
  return out;
}

class FakeWebPageServer {
 public:
  // Empty when openssl is missing or failed; then the test skips with this reason.
  QString unavailable;

  FakeWebPageServer() {
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty()) {
      unavailable = QStringLiteral("openssl is not installed");
      return;
    }
    const QString key = folder_.filePath(QStringLiteral("key.pem"));
    const QString cert = folder_.filePath(QStringLiteral("cert.pem"));
    QProcess make;
    make.start(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                         QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                         QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert, QStringLiteral("-days"),
                         QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=clip.test"),
                         QStringLiteral("-addext"), QStringLiteral("subjectAltName=DNS:clip.test")});
    if (!make.waitForFinished(60000) || make.exitCode() != 0) {
      unavailable = QStringLiteral("openssl could not make a certificate: ") + QString::fromLocal8Bit(make.readAllStandardError());
      return;
    }
    const auto certificates = QSslCertificate::fromPath(cert);
    QFile keyFile(key);
    keyFile.open(QIODevice::ReadOnly);
    const QSslKey privateKey(&keyFile, QSsl::Ec);
    if (certificates.isEmpty() || privateKey.isNull()) {
      unavailable = QStringLiteral("the certificate made by openssl cannot be read");
      return;
    }
    certificate_ = certificates.front();
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(certificate_);
    tls.setPrivateKey(privateKey);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    server_.setSslConfiguration(tls);
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QSslServer::pendingConnectionAvailable, &server_, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) serve(socket);
    });
  }

  quint16 port() const { return server_.serverPort(); }
  QString url(const QString& host, const QString& path) const {
    return QStringLiteral("https://%1:%2%3").arg(host).arg(port()).arg(path);
  }
  // Trusts this server's certificate and nothing else.
  QSslConfiguration caConfiguration() const {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates({certificate_});
    return tls;
  }

  // Answers in order; once they run out, the last one again until the test scripts more.
  void answer(WebPageAnswer a) {
    if (lastRepeats_) answers_.clear();
    lastRepeats_ = false;
    answers_.push_back(std::move(a));
  }
  QList<WebPageRequest> requests;
  int connections = 0;

 private:
  void serve(QTcpSocket* socket) {
    ++connections;
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
      buffer->append(socket->readAll());
      const qsizetype end = buffer->indexOf("\r\n\r\n");
      if (end < 0) return;
      const QList<QByteArray> lines = buffer->left(end).split('\n');
      buffer->clear();
      WebPageRequest request;
      const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
      request.method = first.value(0);
      request.path = first.value(1);
      for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0) request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
      }
      requests.append(request);
      WebPageAnswer a = answers_.empty() ? WebPageAnswer{} : answers_.front();
      if (answers_.size() > 1) answers_.pop_front();
      else lastRepeats_ = true;
      if (a.stall) return;
      const QByteArray body = a.gzip ? gzipped(a.body) : a.body;
      QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + " Scripted\r\n";
      for (const auto& [name, value] : a.headers) head += name + ": " + value + "\r\n";
      if (a.gzip) {
        head += "Content-Encoding: gzip\r\nConnection: close\r\n\r\n";
      } else {
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
      }
      socket->write(head);
      socket->write(a.sendOnly >= 0 ? body.left(a.sendOnly) : body);
      if (a.gzip && a.sendOnly < 0) socket->disconnectFromHost();
    });
  }

  QTemporaryDir folder_;
  QSslServer server_;
  QSslCertificate certificate_;
  std::deque<WebPageAnswer> answers_;
  bool lastRepeats_ = false;
};

}  // namespace tellwick::testing
