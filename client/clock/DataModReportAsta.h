#pragma once
// The data-server module: the data server's client socket, the base address of the web lists and
// the purchase-limit checks of the clock screen and the clock data module. The data server's own
// protocol is not spoken: the socket is made with the module and never opened.

#include <QObject>
#include <QTcpSocket>

#include <cstdint>
#include <string>

namespace client {

// The data server's client socket: its address and port, closed for the whole run.
class TAstaClientSocket {
public:
    std::string Address = "10.10.0.2";
    uint16_t Port = 9000;

    bool Active() const { return socket_.state() != QAbstractSocket::UnconnectedState; }
    // The keep-alive's coded message; nothing goes out while the socket is not open.
    void SendCodedMessage(int Code, const std::string& Text);

private:
    QTcpSocket socket_;
};

class TdmAsta : public QObject {
public:
    explicit TdmAsta(QObject* Owner = nullptr);
    ~TdmAsta() override;

    // The login gives the data server's host (its address up to the first ":").
    void SetListBase(const std::string& Text) { ListBase = Text; }
    // Every lot is allowed.
    bool CheckPurchaseLimit(const std::string& BuyerId, const std::string& Value15, int Value16);
    // The data server keeps no limits for this client: nothing is loaded.
    void LoadBuyerLimits(const std::string& BuyerId);

    TAstaClientSocket AstaConnection;
    // Base address of the web lists; empty until the first successful login.
    std::string ListBase;
};

// The program's module while it exists, else null.
extern TdmAsta* dmAsta;

} // namespace client
