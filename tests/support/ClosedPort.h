#pragma once
// A local TCP port on which nobody listens: connecting to it is refused at once.

#include <QHostAddress>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <cstdint>

inline uint16_t ClosedTcpPort()
{
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const uint16_t port = probe.serverPort();
    probe.close();
    return port;
}
