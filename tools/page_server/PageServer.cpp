#include "tools/page_server/PageServer.h"

#include <QTcpSocket>

#include <algorithm>
#include <utility>

namespace tools {

namespace {

constexpr qsizetype kMaxRequestHead = qsizetype{16} * 1024;

// "GET /path?query HTTP/1.1" and the header lines after it.
ServedRequest ParseHead(const QByteArray& Head)
{
    // Splitting at the line feed leaves a carriage return on each line, which trimmed() removes.
    // value() gives an empty result for a missing word, so a malformed first line does no harm
    // here.
    const QList<QByteArray> lines = Head.split('\n');
    const QList<QByteArray> words = lines.value(0).trimmed().split(' ');
    ServedRequest request{words.value(0), words.value(1), {}};
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0) request.Headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
    }
    return request;
}

QByteArray StatusLine(int Status)
{
    const char* reason = Status == 200 ? "OK" : Status == 302 ? "Found" : Status == 404 ? "Not Found" : "Answer";
    return "HTTP/1.1 " + QByteArray::number(Status) + ' ' + reason + "\r\n";
}

// The body in chunks of at most 4096 bytes, and the last (empty) chunk.
QByteArray Chunks(const QByteArray& Body)
{
    constexpr qsizetype kChunk = 4096;
    QByteArray chunked;
    for (qsizetype at = 0; at < Body.size(); at += kChunk) {
        const QByteArray chunk = Body.mid(at, kChunk);
        chunked += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
    }
    return chunked + "0\r\n\r\n";
}

} // namespace

ServedPage ServedPage::Html(QByteArray Body)
{
    ServedPage page;
    page.ContentType = "text/html; charset=utf-8";
    page.Body = std::move(Body);
    return page;
}

ServedPage ServedPage::HeldBack(QByteArray Body)
{
    ServedPage page = Html(std::move(Body));
    page.Held = true;
    return page;
}

ServedPage ServedPage::Attachment(QByteArray ContentType, QByteArray Body, const QByteArray& FileName)
{
    ServedPage page;
    page.ContentType = std::move(ContentType);
    page.Body = std::move(Body);
    page.Headers = {{"Content-Disposition", "attachment; filename=\"" + FileName + "\""}};
    return page;
}

ServedPage ServedPage::Redirect(const QString& Location)
{
    ServedPage page;
    page.Status = 302;
    page.Headers = {{"Location", Location.toUtf8()}};
    return page;
}

// Drops the query: "/list?page=2" gives "/list".
QByteArray ServedRequest::Path() const
{
    const qsizetype query = Target.indexOf('?');
    return query < 0 ? Target : Target.left(query);
}

PageServer::PageServer()
{
    connect(&server_, &QTcpServer::newConnection, this, [this] { Accept(); });
    // Port 0 lets the system pick a free port, so addresses have to be built with Url.
    server_.listen(QHostAddress::LocalHost, 0);
}

PageServer::~PageServer() { server_.close(); }

QString PageServer::Url(const QString& Path) const
{
    // The path is filled in last, so percent signs in it, as in "%20", are not taken for
    // placeholders.
    return QStringLiteral("http://127.0.0.1:%1%2").arg(Port()).arg(Path);
}

void PageServer::Serve(const QByteArray& Target, ServedPage Page) { pages_.emplace(Target, std::move(Page)); }

QByteArray PageServer::LinkedPage(const QByteArray& Title, const std::vector<QByteArray>& Links)
{
    QByteArray html = "<!DOCTYPE html><html><head><title>" + Title + "</title></head><body><h1>" + Title + "</h1>";
    for (const QByteArray& link : Links)
        html += "<p><a id=\"" + link.mid(1) + "\" href=\"" + link + "\">" + link.mid(1) + "</a></p>";
    return html + "</body></html>";
}

int PageServer::Requests(const QByteArray& Path) const
{
    return static_cast<int>(std::count_if(Received.begin(), Received.end(),
                                          [&](const ServedRequest& Request) { return Request.Path() == Path; }));
}

void PageServer::Accept()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // The buffers are keyed by socket address; a leftover entry could be picked up by a
            // later socket at the same address.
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
        // Aborting emits disconnected, whose handler removes the entry head refers to, so head
        // must not be used afterwards.
        Socket->abort();
        return;
    }
    const qsizetype end = head.indexOf("\r\n\r\n");
    // The head may arrive in pieces; they stay in pending_ until the blank line comes.
    if (end < 0) return;
    const ServedRequest request = ParseHead(head.left(end));
    pending_.remove(Socket);
    Received.push_back(request);
    Answer(Socket, request);
}

void PageServer::Answer(QTcpSocket* Socket, const ServedRequest& Request)
{
    // A page registered with its query wins over the one for the bare path.
    auto found = pages_.constFind(Request.Target);
    if (found == pages_.constEnd()) found = pages_.constFind(Request.Path());
    if (found == pages_.constEnd()) {
        ServedPage missing;
        missing.Status = 404;
        Send(Socket, missing);
    } else if (found->Held) {
        held_.emplace_back(Socket, *found);
    } else {
        Send(Socket, *found);
    }
}

void PageServer::ReleaseHeld()
{
    // The list is emptied before sending, so each held answer goes out once and a second call
    // finds nothing.
    for (const auto& [socket, page] : std::exchange(held_, {}))
        if (socket) Send(socket, page);
}

void PageServer::Send(QTcpSocket* Socket, const ServedPage& Page)
{
    QByteArray reply = StatusLine(Page.Status) + "Content-Type: " + Page.ContentType +
                       "\r\nCache-Control: no-store\r\nConnection: close\r\n";
    for (const auto& [name, value] : Page.Headers) reply += name + ": " + value + "\r\n";
    if (Page.Chunked)
        reply += "Transfer-Encoding: chunked\r\n";
    else if (Page.AnnounceLength)
        reply += "Content-Length: " + QByteArray::number(Page.Body.size()) + "\r\n";
    reply += "\r\n";
    // A cut falls within the bytes as they go out: a chunked body is cut inside a chunk, so the
    // client sees the chunk end early, whatever it makes of the link's close.
    const QByteArray body = Page.Chunked ? Chunks(Page.Body) : Page.Body;
    reply += Page.CutAfter < 0 ? body : body.left(Page.CutAfter);
    Socket->write(reply);
    if (!Page.Stall) Socket->disconnectFromHost();
}

} // namespace tools
