#include "tools/page_server/PageServer.h"

#include <QTcpSocket>

#include <utility>

namespace tools {

namespace {

constexpr qsizetype kMaxRequestHead = 16 * 1024;

// The target of "GET /path?query HTTP/1.1".
QByteArray RequestTarget(const QByteArray& Head)
{
    const QList<QByteArray> words = Head.left(Head.indexOf("\r\n")).split(' ');
    return words.size() >= 2 ? words[1] : QByteArray();
}

} // namespace

ServedPage ServedPage::Html(QByteArray Body)
{
    return {"text/html; charset=utf-8", std::move(Body), {}, false};
}

ServedPage ServedPage::HeldBack(QByteArray Body)
{
    ServedPage page = Html(std::move(Body));
    page.Held = true;
    return page;
}

ServedPage ServedPage::Attachment(QByteArray ContentType, QByteArray Body, const QByteArray& FileName)
{
    const QByteArray disposition = "attachment; filename=\"" + FileName + "\"";
    return {std::move(ContentType), std::move(Body), {{"Content-Disposition", disposition}}, false};
}

PageServer::PageServer()
{
    connect(&server_, &QTcpServer::newConnection, this, [this] { Accept(); });
}

PageServer::~PageServer()
{
    server_.close();
}

bool PageServer::Listen()
{
    return server_.listen(QHostAddress::LocalHost, 0);
}

QString PageServer::Url(const QString& Path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(Port()).arg(Path);
}

void PageServer::Serve(const QByteArray& Path, ServedPage Page)
{
    pages_.insert(Path, std::move(Page));
}

QByteArray PageServer::LinkedPage(const QByteArray& Title, const std::vector<QByteArray>& Links)
{
    QByteArray html = "<!DOCTYPE html><html><head><title>" + Title + "</title></head><body><h1>" + Title + "</h1>";
    for (const QByteArray& link : Links)
        html += "<p><a id=\"" + link.mid(1) + "\" href=\"" + link + "\">" + link.mid(1) + "</a></p>";
    return html + "</body></html>";
}

void PageServer::Accept()
{
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            pending_.remove(socket);
            socket->deleteLater();
        });
    }
}

void PageServer::Read(QTcpSocket* Socket)
{
    QByteArray& head = pending_[Socket];
    head += Socket->readAll();
    if (head.size() > kMaxRequestHead) {
        Socket->abort();
        return;
    }
    if (!head.contains("\r\n\r\n")) return;
    const QByteArray target = RequestTarget(head);
    pending_.remove(Socket);
    targets_.push_back(target);
    const qsizetype query = target.indexOf('?');
    Answer(Socket, query < 0 ? target : target.left(query));
}

void PageServer::Answer(QTcpSocket* Socket, const QByteArray& Path)
{
    ++requests_[Path];
    const auto found = pages_.constFind(Path);
    if (found == pages_.constEnd()) {
        Socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        Socket->disconnectFromHost();
        return;
    }
    if (found->Held) {
        held_.emplace_back(Socket, Path);
        return;
    }
    Send(Socket, *found);
}

void PageServer::ReleaseHeld()
{
    for (const auto& [socket, path] : std::exchange(held_, {}))
        if (socket) Send(socket, pages_.value(path));
}

void PageServer::Send(QTcpSocket* Socket, const ServedPage& Page)
{
    QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Type: " + Page.ContentType +
                       "\r\nCache-Control: no-store\r\nConnection: close\r\n";
    for (const auto& [name, value] : Page.Headers) reply += name + ": " + value + "\r\n";
    reply += "Content-Length: " + QByteArray::number(Page.Body.size()) + "\r\n\r\n" + Page.Body;
    Socket->write(reply);
    Socket->disconnectFromHost();
}

} // namespace tools
