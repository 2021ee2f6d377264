#pragma once

// Every QNetworkAccessManager of the application comes from here, so one
// rule covers all outgoing traffic: while TELLWICK_LOOPBACK_ONLY=1 is set
// (every test run, the Xvfb checks of the real binary), a request or a
// redirect to any host other than 127.0.0.1, ::1 or localhost fails at once,
// before any name lookup, with kLoopbackRefusedMessage.

#include <QNetworkAccessManager>
#include <QString>
#include <memory>

namespace tellwick {

inline constexpr char kLoopbackOnlyVariable[] = "TELLWICK_LOOPBACK_ONLY";
inline constexpr char kLoopbackRefusedMessage[] =
    "This run may only reach this computer (TELLWICK_LOOPBACK_ONLY), and the address is elsewhere";

// TELLWICK_LOOPBACK_ONLY is "1" now.
bool isLoopbackOnly();
// Exactly "127.0.0.1", "::1" or "localhost", in any letter case.
bool isLoopbackHost(const QString& host);

// A manager under the loopback rule, owned by `parent` when one is given.
QNetworkAccessManager* makeNetworkAccessManager(QObject* parent = nullptr);
std::unique_ptr<QNetworkAccessManager> makeOwnedNetworkAccessManager();

}  // namespace tellwick
